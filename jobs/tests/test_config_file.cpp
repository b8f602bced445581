// The configuration file: what the writer puts into the file and the templates folder, how it fails
// safely, how the reader rebuilds the items, and what it does to the preferences.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ConfigFile.h"
#include "exceptions.h"
#include "files.h"
#include "inifile.h"
#include "jobs_test_util.h"
#include "tbCommon.h"
#include "tbServers.h"

using namespace jobs_test;

namespace {

// Records the templates the writer asks for instead of writing them.
struct RecordingSaver {
  // One entry per template the writer asks for, in call order: the item's address and the path it
  // would be written to.
  std::vector<std::pair<const TExportTable*, std::string>> calls;
  TTemplateSaver Saver() {
    // The lambda holds this, so the recorder must outlive every saver it hands out; the fixture
    // keeps it as a member for that.
    return [this](const TExportTable& t, const std::string& path) { calls.push_back({&t, path}); };
  }
};

// Three items of different kinds and a local connection, shared by the writer tests; each test
// gets a fresh set.
class ConfigWriterTest : public ::testing::Test {
protected:
  void SetUp() override {
    table = MakeItem("shop", "public.items", "/out/items.csv");
    // MakeItem takes the database, the table or query name and the output file, as the sections
    // written below show.
    query = MakeItem("books", "Unpaid orders", "/out/unpaid.xls");
    query->IsQuery = true;
    query->SQL.SetText("select *\n\nfrom orders");
    view = MakeItem("shop", "public.v_items", "/out/v.txt");
    // Remote is false, so the host given here is not written: the expected text has Host=localhost
    // instead.
    connection = {false, "ignored.example", "/run/pg", "alice", ""};
  }

  std::vector<TConfigItem> Items() {
    return {{ckTable, table.get()}, {ckQuery, query.get()}, {ckView, view.get()}};
  }

