/*
 * Saves and loads an export job configuration as an INI file. The file holds the connection keys
 * and one keyed entry per table, view or query, with its SQL lines, destination file, database and
 * template path. SaveConfiguration builds the whole INI in memory, writes each item's option
 * template into a templates folder named after the config file, and then replaces the file
 * atomically. LoadConfiguration reads the connection, then the tables, views and queries through a
 * TReader that loads each item's template and picks its destination, and finally reorders the
 * items by their [Files] entries. Helpers map file names or name endings to export types and look
 * for templates in the current folder or beside the config file.
 */
#include "ConfigFile.h"

#include <unistd.h>

#include <filesystem>

#include "ExportFormats.h"
#include "OptionTemplate.h"
#include "exceptions.h"
#include "files.h"
#include "format.h"
#include "inifile.h"
#include "streams.h"
#include "tbClasses.h"
#include "tbCommon.h"
#include "tbServers.h"
#include "text.h"

namespace CK = ConfigKeys;

namespace {

// A file name from the current folder when it is relative.
std::string AbsoluteFileName(const std::string& fileName) {
  // An absolute path is returned as it is; a relative one is joined to the current folder. An
  // empty name becomes the current folder with a trailing delimiter, and an unreadable current
  // folder leaves the name as given.
  if (!fileName.empty() && fileName[0] == '/') return fileName;
  std::error_code ec;
  std::string cwd = std::filesystem::current_path(ec).string();
  if (ec || cwd.empty()) return fileName;
  return IncludeTrailingPathDelimiter(cwd) + fileName;
}

bool IsBlank(std::string_view s) { return Trim(s).empty(); }

// Any kind other than view or query falls to the tables section.
const char* SectionOfKind(int kind) {
  switch (kind) {
    case ckView: return CK::Views;
    case ckQuery: return CK::Queries;
    default: return CK::Tables;
  }
}

// Matches SectionOfKind, so keys read table0, view0, query0 and so on.
const char* KeyStemOfKind(int kind) {
  switch (kind) {
    case ckView: return "view";
    case ckQuery: return "query";
    default: return "table";
  }
}

}  // namespace

// For /jobs/export.ini this gives /jobs/templates/export.ini; the folder name keeps the config
// file's full name, extension included.
std::string TConfigFile::TemplatesFolder(const std::string& ConfigFileName) {
  const std::string fileName = AbsoluteFileName(ConfigFileName);
  return ExcludeTrailingPathDelimiter(ExtractFileDir(fileName)) + "/templates/" + ExtractFileName(fileName);
}

// ----------------------------------------------------------------------------------------------
// Writing

void TConfigFile::SaveConfiguration(const std::string& FileName, const TConfigConnection& Connection,
                       const std::vector<TConfigItem>& Items, const TTemplateSaver& SaveTemplate) {
  // Made absolute first, so the templates folder derives from the same path the file is written
  // to.
  const std::string fileName = AbsoluteFileName(FileName);
  const std::string templates = TemplatesFolder(fileName);
  TIniFile ini;  // the whole file is built here and replaces the old one at the end

  // A local connection is stored as localhost, which LoadConfiguration reads back as not remote.
  ini.WriteString(CK::Connection, CK::Host, Connection.Remote ? Connection.Host : std::string("localhost"));
  ini.WriteString(CK::Connection, CK::Port, Connection.Port);
  ini.WriteString(CK::Connection, CK::Login, Connection.Login);
  ini.WriteString(CK::Connection, CK::Password, Connection.Password);

  // One counter per kind, indexed by the kind value; keys number from zero within a kind, e.g. two
  // tables and a query give table0, table1 and query0.
  int counters[4] = {0, 0, 0, 0};
  for (const TConfigItem& item : Items) {
    // Nothing is written to the INI file yet, but templates of earlier items may already be saved.
    if (!item.Table) throw Exception("An export item without settings cannot be saved");
    const TExportTable& T = *item.Table;
    // Any kind other than query or view is saved as a table.
    const int kind = (item.Kind == ckQuery || item.Kind == ckView) ? item.Kind : ckTable;
    const std::string key = KeyStemOfKind(kind) + IntToStr(counters[kind]++);
    ini.WriteString(SectionOfKind(kind), key, T.TableName);
    // The query's SQL goes into its own section, named by the prefix plus the key, one itemN value
    // per line.
    if (kind == ckQuery)
      for (int i = 0; i < T.SQL.Count(); ++i) ini.WriteString(CK::SqlSectionPrefix + key, "item" + IntToStr(i), T.SQL[i]);
    ini.WriteString(CK::Files, key, T.FileName);
    ini.WriteString(CK::Databases, key, T.DatabaseName);

    // The path derives from the key, so saving again overwrites the earlier template of the same
    // key.
    const std::string path = templates + "/" + key + ".exp";
    // A failure here stops the save before the INI file is written.
    if (!ForceDirectories(templates))
      throw Exception(Format("Directory '%s' not found and cannot be created", {templates}));
    // A caller-given saver replaces the default option-template writer.
    if (SaveTemplate) SaveTemplate(T, path);
    else SaveOptionTemplate(T, path);
    // The stored path is absolute, because the templates folder was built from the absolute file
    // name.
    ini.WriteString(CK::Templates, key, path);
  }

  // The password is in the file: only its owner may read it.
  WriteFileAtomic(fileName, ini.ToText(), Connection.Password.empty() ? 0644 : 0600);
}

