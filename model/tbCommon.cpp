/*
 * Keeps the wizard's preferences in memory and moves them to and from the settings file. Each Load
 * or Save method opens its own TIniFile on SettingsFile() and reads or writes its sections. Every
 * Save ends in WriteSettings, which makes the folder and writes the file with mode 0600. The
 * histories are TTbLimitedStrings, whose adds and inserts all pass a duplicate check and MakeRoom,
 * so a list read back from the file obeys the same bound as one filled at run time. Login falls
 * back to DefaultLogin from tbServers, and the format defaults come from TVortaFormats.
 */
#include "tbCommon.h"

#include <cstdlib>

#include "Vorta.h"
#include "exceptions.h"
#include "files.h"
#include "format.h"
#include "inifile.h"
#include "tbServers.h"

// ----------------------------------------------------------------------------------------------
// TTbLimitedStrings

TTbLimitedStrings::TTbLimitedStrings(int maxCount) : maxCount_(maxCount < 0 ? 0 : maxCount) {}

// An entry added without an object carries 0 as its object.
int TTbLimitedStrings::Add(std::string s) { return AddObject(std::move(s), 0); }

int TTbLimitedStrings::AddObject(std::string s, std::intptr_t obj) {
  // A duplicate is refused before MakeRoom, so adding a host that is already listed never pushes
  // the oldest entry out of a full list.
  if (list_.IndexOf(s) >= 0) return -1;
  // MakeRoom comes before the append so the count never exceeds the bound: with a bound of 5 and 5
  // entries, entry 0 is deleted and the new string lands at index 4, which is returned.
  MakeRoom(1);
  return list_.AddObject(std::move(s), obj);
}

void TTbLimitedStrings::Insert(int index, std::string s) { InsertObject(index, std::move(s), 0); }

void TTbLimitedStrings::InsertObject(int index, std::string s, std::intptr_t obj) {
  // Unlike AddObject, a duplicate is ignored silently, with no return value to tell the caller.
  if (list_.IndexOf(s) >= 0) return;
  // The index is checked against the count before any entry is dropped, so an index equal to
  // Count() is valid and means the end.
  if (index < 0 || index > list_.Count())
    throw EListError(Format("List index out of bounds (%d)", {index}));
  MakeRoom(1);
  // MakeRoom may have removed entry 0; the clamp keeps an index that was valid before it. With
  // bound 5, 5 entries and index 5, the deletion leaves 4 entries and the index becomes 4, the
  // end.
  if (index > list_.Count()) index = list_.Count();
  list_.Insert(index, std::move(s));
  list_.SetObject(index, obj);
}

void TTbLimitedStrings::MakeRoom(int n) {
  // A bound of 0 means none; a list still below its bound keeps all its entries, whatever n is.
  if (maxCount_ == 0 || list_.Count() < maxCount_) return;
  // The oldest entries sit at the front, so index 0 is deleted n times, stopping early if the list
  // runs empty.
  for (int i = 0; i < n && !list_.Empty(); ++i) list_.Delete(0);
}

// Entries come back through AddStrings and AddObject, so duplicates in other are dropped and the
// bound applies: with a bound of 5 and 7 distinct entries in other, the last 5 remain.
void TTbLimitedStrings::Assign(const TStringList& other) {
  // Assigning the list's own entries would clear them before they are read.
  if (&other == &list_) return;
  TStringList copy = other;
  list_.Clear();
  AddStrings(copy);
}

void TTbLimitedStrings::AddStrings(const TStringList& other) {
  // Walking a copy lets other be this object's own List(), which changes while entries are added.
  TStringList copy = other;
  for (int i = 0; i < copy.Count(); ++i) AddObject(copy[i], copy.Objects(i));
}

// ----------------------------------------------------------------------------------------------
// Settings file

std::string SettingsFile() {
  // A missing HOME gives an empty base rather than a null pointer.
  const char* home = std::getenv("HOME");
  return IncludeTrailingPathDelimiter(home ? home : "") + ".norvale/.vantory/settings.ini";
}