  TempDir dir;
  std::unique_ptr<TExportTable> table, query, view;
  TConfigConnection connection;
  RecordingSaver saver;
};

TEST_F(ConfigWriterTest, WritesTheConnectionTheItemsByKindAndOneTemplatePerItem) {
  const std::string file = dir / "job.cfg";
  TConfigFile::SaveConfiguration(file, connection, Items(), saver.Saver());
  // Templates go into a folder named after the configuration file, under templates beside it.
  const std::string t = dir / "templates/job.cfg/";
  // The sections come in a fixed order. [Tables], [Queries] and [Views] list only their own kind,
  // while [Files], [Databases] and [Templates] list every item. Each SQL line, the blank one too,
  // becomes its own itemN key.
  EXPECT_EQ(ReadFile(file),
            "[Connection]\nHost=localhost\nPort=/run/pg\nLogin=alice\nPassword=\n\n"
            "[Tables]\ntable0=public.items\n\n"
            "[Files]\ntable0=/out/items.csv\nquery0=/out/unpaid.xls\nview0=/out/v.txt\n\n"
            "[Databases]\ntable0=shop\nquery0=books\nview0=shop\n\n"
            "[Templates]\ntable0=" + t + "table0.exp\nquery0=" + t + "query0.exp\nview0=" + t + "view0.exp\n\n"
            "[Queries]\nquery0=Unpaid orders\n\n"
            "[SQL_query0]\nitem0=select *\nitem1=\nitem2=from orders\n\n"
            "[Views]\nview0=public.v_items\n\n");
  // One template per item, asked for in list order, with the same path that [Templates] records.
  ASSERT_EQ(saver.calls.size(), 3u);
  EXPECT_EQ(saver.calls[0], std::make_pair(static_cast<const TExportTable*>(table.get()), t + "table0.exp"));
  EXPECT_EQ(saver.calls[1], std::make_pair(static_cast<const TExportTable*>(query.get()), t + "query0.exp"));
  EXPECT_EQ(saver.calls[2], std::make_pair(static_cast<const TExportTable*>(view.get()), t + "view0.exp"));
  EXPECT_TRUE(DirectoryExists(dir / "templates/job.cfg"));
}

// Each kind keeps its own counter, so mixing kinds gives query0, table0, query1, table1, view0,
// and the keys follow the list rather than the kind.
TEST_F(ConfigWriterTest, CountsEachKindFromZeroInListOrder) {
  auto t2 = MakeItem("shop", "public.more", "/out/more.csv");
  auto q2 = MakeItem("shop", "Second", "/out/q2.csv");
  q2->IsQuery = true;
  std::vector<TConfigItem> items = {{ckQuery, query.get()}, {ckTable, table.get()}, {ckQuery, q2.get()},
                                    {ckTable, t2.get()}, {ckView, view.get()}};
  TConfigFile::SaveConfiguration(dir / "job.cfg", connection, items, saver.Saver());
  TIniFile ini(dir / "job.cfg");
  TStringList keys;
  ini.ReadSection("Files", keys);
  EXPECT_EQ(keys.Text(), "query0\ntable0\nquery1\ntable1\nview0\n");
  EXPECT_EQ(ini.ReadString("Tables", "table1", ""), "public.more");
  EXPECT_EQ(ini.ReadString("Queries", "query1", ""), "Second");
  // A query without SQL text has no SQL section.
  EXPECT_FALSE(ini.SectionExists("SQL_query1"));
}

// A remote connection writes its own host and port.
TEST_F(ConfigWriterTest, AnEmptyListWritesTheConnectionOnly) {
  connection.Remote = true;
  connection.Host = "db.example.org";
  connection.Port = "5433";
  TConfigFile::SaveConfiguration(dir / "job.cfg", connection, {}, saver.Saver());
  EXPECT_EQ(ReadFile(dir / "job.cfg"), "[Connection]\nHost=db.example.org\nPort=5433\nLogin=alice\nPassword=\n\n");
  EXPECT_TRUE(saver.calls.empty());
  // With no items, no templates folder is made.
  EXPECT_FALSE(DirectoryExists(dir / "templates"));
}

TEST_F(ConfigWriterTest, AFileWithAPasswordIsReadableByItsOwnerOnly) {
  // The earlier file is made world-readable first, so the check shows the save tightening its mode
  // rather than inheriting it.
  WriteFile(dir / "job.cfg", "old");
  ::chmod((dir / "job.cfg").c_str(), 0644);
  connection.Password = "s3cret";
  TConfigFile::SaveConfiguration(dir / "job.cfg", connection, Items(), saver.Saver());
  EXPECT_EQ(FileMode(dir / "job.cfg"), 0600u);
  EXPECT_NE(ReadFile(dir / "job.cfg").find("Password=s3cret\n"), std::string::npos);
  // Nothing but the file and the templates folder is left behind.
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"job.cfg", "templates"}));

  connection.Password.clear();
  TConfigFile::SaveConfiguration(dir / "job.cfg", connection, Items(), saver.Saver());
  // Masking with 077 leaves the group and other bits: without a password, both get read access
  // again.
  EXPECT_EQ(FileMode(dir / "job.cfg") & 077, 044u);
}

TEST_F(ConfigWriterTest, ATemplateThatCannotBeWrittenLeavesTheEarlierFile) {
  WriteFile(dir / "job.cfg", "[Connection]\nHost=earlier\n");
  // Only the query, the second of three items, fails; the test expects the earlier content to
  // survive, so the new file may not replace it when any template fails.
  TTemplateSaver failing = [](const TExportTable& t, const std::string&) {
    if (t.IsQuery) throw EFCreateError("Cannot create file \"x\". No space left on device");
  };
  EXPECT_THROW(TConfigFile::SaveConfiguration(dir / "job.cfg", connection, Items(), failing), EFCreateError);
  EXPECT_EQ(ReadFile(dir / "job.cfg"), "[Connection]\nHost=earlier\n");
}

