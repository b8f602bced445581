#include "ConsoleCommon.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <iostream>
#include <ostream>

#include "ConfigFile.h"
#include "ConsoleExport.h"
#include "ConsoleOutput.h"
#include "PgQuery.h"
#include "exceptions.h"
#include "files.h"
#include "streams.h"
#include "tbServers.h"
#include "text.h"

// ----------------------------------------------------------------------------------------------
// Helpers

std::string GetAllEntry(const TConsoleEntries& list) {
  for (const auto& e : list)
    if (e.Key == "All") return e.Value;
  return std::string();
}

TConsoleEntries ReadEntries(const TIniFile& ini, std::string_view section) {
  TStringList lines;
  ini.ReadSectionValues(section, lines);
  TConsoleEntries entries;
  for (int i = 0; i < lines.Count(); ++i) entries.push_back({lines.Names(i), lines.ValueFromIndex(i)});
  return entries;
}

void PrepareLimitedQuery(const std::string& text) {
  if (!ServerQuery) throw Exception("The database objects are not created");
  ServerQuery->Close();
  ServerQuery->SetTransaction(ServerTransaction);
  ServerQuery->ClearSql();
  ServerQuery->SQL().Add(text);
  // The exporters go back only to a bookmark: a query streamed row by row spools from there on.
  ServerQuery->UniDirectional = true;
  ExportQuery = ServerQuery;
}

namespace {
// The first or the last entry whose key equals key exactly; empty when none does.
std::string EntryValue(const TConsoleEntries& list, const std::string& key, bool last) {
  std::string value;
  for (const auto& e : list)
    if (e.Key == key) {
      value = e.Value;
      if (!last) break;
    }
  return value;
}
}  // namespace

// ----------------------------------------------------------------------------------------------
// The run

namespace {
const char* const kTitle = "Norvale Vantory, version 1.5.0.1";
}  // namespace

TConsole::TConsole(std::vector<std::string> args, std::string currentDir, std::ostream& out, std::ostream& err)
    : args_(std::move(args)), currentDir_(std::move(currentDir)), out_(out), err_(err) {
  if (args_.empty()) args_.push_back("Tabrun");
}

void TConsole::WriteLine(std::string_view line) {
  *lines_ << line << '\n';
  // Failures and warnings reach a person also when standard output goes elsewhere (a file, /dev/null).
  if (streams_.errorIsApart && lines_ != &err_ && (line.starts_with("ERROR: ") || line.starts_with("WARNING: ")))
    err_ << line << '\n';
}

void TConsole::ItemFailed() {
  if (ExitStatus == ceOk) ExitStatus = ceItemFailed;
}

void TConsole::ItemError(const std::string& message) {
  // A name the database stores in bytes that are no UTF-8 is named by them.
  WriteLine("ERROR: " + EscapeControls(EscapeInvalidUtf8(ItemLabel)) + ": " + OneLineMessage(message));
  ItemFailed();
}

int TConsole::ConsoleMain() {
  if (args_.size() == 2 && (args_[1] == "--version" || args_[1] == "-V")) {
    VersionRequested = true;
    WriteLine(kTitle);
    out_.flush();
    return ceOk;
  }
  // Standard output holds an output's data or the run's lines, never both.
  LinesOnError = WritesToStandardOutput();
  lines_ = LinesOnError ? &err_ : &out_;
  if (streams_.linesChosen) streams_.linesChosen(LinesOnError);
  PrintBanner();
  lines_->flush();
  out_.flush();
  return ExitStatus;
}