namespace {

// Section names of the settings file; the Load and Save methods of a group use the same constant,
// so they read and write the same section.
constexpr const char* kPreferences = "PREFERENCES";
constexpr const char* kFormats = "FORMATS";
constexpr const char* kDefaultQuery = "DefaultQuery";
constexpr const char* kHosts = "HOSTS";
constexpr const char* kPorts = "PORTS";
constexpr const char* kLocalPorts = "LOCALPORTS";
constexpr const char* kConnection = "CONNECTION";
constexpr const char* kDatabases = "DATABASES";
constexpr const char* kTemplates = "TEMPLATES";

// The file is the user's own: nobody else reads their hosts, logins or histories.
constexpr unsigned kSettingsFileMode = 0600;

// Keys of the list sections, Item_0, Item_1 and so on; ReadList does not check them and goes by
// their order in the section.
std::string ItemKey(int i) { return Format("Item_%d", {i}); }

void StoreFormat(std::string& field, std::string_view value, const std::string& def) {
  // An unchanged value leaves the field as it is; an empty one stores def, so SetDateFormat("")
  // puts DefaultDateFormat() back rather than an empty format.
  if (field == value) return;
  field = value.empty() ? def : std::string(value);
}

}  // namespace

// ----------------------------------------------------------------------------------------------
// TTbExportPreferences

TTbExportPreferences::TTbExportPreferences() {
  // The default query and the listing and connection values are set here; nothing is read from the
  // file until a Load method runs.
  SetDefaultQuery(DefaultQuery);
  SetDefaults();
  // A folder that cannot be created shows up when the file is written.
  std::string dir = ExtractFileDir(SettingsFile());
  if (!DirectoryExists(dir)) ForceDirectories(dir);
}

TTbExportPreferences::~TTbExportPreferences() = default;

const TClassInfo& TTbExportPreferences::StaticClassInfo() {
  // Built once, on the first call, and shared by every instance; its parent is TObject's class
  // info.
  static const TClassInfo info("TTbExportPreferences", &TObject::StaticClassInfo());
  return info;
}

void TTbExportPreferences::SetDefaultQuery(TStringList& lines) {
  // Clears first, so the list ends up holding exactly these two lines.
  lines.Clear();
  lines.Add("select *");
  lines.Add("from |");
}

void TTbExportPreferences::Assign(const TObject& source) {
  const auto* p = dynamic_cast<const TTbExportPreferences*>(&source);
  if (!p) throw EAssignError(Format("Cannot assign a %s to a %s", {source.ClassName(), ClassName()}));
  ConfirmQuit = p->ConfirmQuit;
  ShowDatabases = p->ShowDatabases;
  ExportSource = p->ExportSource;
  ExportViews = p->ExportViews;
}

void TTbExportPreferences::SetDefaults() {
  ConfirmQuit = true;
  ShowDatabases = true;
  ExportSource = 0;
  ExportViews = false;
  // These match the fallbacks that LoadConnections uses for missing CONNECTION keys.
  Remote = true;
  Host.clear();
  Port = "5432";
  // DefaultLogin comes from the USER variable in tbServers; it is empty when USER is unset or
  // after ClearDefaultLogin.
  Login = DefaultLogin;
}

std::string TTbExportPreferences::DefaultIntegerFormat() { return TVortaFormats::DefaultIntegerFormat(); }
std::string TTbExportPreferences::DefaultFloatFormat() { return TVortaFormats::DefaultFloatFormat(); }
std::string TTbExportPreferences::DefaultDateFormat() { return TVortaFormats::DefaultDateFormat(); }
std::string TTbExportPreferences::DefaultTimeFormat() { return TVortaFormats::DefaultTimeFormat(); }
std::string TTbExportPreferences::DefaultDateTimeFormat() { return TVortaFormats::DefaultDateTimeFormat(); }
std::string TTbExportPreferences::DefaultCurrencyFormat() { return TVortaFormats::DefaultCurrencyFormat(); }