TEST_F(ConfigWriterTest, ATemplatesFolderThatCannotBeMadeFailsTheSave) {
  WriteFile(dir / "job.cfg", "[Connection]\nHost=earlier\n");
  ASSERT_TRUE(ForceDirectories(dir / "templates"));
  // A plain file where the template folder would go makes the folder impossible to create.
  WriteFile(dir / "templates/job.cfg", "a file where the folder should be");
  try {
    TConfigFile::SaveConfiguration(dir / "job.cfg", connection, Items(), saver.Saver());
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Directory '" + dir / "templates/job.cfg" + "' not found and cannot be created");
  }
  EXPECT_EQ(ReadFile(dir / "job.cfg"), "[Connection]\nHost=earlier\n");
  // No template was asked for, so the folder is made before any template is written.
  EXPECT_TRUE(saver.calls.empty());
}

TEST_F(ConfigWriterTest, ARelativeFileNameRecordsAbsoluteTemplatePaths) {
  // With the current folder switched, the file name is relative, yet [Templates] and the saver
  // both get the absolute path.
  ScopedCurrentDir cwd(dir.Path());
  TConfigFile::SaveConfiguration("job.cfg", connection, {{ckTable, table.get()}}, saver.Saver());
  TIniFile ini(dir / "job.cfg");
  EXPECT_EQ(ini.ReadString("Templates", "table0", ""), dir / "templates/job.cfg/table0.exp");
  ASSERT_EQ(saver.calls.size(), 1u);
  EXPECT_EQ(saver.calls[0].second, dir / "templates/job.cfg/table0.exp");
}

TEST_F(ConfigWriterTest, TheRealTemplatesAreWrittenBesideTheFile) {
  table->SetExportType(aeCSV);
  table->Set<&TCSVOptions::CSVComma>(';');
  // No saver argument: the default writer produces real template files, which read back as ini
  // files with a GENERAL and a CSV section.
  TConfigFile::SaveConfiguration(dir / "job.cfg", connection, Items());
  TIniFile templ(dir / "templates/job.cfg/table0.exp");
  EXPECT_EQ(templ.ReadInteger("GENERAL", "ExportType", -1), aeCSV);
  EXPECT_EQ(templ.ReadString("CSV", "Comma", ""), ";");
  EXPECT_TRUE(FileExists(dir / "templates/job.cfg/query0.exp"));
  EXPECT_TRUE(FileExists(dir / "templates/job.cfg/view0.exp"));
}

TEST_F(ConfigWriterTest, TwoConfigurationsInOneFolderKeepTheirOwnTemplates) {
  table->SetExportType(aeCSV);
  table->Set<&TCSVOptions::CSVComma>(';');
  // Two files in one folder would collide on table0.exp if they shared a template folder; each
  // gets templates/ plus its own file name instead.
  TConfigFile::SaveConfiguration(dir / "first.cfg", connection, {{ckTable, table.get()}});
  auto other = MakeItem("shop", "public.other", "/out/other.txt");
  other->SetExportType(aeTXT);
  TConfigFile::SaveConfiguration(dir / "second.cfg", connection, {{ckTable, other.get()}});

  const TConfiguration first = TConfigFile::LoadConfiguration(dir / "first.cfg");
  ASSERT_EQ(first.Items.size(), 1u);
  EXPECT_EQ(first.Items[0].TemplateFileName, dir / "templates/first.cfg/table0.exp");
  // The first item's comma survives the second save, so the second file did not overwrite the
  // first one's template.
  EXPECT_EQ(first.Items[0].Table->Get<&TCSVOptions::CSVComma>(), ';');
  EXPECT_EQ(TIniFile(dir / "templates/first.cfg/table0.exp").ReadInteger("GENERAL", "ExportType", -1), aeCSV);
  EXPECT_EQ(TIniFile(dir / "templates/second.cfg/table0.exp").ReadInteger("GENERAL", "ExportType", -1), aeTXT);
}