// ----------------------------------------------------------------------------------------------
// Reading

std::string TLoadedConfigItem::Caption() const {
  // A database-qualified name such as sales.orders; empty when the item has no table.
  return Table ? Table->DatabaseName + "." + Table->TableName : std::string();
}

namespace {

// State shared by Section, Queries and SortByFiles: the INI, the name=value list of folders per
// database, the optional template loader and the configuration being filled.
struct TReader {
  const TIniFile& ini;
  const TStringList& databaseDirs;
  const TTemplateLoader& loadTemplate;
  TConfiguration& config;
  // The item key of each entry of config.Items.
  std::vector<std::string> keys{};

  // Falls back to the connection's DBName when the item has no [Databases] entry.
  std::string Database(const std::string& key) const {
    return ini.ReadString(CK::Databases, key, ini.ReadString(CK::Connection, CK::DBName, ""));
  }

  // The template, the destination file and the default destination of an item; the template's
  // path (as written in the file) is kept.
  void Finish(TLoadedConfigItem& item, const std::string& key, const std::string& db, const std::string& name) const {
    // The [Files] entry is applied after the template, so it wins over any file name the template
    // sets.
    TExportTable& T = *item.Table;
    const std::string templ = ini.ReadString(CK::Templates, key, "");
    if (!IsBlank(templ)) {
      item.TemplateFileName = templ;
      if (loadTemplate) loadTemplate(T, templ);
      else LoadOptionTemplate(T, templ);
    }
    const std::string file = ini.ReadString(CK::Files, key, "");
    if (!IsBlank(file)) {
      T.FileName = file;
      // The export type follows the file name, e.g. an .htm file selects the format whose other
      // extension is htm.
      T.SetExportType(TConfigFile::ExportTypeFromFileName(file));
    }
    // Without any file name the default becomes the database's folder (or the program's folder)
    // plus the item's safe name plus .xls, e.g. orders.xls.
    if (IsBlank(T.FileName)) {
      std::string folder = databaseDirs.Values(db);
      folder = folder.empty() ? ExtractFilePath(ProgramPath()) : IncludeTrailingPathDelimiter(folder);
      T.FileName = folder + SafeFileName(name) + ".xls";
    }
  }

  void Section(const char* section, int kind) {
    TStringList lines;
    ini.ReadSectionValues(section, lines);
    // Set even when every line is later skipped for lack of a database.
    if (lines.Count() > 0) config.HasTableEntries = true;
    for (int i = 0; i < lines.Count(); ++i) {
      const std::string key = lines.Names(i), name = lines.ValueFromIndex(i);
      const std::string db = Database(key);
      // Ends as the database of the last line read, whether that database is blank or not.
      config.CurrentDatabase = db;
      // An item whose database is blank both in [Databases] and in the connection is dropped.
      if (IsBlank(db)) continue;
      auto T = std::make_unique<TExportTable>(false);
      T->DatabaseName = db;
      T->TableName = name;
      T->SetSQLTableName(name);
      T->IsQuery = false;
      TLoadedConfigItem item{kind, std::move(T), {}};
      Finish(item, key, db, name);
      config.Items.push_back(std::move(item));
      keys.push_back(key);
    }
  }

