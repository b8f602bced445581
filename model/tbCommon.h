// The wizard's preferences and the settings file "$HOME/.norvale/.vantory/settings.ini" that keeps
// them between runs: confirmations and listing options, the default display formats of new export
// items, the text a new query starts with, the last connection and short histories of hosts, ports,
// typed database names and recently loaded configuration files. No password is ever stored.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "properties.h"
#include "stringlist.h"

class TIniFile;

// A bounded list without duplicates (compared without regard to case), used for the histories.
// Every way of adding goes through Add/Insert, so the bound and the uniqueness always hold; when the
// list is full, the oldest entries (at the start) make room.
class TTbLimitedStrings {
public:
  // A negative bound counts as 0, which means no bound.
  explicit TTbLimitedStrings(int MaxCount = 0);

  int MaxCount() const { return maxCount_; }

  // -1 and no change when an equal entry exists; otherwise MakeRoom(1), append, and the new index.
  int Add(std::string s);
  int AddObject(std::string s, std::intptr_t obj);
  // Nothing when an equal entry exists; otherwise MakeRoom(1) and insert at index.
  void Insert(int index, std::string s);
  void InsertObject(int index, std::string s, std::intptr_t obj);
  // Nothing without a bound; when the list holds MaxCount entries or more, deletes the first n.
  void MakeRoom(int n);

  // Replaces the entries by those of other, added one by one.
  void Assign(const TStringList& other);
  void Assign(const TTbLimitedStrings& other) { Assign(other.list_); }
  void AddStrings(const TStringList& other);

  int Count() const { return list_.Count(); }
  bool Empty() const { return list_.Empty(); }
  const std::string& operator[](int i) const { return list_[i]; }
  const std::string& Strings(int i) const { return list_[i]; }
  std::intptr_t Objects(int i) const { return list_.Objects(i); }
  int IndexOf(std::string_view s) const { return list_.IndexOf(s); }
  void Delete(int i) { list_.Delete(i); }
  void Clear() { list_.Clear(); }
  std::string Text() const { return list_.Text(); }
  auto begin() const { return list_.begin(); }
  auto end() const { return list_.end(); }
  // The entries as a plain list (read only).
  const TStringList& List() const { return list_; }

private:
  TStringList list_;
  int maxCount_;
};

// "$HOME/.norvale/.vantory/settings.ini" ("/" stands for a missing HOME).
std::string SettingsFile();

class TTbExportPreferences : public TObject {
public:
  TTbExportPreferences();
  ~TTbExportPreferences() override;
  TTbExportPreferences(const TTbExportPreferences&) = delete;
  TTbExportPreferences& operator=(const TTbExportPreferences&) = delete;

  bool ConfirmQuit = true;
  bool ShowDatabases = true;
  std::uint8_t ExportSource = 0;  // 0 tables, 1 queries, 2 tables and queries
  bool ExportViews = false;
  TTbLimitedStrings Hosts{5};
  TTbLimitedStrings Ports{5};
  TTbLimitedStrings LocalPorts{5};
  bool Remote = true;
  std::string Host;
  std::string Port = "5432";
  std::string Login;
  TTbLimitedStrings Databases{15};
  TTbLimitedStrings RecentFiles{5};
  // The display formats given to every new export item; empty until LoadPreferences.
  std::string IntegerFormat, FloatFormat, DateFormat, TimeFormat, DateTimeFormat, CurrencyFormat;
  std::string BooleanTrue, BooleanFalse, NullString;
  // The text a new query starts with; "|" marks the caret.
  TStringList DefaultQuery;

  // From another TTbExportPreferences: ConfirmQuit, ShowDatabases, ExportSource and ExportViews;
  // EAssignError from anything else.
  void Assign(const TObject& source);
  // The listing and connection values back to their defaults (formats and lists stay).
  void SetDefaults();

  // "PREFERENCES", "FORMATS" and "DefaultQuery".
  void LoadPreferences();
  void SavePreferences();
  // "HOSTS", "PORTS", "LOCALPORTS"; with ReadConnection also "CONNECTION".
  void LoadConnections(bool ReadConnection);
  void SaveConnections();
  // "DATABASES".
  void LoadDatabases();
  void SaveDatabases();
  // "TEMPLATES".
  void LoadRecentFiles();
  void SaveRecentFiles();

  // Store a changed format; an empty text stores the default.
  void SetIntegerFormat(std::string_view v);
  void SetFloatFormat(std::string_view v);
  void SetDateFormat(std::string_view v);
  void SetTimeFormat(std::string_view v);
  void SetDateTimeFormat(std::string_view v);
  void SetCurrencyFormat(std::string_view v);

  // The defaults of the "FORMATS" keys.
  static std::string DefaultIntegerFormat();
  static std::string DefaultFloatFormat();
  static std::string DefaultDateFormat();
  static std::string DefaultTimeFormat();
  static std::string DefaultDateTimeFormat();
  static std::string DefaultCurrencyFormat();
  static std::string DefaultBooleanTrue() { return "true"; }
  static std::string DefaultBooleanFalse() { return "false"; }
  static std::string DefaultNullString() { return "null"; }

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

private:
  static void SetDefaultQuery(TStringList& lines);
  static void ReadList(const TIniFile& ini, std::string_view section, TTbLimitedStrings& list);
  static void WriteList(TIniFile& ini, std::string_view section, const TTbLimitedStrings& list);
  static void WriteSettings(TIniFile& ini);
};