TEST_F(ConfigWriterTest, AFileSavedWithTheSharedFolderReadsItsTemplatesWhereItNamesThem) {
  ASSERT_TRUE(ForceDirectories(dir / "templates"));
  WriteFile(dir / "templates/table0.exp", "[GENERAL]\nExportType=8\n[CSV]\nComma=|\n");
  // A file whose [Templates] entry points straight into templates/, with no folder of its own.
  WriteFile(dir / "old.cfg", "[Tables]\ntable0=public.items\n[Databases]\ntable0=shop\n[Files]\ntable0=/out/items.csv\n"
                             "[Templates]\ntable0=" + dir / "templates/table0.exp" + "\n");
  const TConfiguration config = TConfigFile::LoadConfiguration(dir / "old.cfg");
  ASSERT_EQ(config.Items.size(), 1u);
  EXPECT_EQ(config.Items[0].TemplateFileName, dir / "templates/table0.exp");
  // The reader takes the recorded path as it stands.
  EXPECT_EQ(config.Items[0].Table->Get<&TCSVOptions::CSVComma>(), '|');
}

// ----------------------------------------------------------------------------------------------
// Reading

class ConfigReaderTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Replaces DefaultLogin for the test; TearDown puts the saved value back so that other tests
    // see the original.
    savedLogin = DefaultLogin;
    DefaultLogin = "envuser";
  }
  void TearDown() override { DefaultLogin = savedLogin; }

  // Writes the text as job.cfg and reads it with the recording loader, which stores template paths
  // instead of reading them.
  TConfiguration Load(const std::string& text, const TStringList& dirs = {}) {
    WriteFile(dir / "job.cfg", text);
    return TConfigFile::LoadConfiguration(dir / "job.cfg", dirs, loader);
  }

  TempDir dir;
  std::string savedLogin;
  std::vector<std::string> loaded;  // template paths read, in order
  TTemplateLoader loader = [this](TExportTable&, const std::string& path) { loaded.push_back(path); };
};

struct HostCase {
  const char* line;
  bool remote;
  const char* host;
};

class ConfigHostTest : public ConfigReaderTest, public ::testing::WithParamInterface<HostCase> {};

TEST_P(ConfigHostTest, LocalhostInAnyCaseIsTheLocalConnection) {
  TConfiguration c = Load(std::string("[Connection]\n") + GetParam().line + "\n");
  EXPECT_EQ(c.Connection.Remote, GetParam().remote);
  EXPECT_EQ(c.Connection.Host, GetParam().host);
}

INSTANTIATE_TEST_SUITE_P(Hosts, ConfigHostTest,
                         ::testing::Values(HostCase{"Host=localhost", false, ""}, HostCase{"Host=LOCALHOST", false, ""},
                                           HostCase{"host = LocalHost", false, ""}, HostCase{"", false, ""},
                                           HostCase{"Host=db.example.org", true, "db.example.org"},
                                           HostCase{"Host=127.0.0.1", true, "127.0.0.1"}));

TEST_F(ConfigReaderTest, AMissingFileGivesTheDefaultConnectionAndNoItems) {
  TConfiguration c = TConfigFile::LoadConfiguration(dir / "nothere.cfg");
  EXPECT_FALSE(c.Connection.Remote);
  // Without a file: port 5432, and the login falls back to DefaultLogin.
  EXPECT_EQ(c.Connection.Port, "5432");
  EXPECT_EQ(c.Connection.Login, "envuser");
  EXPECT_EQ(c.Connection.Password, "");
  EXPECT_TRUE(c.Items.empty());
  EXPECT_FALSE(c.HasTableEntries);
  EXPECT_FALSE(c.HasQueryEntries);
}