  void Queries() {
    TStringList sqlSections;
    // The SQL sections are gathered once; each query then takes the lines of those that match its
    // key.
    TConfigFile::ReadSqlSections(ini, sqlSections);

    TStringList lines;
    ini.ReadSectionValues(CK::Queries, lines);
    if (lines.Count() > 0) config.HasQueryEntries = true;
    for (int i = 0; i < lines.Count(); ++i) {
      const std::string key = lines.Names(i), name = lines.ValueFromIndex(i);
      const std::string db = Database(key);
      config.CurrentDatabase = db;
      if (IsBlank(db)) continue;
      auto T = std::make_unique<TExportTable>(false);
      T->DatabaseName = db;
      T->TableName = name;
      T->SQL.Clear();
      for (int s = 0; s < sqlSections.Count(); ++s) {
        // The section name after its first four characters must equal the key, ignoring case;
        // every matching section adds its values in turn.
        if (!SameText(std::string_view(sqlSections[s]).substr(4), key)) continue;
        TStringList values;
        ini.ReadSectionValues(sqlSections[s], values);
        // Only the values are kept, so the lines follow their order in the section and the itemN
        // names are not used for ordering.
        for (int v = 0; v < values.Count(); ++v) T->SQL.Add(values.ValueFromIndex(v));
      }
      T->SetSQLTableName(name);
      T->IsQuery = true;
      TLoadedConfigItem item{ckQuery, std::move(T), {}};
      Finish(item, key, db, name);
      config.Items.push_back(std::move(item));
      keys.push_back(key);
    }
  }