bool TConsole::WritesToStandardOutput() {
  if (!streams_.isStandardOutput) return false;
  const std::string file = ParameterFileOfArguments();
  std::error_code ec;
  if (file.empty() || !std::filesystem::exists(file, ec) || std::filesystem::is_directory(file, ec)) return false;
  ParameterFile = ParameterFileName = file;
  bool found = false;
  const auto check = [&] {
    try {
      ResolveOutput();
      if (!OutputFile.empty() && streams_.isStandardOutput(OutputFile)) found = true;
    } catch (const std::exception&) {
      // the run reports it with the item
    }
  };
  try {
    ReadParameterFile();
    parametersRead_ = true;
    for (const auto& entry : Tables) {
      SetTableItem(entry);
      check();
      // The tables of a listing are known only once connected: any output the job names counts.
      if (entry.Key == "All" && entry.Value == "1")
        for (const auto& file : Files)
          if (!file.Value.empty() && streams_.isStandardOutput(file.Value)) found = true;
    }
    for (const auto& entry : Queries) {
      SetQueryItem(entry);
      check();
    }
  } catch (const std::exception&) {
    // the run reports a file it cannot read
  }
  // The run starts from the state it had.
  Host.clear();
  Port.clear();
  Login.clear();
  Password.clear();
  DBName.clear();
  ItemWarnings.clear();
  ItemLabel.clear();
  OutputFile.clear();
  TemplateFile.clear();
  DefaultOutputName.clear();
  ItemTableName.clear();
  ExporterClass = nullptr;
  ItemExportType = 0;
  ParameterFile.clear();
  ParameterFileName.clear();
  return found;
}

void TConsole::PrintBanner() {
  WriteLine(kTitle);
  WriteLine("");
  RunConsole();
}

void TConsole::RunConsole() {
  WriteLine("");
  ParseCommandLine();
  if (HelpRequested) return;
  CreateConsoleObjects();
  try {
    std::error_code ec;
    const bool exists = std::filesystem::exists(ParameterFile, ec);
    if (!exists || std::filesystem::is_directory(ParameterFile, ec)) {
      WriteLine("ERROR: No parameter file specified");
      WriteLine("ERROR: Parameter file " + EscapeControls(ParameterFileName) + (exists ? " is a folder" : " not found"));
      ExitStatus = ceRunFailed;
      FreeConsoleObjects();
      return;
    }
    try {
      ReadParameterFile();
    } catch (const std::exception& e) {
      out_.flush();
      err_ << "ERROR: " << OneLineMessage(e.what()) << '\n' << std::flush;
      ExitStatus = ceRunFailed;
      FreeConsoleObjects();
      return;
    }
    ReportUnknownSections();
    if (Tables.empty() && Queries.empty()) {
      ReportNoItems();
      ExitStatus = ceRunFailed;
      FreeConsoleObjects();
      return;
    }
    try {
      ConnectToServer();
      WriteLine("Connection successful");
      WriteLine("");
      ExpandAllTables();
    } catch (const Exception& e) {
      WriteLine("ERROR: " + OneLineMessage(e.Message()));
      ExitStatus = ceRunFailed;
      FreeConsoleObjects();
      return;
    }
    ExportTables();
    ExportQueries();
  } catch (...) {
    FreeConsoleObjects();
    throw;
  }
  FreeConsoleObjects();
}

namespace {
bool AsksForUsage(const std::string& arg) { return SameText(arg, "help") || arg == "/h" || arg == "?"; }
bool IsOption(const std::string& arg) { return !arg.empty() && arg[0] == '-'; }
}  // namespace

std::string TConsole::ParameterFileOfArguments() const {
  if (args_.size() < 2) return ChangeFileExt(args_[0], ".cfg");
  const std::string& arg1 = args_[1];
  if (AsksForUsage(arg1) || IsOption(arg1)) return std::string();
  if (arg1.find('\\') == std::string::npos && arg1.find('/') == std::string::npos) return currentDir_ + "/" + arg1;
  return arg1;
}

void TConsole::ParseCommandLine() {
  if (args_.size() < 2) {
    ParameterFile = ParameterFileName = ParameterFileOfArguments();
    return;
  }
  const std::string& arg1 = args_[1];
  if (AsksForUsage(arg1)) {
    HelpRequested = true;
    WriteUsage();
    return;
  }
  if (ParseOption(arg1)) return;
  ParameterFileName = arg1;
  ParameterFile = ParameterFileOfArguments();
  if (args_.size() > 2) {
    std::string ignored;
    for (std::size_t i = 2; i < args_.size(); ++i) ignored += (i > 2 ? " " : "") + EscapeControls(args_[i]);
    WriteLine("WARNING: arguments after the parameter file are ignored: " + ignored);
  }
}