void TTbExportPreferences::SetIntegerFormat(std::string_view v) { StoreFormat(IntegerFormat, v, DefaultIntegerFormat()); }
void TTbExportPreferences::SetFloatFormat(std::string_view v) { StoreFormat(FloatFormat, v, DefaultFloatFormat()); }
void TTbExportPreferences::SetDateFormat(std::string_view v) { StoreFormat(DateFormat, v, DefaultDateFormat()); }
void TTbExportPreferences::SetTimeFormat(std::string_view v) { StoreFormat(TimeFormat, v, DefaultTimeFormat()); }
void TTbExportPreferences::SetDateTimeFormat(std::string_view v) {
  StoreFormat(DateTimeFormat, v, DefaultDateTimeFormat());
}
void TTbExportPreferences::SetCurrencyFormat(std::string_view v) {
  StoreFormat(CurrencyFormat, v, DefaultCurrencyFormat());
}

void TTbExportPreferences::ReadList(const TIniFile& ini, std::string_view section, TTbLimitedStrings& list) {
  // The list is cleared and refilled through Add, so a file with duplicate values or too many
  // entries ends up like a list built at run time: 7 distinct HOSTS values leave the last 5.
  list.Clear();
  TStringList keys;
  ini.ReadSection(section, keys);
  for (int i = 0; i < keys.Count(); ++i) list.Add(ini.ReadString(section, keys[i], ""));
}

void TTbExportPreferences::WriteList(TIniFile& ini, std::string_view section, const TTbLimitedStrings& list) {
  // Erasing first drops keys left from a longer list: a list shrunk from 5 to 3 entries leaves no
  // Item_3 or Item_4 behind.
  ini.EraseSection(section);
  for (int i = 0; i < list.Count(); ++i) ini.WriteString(section, ItemKey(i), list[i]);
}

void TTbExportPreferences::WriteSettings(TIniFile& ini) {
  // Every Save ends here. The folder is made again in case it was removed after the constructor
  // ran, and the file is written with kSettingsFileMode.
  std::string dir = ExtractFileDir(ini.FileName());
  if (!DirectoryExists(dir)) ForceDirectories(dir);
  ini.UpdateFile(kSettingsFileMode);
}

void TTbExportPreferences::LoadPreferences() {
  TIniFile ini(SettingsFile());
  // The current values serve as defaults, so a missing key keeps what the object holds.
  ConfirmQuit = ini.ReadBool(kPreferences, "ConfirmQuit", ConfirmQuit);
  ShowDatabases = ini.ReadBool(kPreferences, "ShowDatabases", ShowDatabases);
  int source = ini.ReadInteger(kPreferences, "ExportSource", ExportSource);
  // Values outside 0..2 are ignored and the current ExportSource stays: a 7 in the file leaves it
  // unchanged.
  if (source >= 0 && source <= 2) ExportSource = static_cast<std::uint8_t>(source);
  ExportViews = ini.ReadBool(kPreferences, "ExportViews", ExportViews);

  // Formats fall back to the static defaults, not to the current fields, so a missing key resets
  // that format.
  IntegerFormat = ini.ReadString(kFormats, "IntegerFormat", DefaultIntegerFormat());
  FloatFormat = ini.ReadString(kFormats, "FloatFormat", DefaultFloatFormat());
  DateFormat = ini.ReadString(kFormats, "DateFormat", DefaultDateFormat());
  TimeFormat = ini.ReadString(kFormats, "TimeFormat", DefaultTimeFormat());
  DateTimeFormat = ini.ReadString(kFormats, "DateTimeFormat", DefaultDateTimeFormat());
  CurrencyFormat = ini.ReadString(kFormats, "CurrencyFormat", DefaultCurrencyFormat());
  BooleanTrue = ini.ReadString(kFormats, "BooleanTrue", DefaultBooleanTrue());
  BooleanFalse = ini.ReadString(kFormats, "BooleanFalse", DefaultBooleanFalse());
  NullString = ini.ReadString(kFormats, "NullString", DefaultNullString());

  DefaultQuery.Clear();
  // A present section, even an empty one, replaces the query with its values in key order; only a
  // missing section brings back the two default lines.
  if (ini.SectionExists(kDefaultQuery)) {
    TStringList lines;
    ini.ReadSectionValues(kDefaultQuery, lines);
    // ReadSectionValues gives key=value pairs; only the value part is kept.
    for (int i = 0; i < lines.Count(); ++i) DefaultQuery.Add(lines.ValueFromIndex(i));
  } else {
    SetDefaultQuery(DefaultQuery);
  }
}