TEST_F(ConfigReaderTest, ReadsTablesThenViewsThenQueriesWithTheirDatabases) {
  // The sections appear with queries first, yet the items come back as tables, then views, then
  // queries.
  TConfiguration c = Load(
      "[Connection]\nPort=/run/pg\nLogin=bob\nPassword= pw \nDBName=fallback\n"
      "[Queries]\nq7=Report\nq8=No database\n"
      "[Views]\nv=public.v\n"
      "[Tables]\nt1=public.a\nAll=1\nt2=public.b\n"
      "[Databases]\nt1=shop\nq7=books\nq8=  \n"
      "[SQL_q7]\nitem0=select 1\n");
  EXPECT_EQ(c.Connection.Port, "/run/pg");
  EXPECT_EQ(c.Connection.Login, "bob");
  // Spaces around the password are trimmed.
  EXPECT_EQ(c.Connection.Password, "pw");
  ASSERT_EQ(c.Items.size(), 5u);
  // Captions are database.name. t1 has its own database, the others fall back to DBName, and the
  // entry All=1 is a table named 1. q8, whose database is blank, is missing, so five items remain.
  const std::vector<std::pair<int, std::string>> expected = {{ckTable, "shop.public.a"},
                                                             {ckTable, "fallback.1"},
                                                             {ckTable, "fallback.public.b"},
                                                             {ckView, "fallback.public.v"},
                                                             {ckQuery, "books.Report"}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(c.Items[i].Kind, expected[i].first);
    EXPECT_EQ(c.Items[i].Caption(), expected[i].second);
    EXPECT_EQ(c.Items[i].Table->IsQuery, expected[i].first == ckQuery);
    // Each item's SQL table-name option is set from its table name.
    EXPECT_EQ(c.Items[i].Table->Get<&TSQLOptions::TableName>(), c.Items[i].Table->TableName);
  }
  EXPECT_EQ(c.Items[4].Table->SQL.Text(), "select 1\n");
  // The last entry read had a blank database: it was left out, and it is the current database.
  EXPECT_EQ(c.CurrentDatabase, "");
  EXPECT_TRUE(c.HasTableEntries);
  EXPECT_TRUE(c.HasQueryEntries);
}

// The writer lists every item in [Files] in export-list order, whatever its kind: the items come back
// in that order; an item without a [Files] entry follows, in the order of the sections.
TEST_F(ConfigReaderTest, ItemsComeInTheOrderOfTheirFileEntries) {
  // QUERY0 matches query0 because keys compare in any case; table2 has no [Files] entry and comes
  // last.
  TConfiguration c = Load(
      "[Tables]\ntable0=public.a\ntable1=public.b\ntable2=public.c\n"
      "[Views]\nview0=public.v\n"
      "[Queries]\nquery0=Q\n"
      "[Files]\nQUERY0=/x/q.csv\nview0=/x/v.csv\ntable1=/x/b.csv\ntable0=/x/a.csv\n"
      "[Connection]\nDBName=db\n");
  std::vector<std::string> captions;
  for (const auto& item : c.Items) captions.push_back(item.Caption());
  EXPECT_EQ(captions, (std::vector<std::string>{"db.Q", "db.public.v", "db.public.b", "db.public.a", "db.public.c"}));
}

TEST_F(ConfigReaderTest, SQLLinesComeInTheOrderOfTheirEntriesWhateverTheirKeys) {
  // The section name differs in case and the keys are out of order, one not even named itemN; only
  // the order of the entries counts, and "  b" reads back as "b".
  TConfiguration c = Load(
      "[Queries]\nquery0=Q\n[Databases]\nquery0=db\n"
      "[sql_QUERY0]\nitem5=select a,\nitem1=\nzz=  b\nitem0=from t\n");
  ASSERT_EQ(c.Items.size(), 1u);
  EXPECT_EQ(c.Items[0].Table->SQL.Count(), 4);
  EXPECT_EQ(c.Items[0].Table->SQL.Text(), "select a,\n\nb\nfrom t\n");
}

TEST_F(ConfigReaderTest, AQueryWithoutASQLSectionHasAnEmptyText) {
  // SQL_query1 belongs to no query and is ignored, so query0 has no lines.
  TConfiguration c = Load("[Queries]\nquery0=Q\n[Databases]\nquery0=db\n[SQL_query1]\nitem0=select 2\n");
  ASSERT_EQ(c.Items.size(), 1u);
  EXPECT_EQ(c.Items[0].Table->SQL.Count(), 0);
}