void TConsole::WriteUsage() {
  std::string name = ExtractFileName(args_[0]);
  WriteLine("Syntax: " + name + " [Parameter file]");
  WriteLine("The default parameter file is " + ChangeFileExt(name, ".cfg"));
  WriteLine("See the manual page Tabrun(1) (man Tabrun) to learn how to work with the parameter files");
}

bool TConsole::ParseOption(const std::string& arg) {
  if (arg.empty() || arg[0] != '-') return false;
  HelpRequested = true;
  // An option stands alone: "-h host job.cfg" is no request for the usage.
  if (args_.size() == 2 && (arg == "--help" || arg == "-h")) {
    WriteUsage();
    return true;
  }
  WriteLine("ERROR: Unknown option " + EscapeControls(arg));
  WriteUsage();
  ExitStatus = ceRunFailed;
  return true;
}

void TConsole::ReportNoItems() {
  WriteLine("ERROR: No table or query specified");
  TStringList sections;
  parameters_.ReadSections(sections);
  std::string names;
  for (int i = 0; i < sections.Count(); ++i) names += (i ? ", [" : "[") + EscapeControls(sections[i]) + "]";
  WriteLine("The parameter file " + EscapeControls(ParameterFileName) + " has " +
            (names.empty() ? std::string("no sections") : "the sections " + names) +
            "; items are listed in [Tables], [Views] and [Queries]");
}

void TConsole::ReportUnknownSections() {
  static const char* const kKnown[] = {ConfigKeys::Connection, ConfigKeys::Tables,    ConfigKeys::Views,
                                       ConfigKeys::Queries,    ConfigKeys::Files,     ConfigKeys::Databases,
                                       ConfigKeys::Templates};
  TStringList sections;
  parameters_.ReadSections(sections);
  for (int i = 0; i < sections.Count(); ++i) {
    const std::string& section = sections[i];
    if (StartsText(ConfigKeys::SqlSectionPrefix, section) ||
        std::any_of(std::begin(kKnown), std::end(kKnown), [&](const char* k) { return SameText(section, k); }))
      continue;
    WriteLine("WARNING: " + EscapeControls(ParameterFileName) + ": section [" + EscapeControls(section) +
              "] is unknown; it is ignored");
  }
}

void TConsole::ConnectToServer() {
  // The line comes before the attempt waits for the server, with the address the client library
  // tries; an attempt that fails before it has one names the job's host and port.
  bool announced = false;
  ServerDatabase->OnConnecting = [this, &announced](const std::string& address) {
    WriteLine("Connecting to " + EscapeControls(address) + "...");
    announced = true;
  };
  try {
    ConnectServer("", Host, Port, Login, Password);
  } catch (const Exception&) {
    ServerDatabase->OnConnecting = nullptr;
    if (!announced) WriteLine("Connecting to " + Host + (Trim(Port).empty() ? "" : ", port " + Port) + "...");
    throw;
  }
  ServerDatabase->OnConnecting = nullptr;
}

void TConsole::CreateConsoleObjects() {
  Tables.clear();
  Views.clear();
  Queries.clear();
  Files.clear();
  Templates.clear();
  SqlSections.Clear();
  WrittenFiles.clear();
  InitServerObjects();
}

void TConsole::FreeConsoleObjects() {
  Tables.clear();
  Views.clear();
  Queries.clear();
  Files.clear();
  Templates.clear();
  SqlSections.Clear();
  FreeServerObjects();
}

