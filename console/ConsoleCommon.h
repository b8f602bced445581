// Tabrun's run: the command line, the parameter file, the connection, the item loops and the lines
// the console prints. The run takes its arguments, output streams and working folder as parameters,
// so that it can be driven in-process as well as through the program.
#pragma once
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "inifile.h"
#include "stringlist.h"

struct TExporterClass;
class TVorta;
class Exception;

// Exit statuses of Tabrun.
enum TConsoleExitStatus {
  ceOk = 0,           // every item was exported (or was empty), or the usage was shown
  ceRunFailed = 1,    // the run could not start or ended early
  ceItemFailed = 2,   // the run finished, but at least one item failed
};

// One "key=value" line of an item section, kept apart so that a name holding "=" stays whole.
struct TConsoleEntry {
  std::string Key, Value;
};
using TConsoleEntries = std::vector<TConsoleEntry>;

// The value of the entry whose key is exactly "All" (letter case counts), or the empty string.
std::string GetAllEntry(const TConsoleEntries& list);
// The lines of an INI section as entries, in file order.
TConsoleEntries ReadEntries(const TIniFile& ini, std::string_view section);
// Points the shared query at an SQL text, as one entry and unchanged; does not open it.
void PrepareLimitedQuery(const std::string& text);

// What the console knows of the process's standard streams; in-process runs leave it empty.
struct TConsoleStreams {
  // Whether a file name names the file that standard output is (a device and an inode).
  std::function<bool(const std::string&)> isStandardOutput;
  // Standard error is not the file standard output is: ERROR and WARNING lines are written there too.
  bool errorIsApart = false;
  // Told, before the first line, whether the lines go to standard error (the data to standard output).
  std::function<void(bool linesOnError)> linesChosen;
};

class TConsole {
public:
  // args: argument 0 is the program's path as invoked. currentDir: the working folder.
  TConsole(std::vector<std::string> args, std::string currentDir, std::ostream& out, std::ostream& err);
  TConsole(const TConsole&) = delete;
  TConsole& operator=(const TConsole&) = delete;

  void SetStreams(TConsoleStreams streams) { streams_ = std::move(streams); }

  // The whole run: title, then everything else; returns the exit status.
  int ConsoleMain();
  void PrintBanner();
  void RunConsole();
  void ParseCommandLine();
  // Whether an output of the job is standard output; the parameter file is read for it, before the
  // title, and nothing is written.
  bool WritesToStandardOutput();
  void CreateConsoleObjects();
  void FreeConsoleObjects();
  void ReadParameterFile();
  void ExpandAllTables();
  void ListAllTables();
  void ExportTables();
  void ExportQueries();
  // Selects the item's database and prepares its query; a failure (no database named for the item's
  // key among them) is reported and counted, and the run goes on with the next item.
  bool OpenItemSource(const std::string& key, const std::string& database, const std::function<void()>& prepare);

  // The export of the current item (ConsoleExport.cpp).
  void ResolveOutput();
  void RunItemExport();

  // Run state.
  std::string ParameterFile;
  std::string ParameterFileName;  // the parameter file as the command line names it (or the default)
  bool HelpRequested = false;
  bool LinesOnError = false;  // standard output holds an output's data: the lines go to standard error
  bool VersionRequested = false;
  std::string Host, Port, Login, Password, DBName;
  TConsoleEntries Tables, Views, Queries, Files, Templates;
  TStringList SqlSections;
  std::string ItemLabel;
  std::string ItemTableName;  // the name an SQL script writes when its template names none
  std::string OutputFile, TemplateFile, DefaultOutputName;
  bool ItemIsTable = false;  // a table or view item (not a query)
  // Warnings of the current item that the console itself finds; printed after its result line.
  std::vector<std::string> ItemWarnings;
  int ItemExportType = 0;
  const TExporterClass* ExporterClass = nullptr;
  int RecordCounter = 0;
  // The files that items of this run have written (absolute paths), each with its item's label.
  std::vector<std::pair<std::string, std::string>> WrittenFiles;
  int ExitStatus = ceOk;

private:
  void WriteLine(std::string_view line);
  // The parameter file named by the command line, as ParseCommandLine sets it; empty when the
  // arguments ask for the usage or hold an option.
  std::string ParameterFileOfArguments() const;
  // The output of the current item (OutputFile, TemplateFile and DefaultOutputName set) resolved,
  // and the item's lines set for a signal that ends the run from here on; false (the item failed)
  // when its template cannot be read.
  bool BeginItem();
  // Sets the current item of a table or view line, or of a query line, before its source is opened.
  void SetTableItem(const TConsoleEntry& entry);
  void SetQueryItem(const TConsoleEntry& entry);
  // Command-line options ("--help", "-h", "--version", "-V"); true when the argument was one of them
  // or any other name beginning with "-" (a usage error).
  bool ParseOption(const std::string& arg);
  void WriteUsage();
  // The connection and its line naming the host and port the client library uses.
  void ConnectToServer();
  // A warning for each section of the parameter file that the run does not read (a misspelt name).
  void ReportUnknownSections();
  // "No table or query specified" and the sections the file holds.
  void ReportNoItems();
  // The template of the current item as found beside the current folder or the parameter file;
  // a name found in neither place gets a warning and reads as empty.
  std::string LocateTemplate(const std::string& name);
  // The error of a table that could not be opened, with the names of the catalogue that differ
  // from it only in letter case.
  std::string WithNameHint(const Exception& e) const;
  // The warning of an empty result, and whether the output file stays as it was.
  void ReportEmptyResult();
  // Creates the output's folder when it is missing, with a line naming it.
  void CreateOutputFolder();
  void ItemFailed();
  // "ERROR: " + the item's label + ": " + message as one line; the item failed.
  void ItemError(const std::string& message);
  // The item's database: its "Databases" entry, else [Connection] "DBName".
  std::string ItemDatabase(const std::string& key) const;
  // RunItemExport under a handler, then the item's warnings.
  void ExportItem();
  // The signal's line of the item is cleared; its lines are out.
  void EndItem();
  // Records the file the current item's exporter wrote; one that an earlier item of the run wrote
  // gets a warning of the exporter naming the earlier item.
  void NoteWrittenFile(TVorta& exporter);

  std::vector<std::string> args_;
  std::string currentDir_;
  std::ostream& out_;
  std::ostream& err_;
  std::ostream* lines_ = &out_;
  TConsoleStreams streams_;
  std::string resolveError_;  // the current item's output could not be resolved
  bool parametersRead_ = false;  // parameters_ holds the parameter file, read before the title
  TIniFile parameters_;
};

// Tabrun's entry: runs the console on the process's arguments, standard streams and working folder.
int ConsoleMain(int argc, char** argv);
