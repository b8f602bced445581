// The configuration file ("*.cfg"): a whole export job in INI form: the server connection, the items
// (tables, views and SQL queries with their text), and for each item its database, its destination
// file and the path of its option template. The templates themselves live in a folder of the
// configuration's own, "templates/<file name>" beside the configuration file ("templates/job.cfg/"
// for "job.cfg"), one per item, named after the item's key ("table0.exp", ...): configurations in
// one folder never share a template. The paths are written whole, so a file saved with another
// layout reads its templates where it names them.
// The wizard saves and loads jobs through these routines; Tabrun runs the same files.
//
// The file holds the connection password: it is written whole to a temporary file and renamed into
// place, readable by its owner only when a password is in it.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "stringlist.h"
#include "tbClasses.h"

class TTbExportPreferences;
class TIniFile;

// The sections and keys of the configuration file. The item sections hold "key=value" lines by the
// item's key ("table0", "query0", "view0"; the console also takes "All").
namespace ConfigKeys {
inline constexpr const char* Connection = "Connection";
inline constexpr const char* Host = "Host";
inline constexpr const char* Port = "Port";
inline constexpr const char* Login = "Login";
inline constexpr const char* Password = "Password";
inline constexpr const char* DBName = "DBName";
inline constexpr const char* Tables = "Tables";
inline constexpr const char* Views = "Views";
inline constexpr const char* Queries = "Queries";
inline constexpr const char* Files = "Files";
inline constexpr const char* Databases = "Databases";
inline constexpr const char* Templates = "Templates";
// A query's text: the section named by the prefix and the query's key, one "itemN" line per line.
inline constexpr const char* SqlSectionPrefix = "SQL_";
}  // namespace ConfigKeys

// The keys of the "Connection" section as they stand in the file.
struct TConnectionKeys {
  std::string Host, Port, Login, Password, DBName;
};

// The kind of an item, as the image index of the wizard's lists gives it.
enum TConfigItemKind : int { ckTable = 1, ckQuery = 2, ckView = 3 };

// The connection part of a job.
struct TConfigConnection {
  bool Remote = false;  // a remote (TCP) connection; otherwise the local one over the Unix socket
  std::string Host;     // the remote host; a local connection is written as "localhost"
  std::string Port;     // TCP port; for a local connection a socket folder or empty
  std::string Login;
  std::string Password;
};

// One item of the export list to save: its kind and its settings (not owned).
struct TConfigItem {
  int Kind = ckTable;
  const TExportTable* Table = nullptr;
};

// Writes an item's option template to a file / reads one into an item. The configuration routines use
// the option template file's own writer and reader unless they are handed others.
using TTemplateSaver = std::function<void(const TExportTable& Item, const std::string& FileName)>;
using TTemplateLoader = std::function<void(TExportTable& Item, const std::string& FileName)>;

// One item read from a configuration file.
struct TLoadedConfigItem {
  int Kind = ckTable;
  std::unique_ptr<TExportTable> Table;  // database, name, SQL text, template and file applied
  // The [Templates] path read into the item (empty when it has none). The item has no fields yet:
  // the template's field settings take effect once the fields are loaded and it is read again.
  std::string TemplateFileName;
  // The text of the item in the wizard's lists: "database.name".
  std::string Caption() const;
};

// A job read from a configuration file.
struct TConfiguration {
  // Remote when the host is not "localhost" (in any letter case); Host is kept only then.
  TConfigConnection Connection;
  // The items in the order of their [Files] entries (the saved export-list order); items without
  // one follow as tables, then views, then queries, each in file order. Entries without a database
  // are left out.
  std::vector<TLoadedConfigItem> Items;
  // The database of the last item entry read (also of one left out): the wizard makes it current.
  std::string CurrentDatabase;
  // [Tables] or [Views] has an entry / [Queries] has an entry (whether or not it was left out).
  bool HasTableEntries = false;
  bool HasQueryEntries = false;
};

// The configuration file's writer and reader.
class TConfigFile {
public:
  // The path of the templates folder of a configuration file: its folder + "/templates/" + its
  // file name.
  static std::string TemplatesFolder(const std::string& ConfigFileName);

  // Writes the job: [Connection], the item sections in export-list order with the keys "table%d",
  // "view%d", "query%d" (each kind counted from 0), a "SQL_" + key section with one "item%d" entry
  // per line of a query, [Files], [Databases] and [Templates]; and one option template per item in
  // the templates folder (created with its parents when missing). A relative file name is taken from
  // the current folder, so that every recorded template path is absolute. Any failure (a template or
  // the file that cannot be written, a templates folder that cannot be created) raises, and leaves
  // the earlier configuration file as it was.
  static void SaveConfiguration(const std::string& FileName, const TConfigConnection& Connection,
                                const std::vector<TConfigItem>& Items, const TTemplateSaver& SaveTemplate = {});

  // Reads a configuration file (a missing file reads as empty). Login defaults to DefaultLogin, Port
  // to "5432". Each item reads its template (when its [Templates] path is not blank) and then takes
  // its [Files] value and the export type that the file name implies; an item without a file writes
  // "<folder><name>.xls" (the name through SafeFileName), where the folder is the one stored for
  // its database in DatabaseDirs (name=folder entries) when there is one, else the program's folder.
  static TConfiguration LoadConfiguration(const std::string& FileName, const TStringList& DatabaseDirs = {},
                                          const TTemplateLoader& LoadTemplate = {});

  // What the wizard's reader does to the preferences: the connection kind, remote host and port and
  // the login; the export source widened to tables and queries when the job holds both kinds (the
  // preferences are saved then); the file added to the recent configurations.
  static void ApplyToPreferences(const TConfiguration& Config, const std::string& FileName,
                                 TTbExportPreferences& Preferences);

  // The export format a destination file name implies, by its extension (without regard to case):
  // ".xls", ".doc", ".rtf", any extension containing ".htm", ".txt", ".xml", ".dbf", ".pdf", ".csv",
  // ".dif", ".slk", ".tex", ".sql"; anything else, or none, gives the default format (Excel; no name gives the clipboard).
  static TAllowedExport ExportTypeFromFileName(std::string_view FileName);
  // The "Connection" keys, each defaulting to the value given (the wizard's reader and the console
  // differ in their defaults).
  static TConnectionKeys ReadConnection(const TIniFile& Ini, const TConnectionKeys& Defaults);
  // The names of the sections holding query texts (starting "SQL_", without regard to case), in
  // file order.
  static void ReadSqlSections(const TIniFile& Ini, TStringList& Sections);
  // The console's rule: the last three characters of the name (a shorter name whole) against the
  // last three of each type's extension, without regard to case ("tml" and "htm" give HTML);
  // anything else gives the default format (Excel).
  static TAllowedExport ExportTypeFromNameEnd(std::string_view FileName);
  // Whether the name's last three characters name an export type by the rule above (a name whose end
  // names none still gets the default format from ExportTypeFromNameEnd).
  static bool NameEndNamesExportType(std::string_view FileName);
  // Where a template named by a job is read: the name as it stands when it is absolute; else the
  // name in CurrentDir when a file is there, else in the folder of the configuration file ConfigFile
  // when a file is there. Empty when no file is found (and for a blank name).
  static std::string FindTemplate(const std::string& Name, const std::string& CurrentDir,
                                  const std::string& ConfigFile);
  // The path FindTemplate tries last: the name when absolute, else the name in the configuration
  // file's folder (the place a job names its templates from).
  static std::string TemplatePathBesideConfig(const std::string& Name, const std::string& ConfigFile);
};