void TConsole::ReadParameterFile() {
  // A file read before the title is not read again: a pipe (bash's <(...)) gives its text once.
  if (!parametersRead_) parameters_ = TIniFile(ParameterFile);
  parametersRead_ = false;
  const TIniFile& ini = parameters_;
  const TConnectionKeys keys = TConfigFile::ReadConnection(ini, {"localhost", Port, Login, Password, DBName});
  Host = keys.Host;
  Port = keys.Port;
  Login = keys.Login;
  Password = keys.Password;
  DBName = keys.DBName;

  Tables = ReadEntries(ini, ConfigKeys::Tables);
  Views = ReadEntries(ini, ConfigKeys::Views);
  Tables.insert(Tables.end(), Views.begin(), Views.end());

  TConfigFile::ReadSqlSections(ini, SqlSections);

  Queries = ReadEntries(ini, ConfigKeys::Queries);
  Files = ReadEntries(ini, ConfigKeys::Files);
  Templates = ReadEntries(ini, ConfigKeys::Templates);
}

void TConsole::ExpandAllTables() {
  for (const auto& e : Tables)
    if (e.Key == "All" && e.Value == "1") {
      ListAllTables();
      return;
    }
}

void TConsole::ListAllTables() {
  // The listing comes from the job's own database when it names one. A partitioned table stands for
  // its partitions.
  if (!Trim(DBName).empty()) SelectDatabase(DBName);
  TStringList names;
  GetTables(names, false, true, true);
  Tables.clear();
  for (int i = 0; i < names.Count(); ++i) Tables.push_back({names[i], names[i]});
  if (Tables.empty()) {
    WriteLine("ERROR: All: no tables or views in database " + EscapeControls(ServerDatabase->Database()));
    ItemFailed();
  }
}

std::string TConsole::ItemDatabase(const std::string& key) const {
  return parameters_.ReadString(ConfigKeys::Databases, key, DBName);
}

bool TConsole::BeginItem() {
  ItemWarnings.clear();
  resolveError_.clear();
  bool resolved = true;
  try {
    ResolveOutput();
  } catch (const Exception& e) {
    resolveError_ = e.Message();
    resolved = false;
  }
  // A signal from here on (connecting to the item's database and opening its query included) says
  // which item it ended and that its file stays as it was.
  SetInterruptedItem(EscapeControls(ItemLabel), EscapeControls(OutputFile.empty() ? DefaultOutputName : OutputFile));
  return resolved;
}

void TConsole::EndItem() {
  SetInterruptedItem("", "");
  lines_->flush();
}

void TConsole::ExportItem() {
  if (!resolveError_.empty()) {
    ItemError(resolveError_);
    return;
  }
  try {
    RunItemExport();
  } catch (const Exception& e) {
    ItemError(e.Message());
  }
  for (const std::string& warning : ItemWarnings)
    WriteLine("WARNING: " + EscapeControls(ItemLabel) + ": " + EscapeControls(warning));
}

void TConsole::SetTableItem(const TConsoleEntry& entry) {
  ItemLabel = entry.Value;
  OutputFile = EntryValue(Files, entry.Key, false);
  TemplateFile = EntryValue(Templates, entry.Key, false);
  DefaultOutputName = SafeFileName(ItemLabel) + ".xls";
  ItemTableName = ItemLabel;
  ItemIsTable = true;
}

void TConsole::SetQueryItem(const TConsoleEntry& entry) {
  ItemLabel = entry.Value;
  OutputFile = EntryValue(Files, entry.Key, true);
  TemplateFile = EntryValue(Templates, entry.Key, true);
  DefaultOutputName = SafeFileName(entry.Key) + ".xls";
  ItemTableName = ItemLabel;
  ItemIsTable = false;
}

bool TConsole::OpenItemSource(const std::string& key, const std::string& database,
                              const std::function<void()>& prepare) {
  if (Trim(database).empty()) {
    // A service file's dbname is not taken: the job names the database of each of its items.
    ItemError("No database specified: set DBName in [Connection], or " + EscapeControls(key) +
              "=<database> in [Databases]");
    return false;
  }
  try {
    SelectDatabase(database);
    prepare();
  } catch (const Exception& e) {
    ItemError(e.Message());
    return false;
  }
  return true;
}

void TConsole::ExportTables() {
  for (const auto& entry : Tables) {
    SetTableItem(entry);
    BeginItem();
    if (OpenItemSource(entry.Key, ItemDatabase(entry.Key), [this] { PrepareTableQuery(ItemLabel); })) ExportItem();
    EndItem();
  }
}