void TTbExportPreferences::SavePreferences() {
  TIniFile ini(SettingsFile());
  ini.WriteBool(kPreferences, "ConfirmQuit", ConfirmQuit);
  ini.WriteBool(kPreferences, "ShowDatabases", ShowDatabases);
  ini.WriteInteger(kPreferences, "ExportSource", ExportSource);
  ini.WriteBool(kPreferences, "ExportViews", ExportViews);

  ini.WriteString(kFormats, "IntegerFormat", IntegerFormat);
  ini.WriteString(kFormats, "FloatFormat", FloatFormat);
  ini.WriteString(kFormats, "DateFormat", DateFormat);
  ini.WriteString(kFormats, "TimeFormat", TimeFormat);
  ini.WriteString(kFormats, "DateTimeFormat", DateTimeFormat);
  ini.WriteString(kFormats, "CurrencyFormat", CurrencyFormat);
  ini.WriteString(kFormats, "BooleanTrue", BooleanTrue);
  ini.WriteString(kFormats, "BooleanFalse", BooleanFalse);
  ini.WriteString(kFormats, "NullString", NullString);

  // Erased before writing so that a shorter query leaves no stale lines for LoadPreferences to
  // read back.
  ini.EraseSection(kDefaultQuery);
  for (int i = 0; i < DefaultQuery.Count(); ++i) ini.WriteString(kDefaultQuery, ItemKey(i), DefaultQuery[i]);
  WriteSettings(ini);
}

void TTbExportPreferences::LoadConnections(bool ReadConnection) {
  TIniFile ini(SettingsFile());
  ReadList(ini, kHosts, Hosts);
  ReadList(ini, kPorts, Ports);
  ReadList(ini, kLocalPorts, LocalPorts);
  // Without ReadConnection only the histories are refreshed, and the current connection fields
  // stay.
  if (!ReadConnection) return;
  Remote = ini.ReadBool(kConnection, "Remote", true);
  Host = ini.ReadString(kConnection, "Host", "");
  Port = ini.ReadString(kConnection, "Port", "5432");
  Login = ini.ReadString(kConnection, "Login", DefaultLogin);
}

void TTbExportPreferences::SaveConnections() {
  TIniFile ini(SettingsFile());
  WriteList(ini, kHosts, Hosts);
  WriteList(ini, kPorts, Ports);
  WriteList(ini, kLocalPorts, LocalPorts);
  ini.WriteBool(kConnection, "Remote", Remote);
  ini.WriteString(kConnection, "Host", Host);
  ini.WriteString(kConnection, "Port", Port);
  ini.WriteString(kConnection, "Login", Login);
  WriteSettings(ini);
}

void TTbExportPreferences::LoadDatabases() {
  TIniFile ini(SettingsFile());
  ReadList(ini, kDatabases, Databases);
}

void TTbExportPreferences::SaveDatabases() {
  TIniFile ini(SettingsFile());
  WriteList(ini, kDatabases, Databases);
  WriteSettings(ini);
}

void TTbExportPreferences::LoadRecentFiles() {
  TIniFile ini(SettingsFile());
  // Recent files are kept in the TEMPLATES section.
  ReadList(ini, kTemplates, RecentFiles);
}

void TTbExportPreferences::SaveRecentFiles() {
  TIniFile ini(SettingsFile());
  WriteList(ini, kTemplates, RecentFiles);
  WriteSettings(ini);
}