TEST_F(ConfigReaderTest, TheTemplateIsReadFirstThenTheFileDecidesNameAndType) {
  // The "template" makes every item an HTML item writing to /tpl/out.html.
  loader = [this](TExportTable& t, const std::string& path) {
    loaded.push_back(path);
    t.FileName = "/tpl/out.html";
    t.SetExportType(aeHTML);
  };
  // Entry c has a blank template and d has no file entry.
  TConfiguration c = Load(
      "[Tables]\na=public.a\nb=public.b\nc=public.c\nd=public.d\n"
      "[Databases]\na=db\nb=db\nc=db\nd=db\n"
      "[Templates]\na=/t/a.exp\nb=/t/b.exp\nc=   \nd=/t/d.exp\n"
      "[Files]\na=/x/Report.HTML\nb=/x/plain\nc=/x/c.sql\n");
  ASSERT_EQ(c.Items.size(), 4u);
  // The loader runs only for non-blank template entries, in item order; the spaces of c count as
  // blank.
  EXPECT_EQ(loaded, (std::vector<std::string>{"/t/a.exp", "/t/b.exp", "/t/d.exp"}));
  EXPECT_EQ(c.Items[0].Table->ExportType(), aeHTML);
  // The file entry overrides the template's name, and its extension, in any case, overrides the
  // template's type.
  EXPECT_EQ(c.Items[0].Table->FileName, "/x/Report.HTML");
  // No extension: an Excel item, and the type's change gives the name its extension.
  EXPECT_EQ(c.Items[1].Table->ExportType(), aeXLS);
  EXPECT_EQ(c.Items[1].Table->FileName, "/x/plain.xls");
  EXPECT_EQ(c.Items[2].Table->ExportType(), aeSQL);
  // A .sql name gives an SQL item.
  EXPECT_EQ(c.Items[2].Table->FileName, "/x/c.sql");
  // Without a file entry the template's file and type stay.
  EXPECT_EQ(c.Items[3].Table->ExportType(), aeHTML);
  EXPECT_EQ(c.Items[3].Table->FileName, "/tpl/out.html");
}

TEST_F(ConfigReaderTest, AnItemWithoutAFileWritesBesideItsDatabasesFolder) {
  TStringList dirs;
  dirs.Add("shop=/exports/shop");
  // Each entry of dirs maps a database name to a folder, written as name=folder.
  TConfiguration c = Load(
      "[Tables]\na=public.a\nb=we/ird\n[Queries]\nq=Totals\n"
      "[Databases]\na=shop\nb=other\nq=shop\n",
      dirs);
  ASSERT_EQ(c.Items.size(), 3u);
  // Without a file entry, the item writes name.xls into its database's folder.
  EXPECT_EQ(c.Items[0].Table->FileName, "/exports/shop/public.a.xls");
  // The database "other" has no folder, so the program's folder is used, and the slash in we/ird
  // becomes an underscore.
  EXPECT_EQ(c.Items[1].Table->FileName, ExtractFilePath(ProgramPath()) + "we_ird.xls");
  EXPECT_EQ(c.Items[2].Table->FileName, "/exports/shop/Totals.xls");
  // Every item without a file entry is an Excel one.
  for (const auto& item : c.Items) EXPECT_EQ(item.Table->ExportType(), aeXLS);
}

struct ExtensionCase {
  const char* name;
  TAllowedExport type;
};

class ExportTypeFromFileNameTest : public ::testing::TestWithParam<ExtensionCase> {};

TEST_P(ExportTypeFromFileNameTest, FollowsTheExtension) {
  EXPECT_EQ(TConfigFile::ExportTypeFromFileName(GetParam().name), GetParam().type);
}