void TConsole::ExportQueries() {
  for (const auto& entry : Queries) {
    const std::string key = entry.Key;
    const std::string database = ItemDatabase(key);
    std::string text;
    for (int i = 0; i < SqlSections.Count(); ++i)
      if (SameText(std::string_view(SqlSections[i]).substr(4), key)) {
        for (const auto& line : ReadEntries(parameters_, SqlSections[i])) text += line.Value + "\n";
        break;
      }
    SetQueryItem(entry);
    BeginItem();
    if (OpenItemSource(key, database, [&text] { PrepareLimitedQuery(text); })) ExportItem();
    EndItem();
  }
}

// ----------------------------------------------------------------------------------------------
// Program entry

namespace {
// Test hook: with VANTORY_TEST_PLACED_GATE naming a FIFO, the first file put in place waits there
// (the output's other files not yet in place) until a writer has opened the FIFO and closed it again.
void GateFirstPlacedFile() {
  static std::string gate;
  const char* name = std::getenv("VANTORY_TEST_PLACED_GATE");
  if (!name || !*name) return;
  gate = name;
  OutputFilePlaced = [](const std::string&) {
    OutputFilePlaced = nullptr;
    const int fd = ::open(gate.c_str(), O_RDONLY | O_CLOEXEC);
    char buf[64];
    while (fd >= 0 && ::read(fd, buf, sizeof buf) > 0) {
    }
    if (fd >= 0) ::close(fd);
  };
}
}  // namespace

int ConsoleMain(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  std::error_code ec;
  std::string cwd = std::filesystem::current_path(ec).string();
  // Interrupted, terminated or hung up at any moment: the temporary files are removed, the item under
  // way says so, and the signal itself ends the program (a shell loop over jobs stops).
  RemoveOutputFilesOnSignal(EndBySignal);
  GateFirstPlacedFile();
  // Every line reaches the output at once; a line that cannot be written does not end the run.
  IgnoreBrokenPipes();
  TLineOutput outLines(STDOUT_FILENO), errLines(STDERR_FILENO);
  outLines.KeepClosedDescriptor();
  errLines.KeepClosedDescriptor();
  std::streambuf* const coutBefore = std::cout.rdbuf(&outLines);
  std::streambuf* const cerrBefore = std::cerr.rdbuf(&errLines);
  const std::ios::fmtflags cerrFlags = std::cerr.flags();
  std::cerr.unsetf(std::ios::unitbuf);  // whole lines there too
  // The files standard output and standard error are, by device and inode.
  struct stat outFile {}, errFile {};
  const bool outKnown = ::fstat(STDOUT_FILENO, &outFile) == 0;
  const bool errKnown = ::fstat(STDERR_FILENO, &errFile) == 0;
  TConsoleStreams streams;
  streams.errorIsApart =
      outKnown && errKnown && (outFile.st_dev != errFile.st_dev || outFile.st_ino != errFile.st_ino);
  streams.isStandardOutput = [outKnown, outFile](const std::string& name) {
    struct stat file {};
    return outKnown && ::stat(name.c_str(), &file) == 0 && file.st_dev == outFile.st_dev &&
           file.st_ino == outFile.st_ino;
  };
  const bool apart = streams.errorIsApart;
  streams.linesChosen = [apart](bool linesOnError) {
    SetSignalLineDescriptors(linesOnError ? STDERR_FILENO : STDOUT_FILENO,
                             !linesOnError && apart ? STDERR_FILENO : -1);
  };
  int status = ceRunFailed;
  try {
    TConsole console(std::move(args), cwd, std::cout, std::cerr);
    console.SetStreams(std::move(streams));
    status = console.ConsoleMain();
  } catch (const std::exception& e) {
    std::cout.flush();
    std::cerr << "ERROR: " << OneLineMessage(e.what()) << '\n';
    status = ceRunFailed;
  }
  status = StatusAfterOutput(status, outLines, errLines);
  std::cout.rdbuf(coutBefore);
  std::cerr.rdbuf(cerrBefore);
  std::cerr.flags(cerrFlags);
  return status;
}
