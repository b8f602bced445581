// The wizard's preferences, the bounded history lists and the settings file in a scratch HOME.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Vorta.h"
#include "exceptions.h"
#include "inifile.h"
#include "locale.h"
#include "streams.h"
#include "tbCommon.h"
#include "tbServers.h"

namespace fs = std::filesystem;

namespace {

// Copies the bounded list's entries, oldest first, into a vector for whole-list comparison.
std::vector<std::string> Entries(const TTbLimitedStrings& l) {
  std::vector<std::string> v;
  for (int i = 0; i < l.Count(); ++i) v.push_back(l[i]);
  return v;
}

std::vector<std::string> Lines(const TStringList& l) {
  std::vector<std::string> v;
  for (int i = 0; i < l.Count(); ++i) v.push_back(l[i]);
  return v;
}

// ---------------------------------------------------------------------------------------------
// TTbLimitedStrings

TEST(LimitedStrings, KeepsTheNewestEntriesUpToItsBound) {
  // The bound is 5. Adding six entries drops the oldest, A, and keeps B to F.
  TTbLimitedStrings l(5);
  for (const char* s : {"A", "B", "C", "D", "E", "F"}) l.Add(s);
  EXPECT_EQ(Entries(l), (std::vector<std::string>{"B", "C", "D", "E", "F"}));
  // The duplicate check ignores case, and a refused entry returns -1. A new entry into a full list
  // drops the oldest first and then lands at index 4.
  EXPECT_EQ(l.Add("c"), -1);  // C is there already
  EXPECT_EQ(Entries(l), (std::vector<std::string>{"B", "C", "D", "E", "F"}));
  EXPECT_EQ(l.Add("G"), 4);
  EXPECT_EQ(Entries(l), (std::vector<std::string>{"C", "D", "E", "F", "G"}));
}

TEST(LimitedStrings, AddObjectFollowsTheSameRules) {
  TTbLimitedStrings l(2);
  EXPECT_EQ(l.AddObject("a", 7), 0);
  // A refused duplicate keeps the first entry's object (7), not the new one.
  EXPECT_EQ(l.AddObject("A", 8), -1);
  EXPECT_EQ(l.Objects(0), 7);
  l.AddObject("b", 9);
  // Adding c to the full list [a, b] drops a, so the objects move with their strings and c keeps
  // 10.
  l.AddObject("c", 10);
  EXPECT_EQ(Entries(l), (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(l.Objects(1), 10);
}

TEST(LimitedStrings, InsertSkipsDuplicatesAndMakesRoom) {
  TTbLimitedStrings l(3);
  l.Add("a");
  l.Add("b");
  // B is refused because b exists regardless of case, and nothing is inserted.
  l.Insert(0, "B");  // b exists
  EXPECT_EQ(Entries(l), (std::vector<std::string>{"a", "b"}));
  l.Insert(0, "z");
  EXPECT_EQ(Entries(l), (std::vector<std::string>{"z", "a", "b"}));
  l.Insert(1, "y");  // full: the oldest (first) goes, then y stands at 1
  EXPECT_EQ(Entries(l), (std::vector<std::string>{"a", "y", "b"}));
  l.InsertObject(3, "x", 5);  // at the end of a full list
  EXPECT_EQ(Entries(l), (std::vector<std::string>{"y", "b", "x"}));
  EXPECT_EQ(l.Objects(2), 5);
  // An index beyond the end throws EListError, and nothing is dropped before that check, so the
  // count stays 3.
  EXPECT_THROW(l.Insert(7, "w"), EListError);
  EXPECT_EQ(l.Count(), 3);
}

// Any bound of zero or below is stored as 0 and means unlimited. MakeRoom then removes nothing,
// and duplicates are still refused regardless of case.
TEST(LimitedStrings, ZeroOrNegativeBoundMeansNoBound) {
  for (int bound : {0, -3}) {
    TTbLimitedStrings l(bound);
    EXPECT_EQ(l.MaxCount(), 0);
    for (int i = 0; i < 50; ++i) l.Add("item" + std::to_string(i));
    EXPECT_EQ(l.Count(), 50);
    l.MakeRoom(10);
    EXPECT_EQ(l.Count(), 50);
    EXPECT_EQ(l.Add("ITEM7"), -1);
  }
}

// MakeRoom(n) deletes the n oldest entries only when the list is at its bound. With bound 4, [a,
// b, c] is left alone. After d it is full, and MakeRoom(2) leaves [c, d].
TEST(LimitedStrings, MakeRoomDeletesTheOldestOnlyWhenFull) {
  TTbLimitedStrings l(4);
  for (const char* s : {"a", "b", "c"}) l.Add(s);
  l.MakeRoom(2);
  EXPECT_EQ(l.Count(), 3);  // not full
  l.Add("d");
  l.MakeRoom(2);
  EXPECT_EQ(Entries(l), (std::vector<std::string>{"c", "d"}));
  l.Add("e");
  l.Add("f");
  // With e and f the list is full again ([c, d, e, f]). MakeRoom(9) empties it and never tries to
  // remove more than the count.
  l.MakeRoom(9);  // at most all of them
  EXPECT_EQ(l.Count(), 0);
}

TEST(LimitedStrings, CopyingIntoTheListKeepsBoundAndUniqueness) {
  TTbLimitedStrings l(3);
  l.Add("old");
  TStringList src{"a", "b", "A", "c", "d", "B"};
  // Assign replaces the contents, so old is gone. From a, b, A, c, d, B the duplicates A and B are
  // skipped, leaving a, b, c, d, and the bound 3 keeps the newest: b, c, d.
  l.Assign(src);
  EXPECT_EQ(Entries(l), (std::vector<std::string>{"b", "c", "d"}));
  // e pushes out the oldest, b. C is a duplicate of c and is refused.
  l.AddStrings(TStringList{"e", "C"});
  EXPECT_EQ(Entries(l), (std::vector<std::string>{"c", "d", "e"}));
  l.Assign(l.List());  // itself
  EXPECT_EQ(Entries(l), (std::vector<std::string>{"c", "d", "e"}));
  TTbLimitedStrings big(0);
  for (const char* s : {"1", "2", "3", "4"}) big.Add(s);
  // The source is unbounded but the target keeps its own bound 3, so of 1 to 4 only 2, 3 and 4
  // remain.
  l.Assign(big);
  EXPECT_EQ(Entries(l), (std::vector<std::string>{"2", "3", "4"}));
}

// ---------------------------------------------------------------------------------------------
// The settings file in a scratch home folder

class ScratchHome : public ::testing::Test {
protected:
  // Each test gets its own folder named after the process id and a counter, so tests in one
  // process never share settings. HOME and USER are redirected, and the default login is read
  // again so it becomes "tester".
  void SetUp() override {
    static std::atomic<int> counter{0};
    Home = fs::temp_directory_path() /
           ("vantory_prefs_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
    fs::remove_all(Home);
    fs::create_directories(Home);
    if (const char* h = std::getenv("HOME")) savedHome_ = h;
    setenv("HOME", Home.c_str(), 1);
    if (const char* u = std::getenv("USER")) savedUser_ = u;
    setenv("USER", "tester", 1);
    ReadDefaultLogin();
  }
  // The real HOME and USER are put back (or unset if they were unset) and the default login
  // re-read. Removal uses an error_code so a failed cleanup does not throw.
  void TearDown() override {
    if (savedHome_) setenv("HOME", savedHome_->c_str(), 1);
    else unsetenv("HOME");
    if (savedUser_) setenv("USER", savedUser_->c_str(), 1);
    else unsetenv("USER");
    ReadDefaultLogin();
    std::error_code ec;
    fs::remove_all(Home, ec);
  }
  // The settings file sits in a fixed subfolder below HOME.
  std::string File() const { return (Home / ".norvale/.vantory/settings.ini").string(); }
  void WriteFile(const std::string& text) {
    fs::create_directories(Home / ".norvale/.vantory");
    // The folder is created first, since the test may write before any preferences object exists.
    WriteFileAtomic(File(), text);
  }
  std::string ReadFile() const { return ReadFileText(File()); }

  fs::path Home;

private:
  std::optional<std::string> savedHome_, savedUser_;
};

using SettingsFileTest = ScratchHome;

TEST_F(SettingsFileTest, NameFollowsHome) {
  EXPECT_EQ(SettingsFile(), File());
  // A trailing slash on HOME must not produce a double slash in the file name.
  setenv("HOME", (Home.string() + "/").c_str(), 1);
  EXPECT_EQ(SettingsFile(), File());
  unsetenv("HOME");
  // With HOME unset the path starts at the root folder.
  EXPECT_EQ(SettingsFile(), "/.norvale/.vantory/settings.ini");
}

// The wizard's start settings are the defaults: confirming quit, listing databases, tables as the
// source, a remote server on the default port with the user's login.
void ExpectDefaultStartSettings(const TTbExportPreferences& p) {
  EXPECT_TRUE(p.ConfirmQuit);
  EXPECT_TRUE(p.ShowDatabases);
  EXPECT_EQ(p.ExportSource, 0);
  EXPECT_FALSE(p.ExportViews);
  EXPECT_TRUE(p.Remote);
  EXPECT_EQ(p.Host, "");
  EXPECT_EQ(p.Port, "5432");
  // The login default comes from USER, which SetUp sets to "tester".
  EXPECT_EQ(p.Login, "tester");
}

TEST_F(SettingsFileTest, WithoutAFileTheWizardStartsWithTheDefaults) {
  // The C locale fixes the separators, so the default number formats are predictable.
  ScopedFormatSettings fsettings(TFormatSettings::FromLocale("C"));
  TTbExportPreferences p;
  EXPECT_TRUE(fs::is_directory(Home / ".norvale/.vantory"));  // created by the constructor
  EXPECT_TRUE(p.IntegerFormat.empty());                        // until LoadPreferences
  // Formats stay empty until LoadPreferences fills them from the file or from the defaults.
  p.LoadPreferences();
  p.LoadConnections(true);
  p.LoadDatabases();
  p.LoadRecentFiles();
  ExpectDefaultStartSettings(p);
  EXPECT_EQ(p.IntegerFormat, "#,###,##0");
  EXPECT_EQ(p.FloatFormat, "#,###,##0.00");
  EXPECT_EQ(p.DateFormat, TVortaFormats::DefaultDateFormat());
  EXPECT_EQ(p.TimeFormat, TVortaFormats::DefaultTimeFormat());
  EXPECT_EQ(p.DateTimeFormat, TVortaFormats::DefaultDateTimeFormat());
  EXPECT_EQ(p.CurrencyFormat, TVortaFormats::DefaultCurrencyFormat());
  EXPECT_EQ(p.BooleanTrue, "true");
  EXPECT_EQ(p.BooleanFalse, "false");
  EXPECT_EQ(p.NullString, "null");
  EXPECT_EQ(Lines(p.DefaultQuery), (std::vector<std::string>{"select *", "from |"}));
  EXPECT_EQ(p.Hosts.Count() + p.Ports.Count() + p.LocalPorts.Count() + p.Databases.Count() + p.RecentFiles.Count(), 0);
  EXPECT_EQ(p.Hosts.MaxCount(), 5);
  EXPECT_EQ(p.Ports.MaxCount(), 5);
  EXPECT_EQ(p.LocalPorts.MaxCount(), 5);
  EXPECT_EQ(p.Databases.MaxCount(), 15);
  EXPECT_EQ(p.RecentFiles.MaxCount(), 5);
  // Loading never creates the file; only the save methods write it.
  EXPECT_FALSE(fs::exists(File()));  // loading writes nothing
}

TEST_F(SettingsFileTest, PreferencesRoundTrip) {
  {
    TTbExportPreferences p;
    p.LoadPreferences();
    p.ConfirmQuit = false;
    p.ShowDatabases = false;
    p.ExportSource = 2;
    p.ExportViews = true;
    p.IntegerFormat = "0";
    p.FloatFormat = "0.000";
    p.DateFormat = "dd/mm/yy";
    p.TimeFormat = "hh:nn:ss";
    p.DateTimeFormat = "yyyy";
    p.CurrencyFormat = "0.00 EUR";
    p.BooleanTrue = "yes";
    p.BooleanFalse = "no";
    p.NullString = "";
    // The text includes an empty line and a "|" inside quotes, both of which must survive the
    // round trip.
    p.DefaultQuery.SetText("select a = b\nfrom t\n\nwhere x = '|'");
    p.SavePreferences();
  }
  TTbExportPreferences q;
  q.LoadPreferences();
  EXPECT_FALSE(q.ConfirmQuit);
  EXPECT_FALSE(q.ShowDatabases);
  EXPECT_EQ(q.ExportSource, 2);
  EXPECT_TRUE(q.ExportViews);
  EXPECT_EQ(q.IntegerFormat, "0");
  EXPECT_EQ(q.FloatFormat, "0.000");
  EXPECT_EQ(q.DateFormat, "dd/mm/yy");
  EXPECT_EQ(q.TimeFormat, "hh:nn:ss");
  EXPECT_EQ(q.DateTimeFormat, "yyyy");
  EXPECT_EQ(q.CurrencyFormat, "0.00 EUR");
  EXPECT_EQ(q.BooleanTrue, "yes");
  EXPECT_EQ(q.BooleanFalse, "no");
  EXPECT_EQ(q.NullString, "");
  EXPECT_EQ(Lines(q.DefaultQuery), (std::vector<std::string>{"select a = b", "from t", "", "where x = '|'"}));
  std::string text = ReadFile();
  // Booleans are written as 0 and 1.
  EXPECT_NE(text.find("[PREFERENCES]\nConfirmQuit=0\nShowDatabases=0\nExportSource=2\nExportViews=1\n"),
            std::string::npos)
      << text;
  // The default query is stored one line per Item_N key, with empty lines kept as empty values.
  EXPECT_NE(text.find("[DefaultQuery]\nItem_0=select a = b\nItem_1=from t\nItem_2=\nItem_3=where x = '|'\n"),
            std::string::npos)
      << text;
}

TEST_F(SettingsFileTest, AShorterDefaultQueryLeavesNoOldLinesBehind) {
  TTbExportPreferences p;
  p.DefaultQuery.SetText("1\n2\n3\n4");
  p.SavePreferences();
  p.DefaultQuery.SetText("only");
  // The second save rewrites the whole section, so Item_1 to Item_3 from the four-line query are
  // gone.
  p.SavePreferences();
  TTbExportPreferences q;
  q.LoadPreferences();
  EXPECT_EQ(Lines(q.DefaultQuery), std::vector<std::string>{"only"});
}

TEST_F(SettingsFileTest, DefaultQueryLinesKeepTheOrderOfTheFile) {
  // Lines are read in the order they appear in the file, not by the number in their key.
  WriteFile("[DefaultQuery]\nItem_1=from x\nItem_0=select y\n");
  TTbExportPreferences p;
  p.LoadPreferences();
  EXPECT_EQ(Lines(p.DefaultQuery), (std::vector<std::string>{"from x", "select y"}));
}

TEST_F(SettingsFileTest, AnEmptyDefaultQuerySectionGivesAnEmptyQuery) {
  WriteFile("[DefaultQuery]\n\n[FORMATS]\nIntegerFormat=0\n");
  TTbExportPreferences p;
  p.LoadPreferences();
  // An empty section gives an empty query, not the default one, and the sections after it are
  // still read.
  EXPECT_TRUE(p.DefaultQuery.Empty());
  EXPECT_EQ(p.IntegerFormat, "0");
}

TEST_F(SettingsFileTest, MissingOrMalformedValuesGiveTheDefaults) {
  WriteFile("[PREFERENCES]\nConfirmQuit=no\nShowDatabases=7\nExportSource=x\nExportViews=\n");
  TTbExportPreferences p;
  p.ConfirmQuit = false;  // the current values are the defaults of this section
  p.ExportSource = 1;
  p.ExportViews = true;
  p.LoadPreferences();
  // "no" is not a number, so the current false stays.
  EXPECT_FALSE(p.ConfirmQuit);
  // 7 counts as true.
  EXPECT_TRUE(p.ShowDatabases);  // any number but 0
  // "x" and an empty value also keep their current values.
  EXPECT_EQ(p.ExportSource, 1);
  EXPECT_TRUE(p.ExportViews);
}

TEST_F(SettingsFileTest, AnExportSourceOutsideItsRangeKeepsTheCurrentValue) {
  // 3, -1 and 256 all lie outside the range the routine accepts, which includes 2, so each keeps
  // the current value.
  for (const char* value : {"3", "-1", "256"}) {
    SCOPED_TRACE(value);
    WriteFile(std::string("[PREFERENCES]\nExportSource=") + value + "\n");
    TTbExportPreferences p;
    p.ExportSource = 2;
    p.LoadPreferences();
    EXPECT_EQ(p.ExportSource, 2);
  }
}

TEST_F(SettingsFileTest, HistoriesKeepTheirBoundAndSkipDuplicates) {
  WriteFile(
      "[HOSTS]\nItem_0=h1\nItem_1=h2\nItem_2=h3\nItem_3=h4\nItem_4=h5\nItem_5=h6\nItem_6=h7\n"
      "[PORTS]\na=5432\nb=6543\nc=5432\n"
      "[LOCALPORTS]\nItem_0=/tmp/sock\n"
      "[DATABASES]\nItem_0=Sales\nItem_1=sales\nItem_2=hr\n"
      "[TEMPLATES]\nItem_0=/home/u/a.cfg\nItem_1=/home/u/b.cfg\n");
  TTbExportPreferences p;
  p.Hosts.Add("stale");
  p.LoadConnections(false);
  p.LoadDatabases();
  p.LoadRecentFiles();
  // Loading replaces the list, so "stale" is gone. Of seven hosts the newest five remain.
  EXPECT_EQ(Entries(p.Hosts), (std::vector<std::string>{"h3", "h4", "h5", "h6", "h7"}));
  // Keys in the PORTS section are ignored and values are taken in file order. The second 5432 is a
  // duplicate and is skipped.
  EXPECT_EQ(Entries(p.Ports), (std::vector<std::string>{"5432", "6543"}));
  EXPECT_EQ(Entries(p.LocalPorts), std::vector<std::string>{"/tmp/sock"});
  // Sales and sales differ only in case, so the first one is kept.
  EXPECT_EQ(Entries(p.Databases), (std::vector<std::string>{"Sales", "hr"}));
  // RecentFiles is filled from the TEMPLATES section.
  EXPECT_EQ(Entries(p.RecentFiles), (std::vector<std::string>{"/home/u/a.cfg", "/home/u/b.cfg"}));
}

TEST_F(SettingsFileTest, TheSameHostInCapitalsLoadsOnce) {
  WriteFile("[HOSTS]\nItem_0=db.example\nItem_1=DB.EXAMPLE\n");
  TTbExportPreferences p;
  p.LoadConnections(false);
  EXPECT_EQ(Entries(p.Hosts), std::vector<std::string>{"db.example"});
}

TEST_F(SettingsFileTest, ConnectionIsReadOnlyWhenAsked) {
  WriteFile("[CONNECTION]\nRemote=0\nHost=db1\nPort=6000\nLogin=alice\n");
  TTbExportPreferences p;
  // Without the flag only the histories are read, and the CONNECTION values stay at their
  // defaults.
  p.LoadConnections(false);
  EXPECT_TRUE(p.Remote);
  EXPECT_EQ(p.Host, "");
  p.LoadConnections(true);
  EXPECT_FALSE(p.Remote);
  EXPECT_EQ(p.Host, "db1");
  EXPECT_EQ(p.Port, "6000");
  EXPECT_EQ(p.Login, "alice");
  // Missing keys take the defaults, not the current values.
  WriteFile("[CONNECTION]\nHost=db2\n");
  p.LoadConnections(true);
  EXPECT_TRUE(p.Remote);
  EXPECT_EQ(p.Host, "db2");
  EXPECT_EQ(p.Port, "5432");
  EXPECT_EQ(p.Login, "tester");
}

// Only the four connection keys are written, in this order, and no password key appears anywhere.
// The file is created with mode 0600.
TEST_F(SettingsFileTest, SaveConnectionsWritesNoPasswordAndAPrivateFile) {
  TTbExportPreferences p;
  p.Hosts.Add("h1");
  p.Hosts.Add("h2");
  p.Ports.Add("5433");
  p.Remote = false;
  p.Host = "h2";
  p.Port = "/var/run/postgresql";
  p.Login = "bob";
  p.SaveConnections();
  TIniFile ini(File());
  TStringList keys;
  ini.ReadSection("CONNECTION", keys);
  EXPECT_EQ(Lines(keys), (std::vector<std::string>{"Remote", "Host", "Port", "Login"}));
  EXPECT_EQ(ini.ReadString("CONNECTION", "Remote", "?"), "0");
  EXPECT_EQ(ini.ReadString("CONNECTION", "Port", "?"), "/var/run/postgresql");
  EXPECT_EQ(ini.ReadString("HOSTS", "Item_1", "?"), "h2");
  EXPECT_EQ(ini.ReadString("PORTS", "Item_0", "?"), "5433");
  std::string text = ReadFile();
  EXPECT_EQ(text.find("assword"), std::string::npos) << text;
  struct stat st {};
  ASSERT_EQ(stat(File().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  TTbExportPreferences q;
  q.LoadConnections(true);
  EXPECT_EQ(Entries(q.Hosts), (std::vector<std::string>{"h1", "h2"}));
  EXPECT_FALSE(q.Remote);
  EXPECT_EQ(q.Login, "bob");
}

TEST_F(SettingsFileTest, HistoriesAreWrittenOldestFirstAndReplaceTheirSection) {
  WriteFile("[HOSTS]\nItem_0=x\nItem_1=y\nItem_2=z\nold=q\n");
  TTbExportPreferences p;
  // With bound 5 the hosts end as B to F, and "c" is refused as a duplicate of C.
  for (const char* s : {"A", "B", "C", "D", "E", "F"}) p.Hosts.Add(s);
  p.Hosts.Add("c");
  p.SaveConnections();
  TIniFile ini(File());
  TStringList values;
  // The save replaces the whole HOSTS section, so the old x, y, z and the foreign key old are
  // gone.
  ini.ReadSectionValues("HOSTS", values);
  EXPECT_EQ(Lines(values),
            (std::vector<std::string>{"Item_0=B", "Item_1=C", "Item_2=D", "Item_3=E", "Item_4=F"}));
}

// Each save writes only its own sections, and a section the program does not know survives.
TEST_F(SettingsFileTest, EachSaveLeavesTheOtherSectionsAsTheyWere) {
  WriteFile("[Foreign]\nkeep=1\n[DATABASES]\nItem_0=d0\n[TEMPLATES]\nItem_0=t0\n");
  TTbExportPreferences p;
  p.LoadDatabases();
  p.LoadRecentFiles();
  p.IntegerFormat = "0";
  p.SavePreferences();
  p.Hosts.Add("h");
  p.SaveConnections();
  p.Databases.Add("d1");
  p.SaveDatabases();
  p.RecentFiles.Add("t1");
  p.SaveRecentFiles();
  TIniFile ini(File());
  EXPECT_EQ(ini.ReadString("Foreign", "keep", ""), "1");
  EXPECT_EQ(ini.ReadString("FORMATS", "IntegerFormat", ""), "0");
  EXPECT_EQ(ini.ReadString("HOSTS", "Item_0", ""), "h");
  EXPECT_EQ(ini.ReadString("DATABASES", "Item_1", ""), "d1");
  EXPECT_EQ(ini.ReadString("TEMPLATES", "Item_1", ""), "t1");
  // A save of the preferences does not touch the histories written by others meanwhile.
  TTbExportPreferences other;
  other.Databases.Add("x");
  other.SaveDatabases();
  // SavePreferences must not write p's stale database list (d0, d1) over the one another object
  // saved since, so only the other object's x remains.
  p.SavePreferences();
  TTbExportPreferences q;
  q.LoadDatabases();
  EXPECT_EQ(Entries(q.Databases), std::vector<std::string>{"x"});
}

// When HOME is a plain file, construction and loading must not throw, and loading sees the
// settings as missing. Only the save methods fail, with EStreamError.
TEST_F(SettingsFileTest, AFolderThatCannotBeCreatedFailsOnlyWhenWriting) {
  // HOME is a plain file: nothing can be created below it.
  fs::path file = Home / "plainfile";
  WriteFileAtomic(file.string(), "x");
  setenv("HOME", file.c_str(), 1);
  std::optional<TTbExportPreferences> p;
  ASSERT_NO_THROW(p.emplace());
  ASSERT_NO_THROW(p->LoadPreferences());  // reads as missing
  EXPECT_EQ(p->IntegerFormat, "#,###,##0");
  EXPECT_THROW(p->SavePreferences(), EStreamError);
  EXPECT_THROW(p->SaveConnections(), EStreamError);
}

TEST_F(SettingsFileTest, AFolderRemovedAfterStartIsCreatedAgainOnSave) {
  TTbExportPreferences p;
  // The settings folder is removed after the constructor created it. The save must create it again
  // rather than fail.
  fs::remove_all(Home / ".norvale");
  p.RecentFiles.Add("/a.cfg");
  p.SaveRecentFiles();
  TTbExportPreferences q;
  q.LoadRecentFiles();
  EXPECT_EQ(Entries(q.RecentFiles), std::vector<std::string>{"/a.cfg"});
}

// ---------------------------------------------------------------------------------------------
// Formats, defaults and assignment

struct FormatSetterCase {
  const char* name;
  // A member-function pointer to the setter, used with the data-member pointer below it so that
  // one test body covers every format.
  void (TTbExportPreferences::*set)(std::string_view);
  // A pointer to the format string the setter writes.
  std::string TTbExportPreferences::*field;
  // The static function that gives that format's default.
  std::string (*def)();
};

class PreferencesFormatSetter : public ScratchHome, public ::testing::WithParamInterface<FormatSetterCase> {};

TEST_P(PreferencesFormatSetter, AnEmptyTextStoresTheDefault) {
  const FormatSetterCase& c = GetParam();
  TTbExportPreferences p;
  (p.*c.set)("custom");
  EXPECT_EQ(p.*c.field, "custom");
  (p.*c.set)("");
  // An empty text does not store emptiness: it stores the format's default, which is never empty.
  EXPECT_EQ(p.*c.field, c.def());
  EXPECT_FALSE((p.*c.field).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PreferencesFormatSetter,
    ::testing::Values(
        FormatSetterCase{"Integer", &TTbExportPreferences::SetIntegerFormat, &TTbExportPreferences::IntegerFormat,
                         &TTbExportPreferences::DefaultIntegerFormat},
        FormatSetterCase{"Float", &TTbExportPreferences::SetFloatFormat, &TTbExportPreferences::FloatFormat,
                         &TTbExportPreferences::DefaultFloatFormat},
        FormatSetterCase{"Date", &TTbExportPreferences::SetDateFormat, &TTbExportPreferences::DateFormat,
                         &TTbExportPreferences::DefaultDateFormat},
        FormatSetterCase{"Time", &TTbExportPreferences::SetTimeFormat, &TTbExportPreferences::TimeFormat,
                         &TTbExportPreferences::DefaultTimeFormat},
        FormatSetterCase{"DateTime", &TTbExportPreferences::SetDateTimeFormat,
                         &TTbExportPreferences::DateTimeFormat, &TTbExportPreferences::DefaultDateTimeFormat},
        FormatSetterCase{"Currency", &TTbExportPreferences::SetCurrencyFormat,
                         &TTbExportPreferences::CurrencyFormat, &TTbExportPreferences::DefaultCurrencyFormat}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsFileTest, ClearingTheIntegerFormatStoresTheDefault) {
  TTbExportPreferences p;
  p.IntegerFormat = "0";
  p.SetIntegerFormat("");
  // The integer default matches the one LoadPreferences uses when the file has no value.
  EXPECT_EQ(p.IntegerFormat, "#,###,##0");
}

TEST_F(SettingsFileTest, SetDefaultsLeavesFormatsAndListsAlone) {
  TTbExportPreferences p;
  p.ConfirmQuit = false;
  p.ShowDatabases = false;
  p.ExportSource = 2;
  p.ExportViews = true;
  p.Remote = false;
  p.Host = "h";
  p.Port = "1";
  p.Login = "x";
  p.IntegerFormat = "0";
  p.Hosts.Add("h");
  // SetDefaults resets only the start settings checked by ExpectDefaultStartSettings. Formats and
  // history lists keep their values.
  p.SetDefaults();
  ExpectDefaultStartSettings(p);
  EXPECT_EQ(p.IntegerFormat, "0");
  EXPECT_EQ(p.Hosts.Count(), 1);
}

TEST_F(SettingsFileTest, AssignCopiesOnlyTheFourListingValues) {
  TTbExportPreferences a, b;
  a.ConfirmQuit = false;
  a.ShowDatabases = false;
  a.ExportSource = 2;
  a.ExportViews = true;
  a.Host = "other";
  a.IntegerFormat = "0";
  a.Hosts.Add("h");
  // Assign copies ConfirmQuit, ShowDatabases, ExportSource and ExportViews only. Host, formats and
  // histories keep the target's own values, and b's format is still empty because nothing was
  // loaded into it.
  b.Assign(a);
  EXPECT_FALSE(b.ConfirmQuit);
  EXPECT_FALSE(b.ShowDatabases);
  EXPECT_EQ(b.ExportSource, 2);
  EXPECT_TRUE(b.ExportViews);
  EXPECT_EQ(b.Host, "");
  EXPECT_EQ(b.IntegerFormat, "");
  EXPECT_EQ(b.Hosts.Count(), 0);
  TFont font;
  // Assigning from an object that is not a preferences object, here a TFont, throws EAssignError.
  EXPECT_THROW(b.Assign(font), EAssignError);
}

}  // namespace