// Extensions match in any case. One that begins with htm, like htmx, is HTML, but xhtml and sqlx
// fall back to Excel, as do names with no extension and names whose only dot is in a folder name.
// In a.b.pdf only the last extension counts.
INSTANTIATE_TEST_SUITE_P(
    Names, ExportTypeFromFileNameTest,
    ::testing::Values(ExtensionCase{"a.xls", aeXLS}, ExtensionCase{"a.DOC", aeWord}, ExtensionCase{"a.rtf", aeRTF},
                      ExtensionCase{"a.htm", aeHTML}, ExtensionCase{"a.HTML", aeHTML}, ExtensionCase{"a.xhtml", aeXLS},
                      ExtensionCase{"a.htmx", aeHTML}, ExtensionCase{"a.txt", aeTXT}, ExtensionCase{"a.xml", aeXML},
                      ExtensionCase{"a.dbf", aeDBF}, ExtensionCase{"a.pdf", aePDF}, ExtensionCase{"a.Csv", aeCSV},
                      ExtensionCase{"a.dif", aeDIFF}, ExtensionCase{"a.slk", aeSylk}, ExtensionCase{"a.tex", aeLaTeX},
                      ExtensionCase{"a.sql", aeSQL}, ExtensionCase{"a.sqlx", aeXLS}, ExtensionCase{"a", aeXLS},
                      ExtensionCase{"dir.csv/a", aeXLS}, ExtensionCase{"", aeXLS}, ExtensionCase{"a.b.pdf", aePDF}));

// The console's rule: the last three characters of the name.
TEST(ExportTypeFromNameEnd, FollowsTheLastThreeCharacters) {
  // Only the last three characters count, in any case. report.HTML and list.xhtml end in tml and
  // are HTML, data.xlsx ends in lsx and falls back to Excel, /x/sql is SQL without a dot, and ml
  // is too short to match.
  const std::pair<const char*, int> cases[] = {
      {"report.HTML", aeHTML}, {"list.xhtml", aeHTML}, {"page.htm", aeHTML}, {"data.xlsx", aeXLS},
      {"dump.pdf.bak", aeXLS}, {"a.xls", aeXLS},       {"b.doc", aeWord},    {"c.RTF", aeRTF},
      {"d.txt", aeTXT},        {"e.xml", aeXML},       {"f.dbf", aeDBF},     {"g.pdf", aePDF},
      {"h.Csv", aeCSV},        {"i.dif", aeDIFF},      {"j.slk", aeSylk},    {"k.tex", aeLaTeX},
      {"l.sql", aeSQL},        {"noext", aeXLS},       {"/x/sql", aeSQL},    {"tml", aeHTML},
      {"ml", aeXLS},           {"", aeXLS},            {"dir.csv/", aeXLS}};
  for (const auto& [name, type] : cases) EXPECT_EQ(TConfigFile::ExportTypeFromNameEnd(name), type) << name;
}