  // The items in the order of their [Files] entries, which the wizard writes in export-list order
  // whatever the kinds; items without an entry follow, in the order read.
  void SortByFiles() {
    // rank is an item's position in [Files], or Count() for an item without an entry, so that item
    // sorts last.
    TStringList files;
    ini.ReadSection(CK::Files, files);
    std::vector<int> rank(config.Items.size());
    for (std::size_t i = 0; i < rank.size(); ++i) {
      const int at = files.IndexOf(keys[i]);
      rank[i] = at < 0 ? files.Count() : at;
    }
    std::vector<std::size_t> order(rank.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // The stable sort keeps the read order (tables, views, queries) among equal ranks: if [Files]
    // lists query0 then table0, a view without an entry comes third.
    std::stable_sort(order.begin(), order.end(), [&rank](std::size_t a, std::size_t b) { return rank[a] < rank[b]; });
    std::vector<TLoadedConfigItem> sorted;
    sorted.reserve(order.size());
    // Items are moved out, and the emptied originals are replaced on the next line.
    for (std::size_t i : order) sorted.push_back(std::move(config.Items[i]));
    config.Items = std::move(sorted);
  }
};

}  // namespace

TConfiguration TConfigFile::LoadConfiguration(const std::string& FileName, const TStringList& DatabaseDirs,
                                 const TTemplateLoader& LoadTemplate) {
  const TIniFile ini(FileName);
  TConfiguration config;

  // Missing keys default to localhost, port 5432, the default login, and an empty password and
  // database name.
  const TConnectionKeys keys = ReadConnection(ini, {"localhost", "5432", DefaultLogin, "", ""});
  // Any host other than localhost, compared without case, counts as remote; a local host leaves
  // Host at its default.
  config.Connection.Remote = !SameText(keys.Host, "localhost");
  if (config.Connection.Remote) config.Connection.Host = keys.Host;
  config.Connection.Port = keys.Port;
  config.Connection.Login = keys.Login;
  config.Connection.Password = keys.Password;

  // Tables, then views, then queries: this read order breaks ties in SortByFiles.
  TReader reader{ini, DatabaseDirs, LoadTemplate, config};
  reader.Section(CK::Tables, ckTable);
  reader.Section(CK::Views, ckView);
  reader.Queries();
  reader.SortByFiles();
  return config;
}

void TConfigFile::ApplyToPreferences(const TConfiguration& Config, const std::string& FileName,
                                     TTbExportPreferences& Preferences) {
  Preferences.Remote = Config.Connection.Remote;
  // A local configuration leaves the stored host as it is.
  if (Config.Connection.Remote) Preferences.Host = Config.Connection.Host;
  Preferences.Port = Config.Connection.Port;
  Preferences.Login = Config.Connection.Login;
  // ExportSource 1 with table entries, or 0 with query entries, becomes 2, and the preferences are
  // saved right away.
  if (Config.HasTableEntries && Preferences.ExportSource == 1) {
    Preferences.ExportSource = 2;
    Preferences.SavePreferences();
  }
  if (Config.HasQueryEntries && Preferences.ExportSource == 0) {
    Preferences.ExportSource = 2;
    Preferences.SavePreferences();
  }
  // The file is recorded as recent whatever it contains.
  Preferences.RecentFiles.Add(FileName);
}

namespace {

// The export type whose extension (ExportExtension, then the formats' other extensions) matches; the
// default format when none does.
template <class Match>
TAllowedExport TypeOfExtension(Match match) {
  // First pass: main extensions in ExportFormats order, skipping formats without one; the first
  // match wins.
  for (const TExportFormat& format : ExportFormats()) {
    const std::string extension = ExportExtension(format.Type);
    if (!extension.empty() && match(std::string_view(extension))) return format.Type;
  }
  // The second pass runs only over non-empty other extensions, so a main extension takes priority
  // over another format's other extension.
  for (const TExportFormat& format : ExportFormats())
    if (*format.OtherExtension && match(std::string_view(format.OtherExtension))) return format.Type;
  // No match yields the default format, never an error.
  return DefaultExportFormat().Type;
}

// The last three characters, or the whole string when it is three characters or shorter.
std::string_view LastThree(std::string_view s) { return s.size() > 3 ? s.substr(s.size() - 3) : s; }

}  // namespace

// Each key falls back to its default when it is absent.
TConnectionKeys TConfigFile::ReadConnection(const TIniFile& Ini, const TConnectionKeys& Defaults) {
  TConnectionKeys k;
  k.Host = Ini.ReadString(CK::Connection, CK::Host, Defaults.Host);
  k.Port = Ini.ReadString(CK::Connection, CK::Port, Defaults.Port);
  k.Login = Ini.ReadString(CK::Connection, CK::Login, Defaults.Login);
  k.Password = Ini.ReadString(CK::Connection, CK::Password, Defaults.Password);
  k.DBName = Ini.ReadString(CK::Connection, CK::DBName, Defaults.DBName);
  return k;
}

// The output is cleared first and then gets the section names that start with the prefix, compared
// without case.
void TConfigFile::ReadSqlSections(const TIniFile& Ini, TStringList& Sections) {
  TStringList all;
  Ini.ReadSections(all);
  Sections.Clear();
  const std::string_view prefix = CK::SqlSectionPrefix;
  for (int i = 0; i < all.Count(); ++i)
    if (all[i].size() >= prefix.size() && SameText(std::string_view(all[i]).substr(0, prefix.size()), prefix))
      Sections.Add(all[i]);
}

TAllowedExport TConfigFile::ExportTypeFromFileName(std::string_view FileName) {
  // ext keeps its dot; the containment test lets .html select the format whose other extension is
  // htm, ahead of any exact match.
  const std::string ext = ExtractFileExt(FileName);
  // An extension that holds a format's other extension with its dot (".htm") names that format.
  for (const TExportFormat& format : ExportFormats())
    if (*format.OtherExtension && LowerCase(ext).find("." + std::string(format.OtherExtension)) != std::string::npos)
      return format.Type;
  // Otherwise the whole extension must match a format's extension with a dot, ignoring case, e.g.
  // .CSV matches csv.
  return TypeOfExtension([&](std::string_view e) { return SameText(ext, "." + std::string(e)); });
}

TAllowedExport TConfigFile::ExportTypeFromNameEnd(std::string_view FileName) {
  // Only the final three characters are compared, so both reportxls and report.XLS match xls.
  const std::string_view end = LastThree(FileName);
  return TypeOfExtension([&](std::string_view e) { return SameText(end, LastThree(e)); });
}

bool TConfigFile::NameEndNamesExportType(std::string_view FileName) {
  const std::string_view end = LastThree(FileName);
  bool named = false;
  // The lambda records each comparison, so when nothing matches named stays false even though the
  // default type is returned; this tells an unmatched name apart from one that names the default
  // format.
  TypeOfExtension([&](std::string_view e) { return named = SameText(end, LastThree(e)); });
  return named;
}

std::string TConfigFile::TemplatePathBesideConfig(const std::string& Name, const std::string& ConfigFile) {
  namespace fs = std::filesystem;
  const fs::path name(Name);
  // Absolute names are returned as given.
  if (name.is_absolute()) return Name;
  std::error_code ec;
  fs::path config = fs::absolute(fs::path(ConfigFile), ec);
  // If the config path cannot be made absolute, it is used as given.
  if (ec) config = fs::path(ConfigFile);
  // E.g. ../t/a.exp beside /jobs/x.ini gives /t/a.exp.
  return (config.parent_path() / name).lexically_normal().string();
}

std::string TConfigFile::FindTemplate(const std::string& Name, const std::string& CurrentDir,
                                      const std::string& ConfigFile) {
  namespace fs = std::filesystem;
  // A blank name means no template.
  if (Trim(Name).empty()) return std::string();
  std::error_code ec;
  // A path counts only if it exists and is not a directory.
  const auto isFile = [&](const fs::path& p) { return fs::exists(p, ec) && !fs::is_directory(p, ec); };
  const fs::path name(Name);
  // A relative name is tried against CurrentDir first, then beside the config file; an absolute
  // name is checked only as given.
  if (!name.is_absolute()) {
    const fs::path here = fs::path(CurrentDir) / name;
    if (isFile(here)) return here.lexically_normal().string();
  }
  const std::string beside = TemplatePathBesideConfig(Name, ConfigFile);
  // Empty when neither place holds the file.
  return isFile(beside) ? beside : std::string();
}