TEST_F(ConfigReaderTest, ASavedJobReadsBackWithItsTemplates) {
  // Real templates this time: the default saver and loader run, so the export options round-trip
  // through the template files.
  auto table = MakeItem("shop", "public.items", dir / "out/items.csv");
  table->SetExportType(aeCSV);
  table->FileName = dir / "out/items.csv";
  table->Set<&TCSVOptions::CSVComma>(';');
  auto query = MakeItem("books", "Unpaid", dir / "out/unpaid.sql");
  query->IsQuery = true;
  query->SQL.SetText("select id,\n  total\nfrom orders");
  query->SetExportType(aeSQL);
  query->FileName = dir / "out/unpaid.sql";
  query->SetSQLTableName("unpaid_copy");
  auto view = MakeItem("shop", "public.v", dir / "out/v.xls");
  // A remote connection with a password, so every connection field is checked on the way back.
  TConfigConnection conn{true, "db.example.org", "5433", "carol", "pw"};
  TConfigFile::SaveConfiguration(dir / "job.cfg", conn,
                                 {{ckTable, table.get()}, {ckQuery, query.get()}, {ckView, view.get()}});

  TConfiguration c = TConfigFile::LoadConfiguration(dir / "job.cfg");
  EXPECT_TRUE(c.Connection.Remote);
  EXPECT_EQ(c.Connection.Host, "db.example.org");
  EXPECT_EQ(c.Connection.Port, "5433");
  EXPECT_EQ(c.Connection.Login, "carol");
  EXPECT_EQ(c.Connection.Password, "pw");
  ASSERT_EQ(c.Items.size(), 3u);
  // The items come back in the order they were saved in, whatever their kinds.
  EXPECT_EQ(c.Items[0].Caption(), "shop.public.items");
  EXPECT_EQ(c.Items[0].Table->ExportType(), aeCSV);
  EXPECT_EQ(c.Items[0].Table->Get<&TCSVOptions::CSVComma>(), ';');
  EXPECT_EQ(c.Items[0].Table->FileName, dir / "out/items.csv");
  EXPECT_EQ(c.Items[1].Kind, ckQuery);
  EXPECT_EQ(c.Items[1].Table->SQL.Text(), "select id,\n  total\nfrom orders\n");  // indents are kept
  EXPECT_EQ(c.Items[1].Table->ExportType(), aeSQL);
  EXPECT_EQ(c.Items[1].Table->Get<&TSQLOptions::TableName>(), "unpaid_copy");
  EXPECT_EQ(c.Items[2].Kind, ckView);
  EXPECT_EQ(c.Items[2].Table->ExportType(), aeXLS);
  // The database of the last entry read (the query's: tables and views are read first).
  EXPECT_EQ(c.CurrentDatabase, "books");
}

// ----------------------------------------------------------------------------------------------
// Preferences

TEST_F(ConfigReaderTest, ThePreferencesTakeTheConnectionTheSourceAndTheRecentFile) {
  // HOME points into the scratch folder, so the settings file that ApplyToPreferences writes lands
  // there.
  ScopedEnv home("HOME", dir.Path());
  TTbExportPreferences prefs;
  prefs.ExportSource = 1;
  prefs.Host = "kept.example";
  const std::string file = dir / "job.cfg";
  TConfiguration c = Load("[Connection]\nHost=LOCALHOST\nPort=/run/pg\nLogin=bob\n[Tables]\nt=x\n");
  TConfigFile::ApplyToPreferences(c, file, prefs);
  EXPECT_FALSE(prefs.Remote);
  // A local connection leaves the preferences' host as it was.
  EXPECT_EQ(prefs.Host, "kept.example");
  EXPECT_EQ(prefs.Port, "/run/pg");
  EXPECT_EQ(prefs.Login, "bob");
  // A job that holds a table turns source 1 into 2.
  EXPECT_EQ(prefs.ExportSource, 2);
  EXPECT_TRUE(FileExists(SettingsFile()));
  // Applying the same file again keeps a single entry in the recent files.
  TConfigFile::ApplyToPreferences(c, file, prefs);
  EXPECT_EQ(prefs.RecentFiles.Count(), 1);
  EXPECT_EQ(prefs.RecentFiles[0], file);

  TTbExportPreferences tablesOnly;
  tablesOnly.ExportSource = 0;
  TConfiguration q = Load("[Connection]\nHost=db.example.org\n[Queries]\nq=Q\n");
  TConfigFile::ApplyToPreferences(q, file, tablesOnly);
  EXPECT_TRUE(tablesOnly.Remote);
  EXPECT_EQ(tablesOnly.Host, "db.example.org");
  // A job with queries and no tables turns source 0 into 2 as well.
  EXPECT_EQ(tablesOnly.ExportSource, 2);
  // Queries only stay queries only when the job holds no tables.
  TTbExportPreferences queriesOnly;
  queriesOnly.ExportSource = 1;
  TConfigFile::ApplyToPreferences(q, file, queriesOnly);
  EXPECT_EQ(queriesOnly.ExportSource, 1);
}

}  // namespace
