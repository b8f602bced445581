// The console's command line, run-level outcomes, export type and output name resolution, and the
// reading of option templates, driven in-process (no server needed).
#include <gtest/gtest.h>

#include <sstream>

#include "ConsoleCommon.h"
#include "ConsoleExport.h"
#include "text/VortaASCII.h"
#include "sql/VortaSQL.h"
#include "xls/VortaXLS.h"
#include "console_test_util.h"
#include "dataset.h"
#include "inifile.h"

using namespace console_test;

// Lets gtest print a TStringList as its items joined by " | " inside braces when an EXPECT_EQ on
// two lists fails, instead of dumping the object's bytes.
void PrintTo(const TStringList& list, std::ostream* os) { *os << "{" << list.Join(" | ") << "}"; }

namespace {

// Holds what ConsoleMain returned and everything the console wrote to its two streams.
struct InProcessRun {
  int status;
  std::string out, err;
};

InProcessRun RunInProcess(std::vector<std::string> args, const std::string& cwd = "/nonexistent-cwd") {
  std::ostringstream out, err;
  TConsole console(std::move(args), cwd, out, err);
  int status = console.ConsoleMain();
  return {status, out.str(), err.str()};
}

// Title line plus two empty lines; every run below except --version and -V opens its output with
// exactly this.
const std::string kBanner = "Norvale Vantory, version 1.5.0.1\n\n\n";

}  // namespace

// ----------------------------------------------------------------------------------------------
// Command line

struct CommandLineCase {
  // argv as the program would get it, with the program's own path first.
  std::vector<std::string> args;
  std::string parameterFile;
  // Defaults to empty, so most cases expect the command-line parsing to write nothing at all.
  std::string lines{};  // what the command line itself writes
};

class ParameterFileName : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(ParameterFileName, FollowsTheArguments) {
  std::ostringstream out, err;
  // Only ParseCommandLine runs, so no file is read; the working folder /home/me/jobs shows only
  // where a relative name is joined to it.
  TConsole console(GetParam().args, "/home/me/jobs", out, err);
  console.ParseCommandLine();
  EXPECT_FALSE(console.HelpRequested);
  EXPECT_EQ(console.ParameterFile, GetParam().parameterFile);
  EXPECT_EQ(out.str(), GetParam().lines);
}

// Traced: with no argument the name is the program path with its extension swapped, so
// /opt/x.y/bin/Tabrun.bin gives /opt/x.y/bin/Tabrun.cfg, and the dot in the folder is left alone.
// A bare jobs.cfg is joined to the working folder. ./jobs.cfg, absolute paths and sub\jobs.cfg are
// kept as written. /H is a file name, not help.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParameterFileName,
    ::testing::Values(CommandLineCase{{"./Tabrun"}, "./Tabrun.cfg"}, CommandLineCase{{"Tabrun"}, "Tabrun.cfg"},
                      CommandLineCase{{"/opt/x.y/bin/Tabrun.bin"}, "/opt/x.y/bin/Tabrun.cfg"},
                      CommandLineCase{{"/opt/x.y/bin/Tabrun"}, "/opt/x.y/bin/Tabrun.cfg"},
                      CommandLineCase{{"./Tabrun", "jobs.cfg"}, "/home/me/jobs/jobs.cfg"},
                      CommandLineCase{{"./Tabrun", "jobs.cfg", "ignored", "-h"}, "/home/me/jobs/jobs.cfg",
                                      "WARNING: arguments after the parameter file are ignored: ignored -h\n"},
                      CommandLineCase{{"./Tabrun", "./jobs.cfg"}, "./jobs.cfg"},
                      CommandLineCase{{"./Tabrun", "/tmp/jobs.cfg"}, "/tmp/jobs.cfg"},
                      CommandLineCase{{"./Tabrun", "sub\\jobs.cfg"}, "sub\\jobs.cfg"},
                      CommandLineCase{{"./Tabrun", "/H"}, "/H"}));

class HelpArgument : public ::testing::TestWithParam<std::string> {};

TEST_P(HelpArgument, PrintsTheUsageAndEndsWithStatusZero) {
  // The help word matches in any letter case, as hElP shows; it prints the banner and usage on
  // standard output, writes nothing to standard error and returns 0.
  InProcessRun r = RunInProcess({"/usr/local/bin/Tabrun", GetParam()});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kBanner +
                       "Syntax: Tabrun [Parameter file]\n"
                       "The default parameter file is Tabrun.cfg\n"
                       "See the manual page Tabrun(1) (man Tabrun) to learn how to work with the parameter files\n");
  EXPECT_EQ(r.err, "");
}

INSTANTIATE_TEST_SUITE_P(Cases, HelpArgument, ::testing::Values("help", "HELP", "hElP", "/h", "?", "--help", "-h"));

TEST(ConsoleRun, VersionPrintsTheTitleLineAlone) {
  // Both spellings print the title line without the two empty lines that kBanner adds.
  for (const char* arg : {"--version", "-V"}) {
    InProcessRun r = RunInProcess({"Tabrun", arg});
    EXPECT_EQ(r.out, "Norvale Vantory, version 1.5.0.1\n") << arg;
    EXPECT_EQ(r.status, 0) << arg;
  }
}

TEST(ConsoleRun, ANameBeginningWithADashIsAUsageError) {
  // Any argument starting with a dash that is not an exact option is rejected, including a lone
  // dash and --version=2. The output is the banner, the ERROR line and the usage, with status 1.
  for (const char* arg : {"--helpp", "-x", "-", "--version=2"}) {
    InProcessRun r = RunInProcess({"Tabrun", arg});
    EXPECT_EQ(r.out, kBanner + "ERROR: Unknown option " + arg + "\n" +
                         "Syntax: Tabrun [Parameter file]\n"
                         "The default parameter file is Tabrun.cfg\n"
                         "See the manual page Tabrun(1) (man Tabrun) to learn how to work with the parameter files\n");
    EXPECT_EQ(r.status, 1) << arg;
  }
}

TEST(ConsoleRun, AnOptionFollowedByAnythingIsAUsageError) {
  // Even a known option becomes an unknown one when anything follows it, and the message names
  // only the option itself, args[0].
  const std::vector<std::vector<std::string>> cases = {{"-h", "dbhost", "job.cfg"}, {"--help", "job.cfg"},
                                                       {"-V", "job.cfg"}, {"--version", "x"}};
  for (const auto& args : cases) {
    std::vector<std::string> argv{"Tabrun"};
    argv.insert(argv.end(), args.begin(), args.end());
    InProcessRun r = RunInProcess(argv);
    EXPECT_EQ(r.out, kBanner + "ERROR: Unknown option " + args[0] + "\n" +
                         "Syntax: Tabrun [Parameter file]\n"
                         "The default parameter file is Tabrun.cfg\n"
                         "See the manual page Tabrun(1) (man Tabrun) to learn how to work with the parameter files\n");
    EXPECT_EQ(r.status, 1) << args[0];
  }
}

// ----------------------------------------------------------------------------------------------
// Runs that end before any item

TEST(ConsoleRun, MissingParameterFileEndsWithStatusOne) {
  // A fresh folder, so every path built from it surely names no file.
  TempDir dir;
  struct {
    std::vector<std::string> args;
    std::string named;
  } cases[] = {{{dir / "Tabrun"}, dir / "Tabrun.cfg"}, {{"Tabrun", dir / "nope.cfg"}, dir / "nope.cfg"},
               {{"Tabrun", "/H"}, "/H"}, {{"Tabrun", "nope.cfg"}, "nope.cfg"}};
  for (const auto& c : cases) {
    InProcessRun r = RunInProcess(c.args);
    // Two ERROR lines always, in this order: the general one, then the one naming the file.
    EXPECT_EQ(r.out, kBanner + "ERROR: No parameter file specified\nERROR: Parameter file " + c.named + " not found\n");
    EXPECT_EQ(r.status, 1);
  }
}

TEST(ConsoleRun, FileWithoutItemsDoesNotConnect) {
  TempDir dir;
  // Port 1 on loopback: a connection attempt would fail with an error line.
  WriteFile(dir / "job.cfg", "[Connection]\nHost=127.0.0.1\nPort=1\nDBName=x\n[Files]\nAll=/tmp/x.csv\n");
  InProcessRun r = RunInProcess({"Tabrun", dir / "job.cfg"});
  // Lists the sections actually present, in file order, and then the sections that can hold items.
  EXPECT_EQ(r.out, kBanner + "ERROR: No table or query specified\nThe parameter file " + dir / "job.cfg" +
                       " has the sections [Connection], [Files]; items are listed in [Tables], [Views] and [Queries]\n");
  EXPECT_EQ(r.status, 1);
}

TEST(ConsoleRun, MisspeltSectionsAreListed) {
  TempDir dir;
  WriteFile(dir / "job.cfg", "[Connection]\nHost=127.0.0.1\nPort=1\n[Tabels]\nt0=public.a\n[Querys]\nq=Q\n");
  InProcessRun r = RunInProcess({"Tabrun", dir / "job.cfg"});
  // Each unknown section gets its own warning before the error, and the error still lists the
  // misspelt sections among those found.
  EXPECT_EQ(r.out, kBanner + "WARNING: " + dir / "job.cfg" + ": section [Tabels] is unknown; it is ignored\n" +
                       "WARNING: " + dir / "job.cfg" + ": section [Querys] is unknown; it is ignored\n" +
                       "ERROR: No table or query specified\nThe parameter file " + dir / "job.cfg" +
                       " has the sections [Connection], [Tabels], [Querys]; items are listed in [Tables], [Views] "
                       "and [Queries]\n");
  EXPECT_EQ(r.status, 1);
}

TEST(ConsoleRun, DirectoryAsParameterFileIsNamed) {
  TempDir dir;
  InProcessRun r = RunInProcess({"Tabrun", dir.Path()});
  EXPECT_EQ(r.out, kBanner + "ERROR: No parameter file specified\nERROR: Parameter file " + dir.Path() + " is a folder\n");
  EXPECT_EQ(r.status, 1);
}

TEST(ConsoleRun, UnreadableParameterFileReportsOnStandardError) {
  TempDir dir;
  // The banner still goes to standard output, but the read failure goes to standard error; it
  // starts with ERROR and names the path.
  std::string path = UnreadableFile(dir);
  InProcessRun r = RunInProcess({"Tabrun", path});
  EXPECT_EQ(r.out, kBanner);
  EXPECT_EQ(r.err.rfind("ERROR: ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find(path), std::string::npos) << r.err;
  EXPECT_EQ(r.status, 1);
}

TEST(ConsoleRun, ConnectionFailureEndsWithStatusOneAndNoPassword) {
  TempDir dir;
  WriteFile(dir / "job.cfg",
            "[Connection]\nHost=127.0.0.1\nPort=1\nLogin=someone\nPassword=Secret-Pw-42\nDBName=x\n"
            "[Tables]\nt0=public.a\n");
  InProcessRun r = RunInProcess({"Tabrun", dir / "job.cfg"});
  std::vector<std::string> lines = Lines(r.out);
  ASSERT_GE(lines.size(), 5u) << r.out;  // the client library's message may take two lines
  EXPECT_EQ(lines[3], "Connecting to 127.0.0.1, port 1...");
  EXPECT_EQ(lines[4].rfind("ERROR: ", 0), 0u) << lines[4];
  // The password from the file must appear on neither stream, even inside the client library's
  // error text.
  EXPECT_EQ(r.out.find("Secret-Pw-42"), std::string::npos);
  EXPECT_EQ(r.err.find("Secret-Pw-42"), std::string::npos);
  EXPECT_EQ(r.status, 1);
}

// ----------------------------------------------------------------------------------------------
// Export type, exporter class and output name

TEST(ExportType, ClassTableCoversTheWrittenFormatsOnly) {
  // XLS maps to TVortaXLS, the four plain text types share TVortaASCII, and SQL maps to TVortaSQL.
  ASSERT_NE(ExporterClassOf(aeXLS), nullptr);
  EXPECT_STREQ(ExporterClassOf(aeXLS)->ClassName, "TVortaXLS");
  for (int type : {aeTXT, aeCSV, aeDIFF, aeSylk}) {
    ASSERT_NE(ExporterClassOf(type), nullptr) << type;
    EXPECT_STREQ(ExporterClassOf(type)->ClassName, "TVortaASCII");
  }
  ASSERT_NE(ExporterClassOf(aeSQL), nullptr);
  EXPECT_STREQ(ExporterClassOf(aeSQL)->ClassName, "TVortaSQL");
  // aeClipboard is cast to int so that the braced list has one element type. Both ends of the
  // range are probed: -1 below it, AllowedExportCount just past it, and 255 well past it; each
  // gives nullptr.
  for (int type : {int(aeClipboard), int(aeNone), -1, AllowedExportCount, 255}) EXPECT_EQ(ExporterClassOf(type), nullptr) << type;
}

TEST(ExportType, ExtensionsOfTheTypes) {
  EXPECT_EQ(ExportExtension(aeXLS), "xls");
  EXPECT_EQ(ExportExtension(aeHTML), "html");
  EXPECT_EQ(ExportExtension(aeSylk), "slk");
  EXPECT_EQ(ExportExtension(aeSQL), "sql");
  // A type that writes no file, and a value outside the types, both give an empty extension.
  EXPECT_EQ(ExportExtension(aeClipboard), "");
  EXPECT_EQ(ExportExtension(-3), "");
}

TEST(ConsoleHelpers, AllEntry) {
  // Only the key spelt exactly "All" counts; "all" and "ALL" are not taken, and an empty list
  // gives an empty result.
  EXPECT_EQ(GetAllEntry({{"all", "a"}, {"ALL", "b"}}), "");
  EXPECT_EQ(GetAllEntry({{"t0", "x"}, {"All", "/out/x.csv"}}), "/out/x.csv");
  EXPECT_EQ(GetAllEntry({}), "");
}

struct ResolveCase {
  const char* title;
  TConsoleEntries files;
  const char* ownFile;        // the item's own "Files" entry
  // The "-" case sets TemplateFile but never writes it, so the template path names no file.
  const char* ownTemplate;    // the item's own template text (nullptr: none; "-": a path to no file)
  const char* allTemplate;    // the "All" template text (nullptr: none)
  // Expected OutputFile after ResolveOutput.
  std::string outputFile;
  int exportType;
};

class ResolveOutputCase : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveOutputCase, GivesNameTypeAndClass) {
  const ResolveCase& c = GetParam();
  TempDir dir;
  std::ostringstream out, err;
  // The console's fields are set directly to the state ResolveOutput expects after an item is
  // read. public.orders.xls stands as the item's default name.
  TConsole console({"Tabrun"}, dir.Path(), out, err);
  console.Files = c.files;
  console.DefaultOutputName = "public.orders.xls";
  console.OutputFile = c.ownFile;
  if (c.ownTemplate) {
    console.TemplateFile = dir / "own.exp";
    if (std::string(c.ownTemplate) != "-") WriteFile(console.TemplateFile, c.ownTemplate);
  }
  if (c.allTemplate) {
    WriteFile(dir / "all.exp", c.allTemplate);
    console.Templates = {{"All", dir / "all.exp"}};
  }
  console.ResolveOutput();
  EXPECT_EQ(console.OutputFile, c.outputFile);
  EXPECT_EQ(console.ItemExportType, c.exportType);
  // ExporterClass must agree with ExporterClassOf for the chosen type, including nullptr for the
  // clipboard.
  EXPECT_EQ(console.ExporterClass, ExporterClassOf(c.exportType));
}

// Traced precedence: the item's own name wins over everything, and its extension sets the type in
// any case (.HTML gives aeHTML). An own template gives both name and type. An own template path to
// no file leaves the default, and the All template is not used then. The All template gives only
// its type: 12 turns the name into public.orders.sql, and its FileName is ignored. A clipboard
// type keeps the .xls name. An All entry /out/all.csv gives /out/public.orders.csv, and /out/ with
// no extension changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResolveOutputCase,
    ::testing::Values(
        ResolveCase{"AllWithFolder", {{"All", "/out/all.csv"}}, "", nullptr, nullptr, "/out/public.orders.csv", aeCSV},
        ResolveCase{"AllWithoutFolder", {{"All", "all.csv"}}, "", nullptr, nullptr, "public.orders.csv", aeCSV},
        ResolveCase{"AllWithoutExtension", {{"All", "/out/"}}, "", nullptr, nullptr, "public.orders.xls", aeXLS},
        ResolveCase{"AllKeyCaseCounts", {{"ALL", "/out/all.csv"}}, "", nullptr, nullptr, "public.orders.xls", aeXLS},
        ResolveCase{"OwnNameWins", {{"All", "/out/all.csv"}}, "mine/report.HTML", nullptr, nullptr,
                    "mine/report.HTML", aeHTML},
        ResolveCase{"OwnNameBeatsTemplate", {}, "x.sql", "[GENERAL]\nExportType=4\nFileName=t.txt\n", nullptr,
                    "x.sql", aeSQL},
        ResolveCase{"OwnTemplateGivesNameAndType", {}, "", "[GENERAL]\nExportType=4\nFileName=t/a.txt\n",
                    "[GENERAL]\nExportType=8\n", "t/a.txt", aeTXT},
        ResolveCase{"OwnTemplateMissing", {}, "", "-", "[GENERAL]\nExportType=8\n", "public.orders.xls", aeXLS},
        ResolveCase{"AllTemplateGivesTypeOnly", {}, "", nullptr, "[GENERAL]\nExportType=12\nFileName=/x/y.txt\n",
                    "public.orders.sql", aeSQL},
        ResolveCase{"AllTemplateClipboard", {}, "", nullptr, "[GENERAL]\nExportType=13\n", "public.orders.xls",
                    aeClipboard},
        ResolveCase{"NothingAtAll", {}, "", nullptr, nullptr, "public.orders.xls", aeXLS}),
    [](const auto& info) { return std::string(info.param.title); });

// ----------------------------------------------------------------------------------------------
// Reading an option template into an exporter

namespace {

std::unique_ptr<TMemDataSet> OrdersDataSet() {
  // Four fields with "name" twice, and one row; Open comes after AppendRow so the row is in the
  // opened set.
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("id", ftInteger);
  ds->AddFieldDef("name", ftString, 20);
  ds->AddFieldDef("amount", ftBCD);
  ds->AddFieldDef("name", ftString, 20);  // a query may return a name twice
  ds->AppendRow({"1", "a", "1.5", "b"});
  ds->Open();
  return ds;
}

std::unique_ptr<TVorta> ReadInto(int type, const std::string& templateText, TDataSet& ds,
                                 const std::string& itemName = "public.orders") {
  // The template text is parsed into an INI object, and an exporter of the type's class is filled
  // from it against the dataset's fields and the item name.
  TIniFile ini;
  ini.LoadFromText(templateText);
  const TExporterClass* cls = ExporterClassOf(type);
  // A type with no class throws, so a wrong type fails the case instead of dereferencing nullptr.
  if (!cls) throw std::runtime_error("no class");
  std::unique_ptr<TVorta> e = cls->Create();
  ReadTemplate(*e, *cls, TTemplateContext{ini, ds, type, itemName});
  return e;
}

}  // namespace

TEST(TemplateReading, GeneralPartMatchesFieldsExactly) {
  auto ds = OrdersDataSet();
  // Field names are matched with exact case throughout. "ID", "missing" and "Amount" drop out of
  // USER_FORMATS, FIELDS and CAPTIONS, while "name" matches two fields and so appears twice.
  auto e = ReadInto(aeCSV,
                    "[GENERAL]\nGoToFirstRecord=0\nExportRecCount=7\nSkipRecCount=2\nAllowCaptions=0\n"
                    "[FORMATS]\nInteger=0\nFloat=0.000\nNullString= <null> \nBooleanTrue=yes\n"
                    "[USER_FORMATS]\namount=#0.0\nID=000\nmissing=0\n"
                    "[FIELDS]\nfield0=amount\nfield1=ID\nfield2=name\nfield3=nothing\n"
                    "[HEADER]\nline0=First\nline1=\nline2=Third\n"
                    "[FOOTER]\nx=End\n"
                    "[CAPTIONS]\nid=Number\nAmount=Wrong case\nname=Customer\n",
                    *ds);
  EXPECT_FALSE(e->GoToFirstRecord);
  EXPECT_EQ(e->ExportRecCount, 7);
  EXPECT_EQ(e->SkipRecCount, 2);
  EXPECT_FALSE(e->AllowCaptions);
  EXPECT_EQ(e->Formats.IntegerFormat(), "0");
  EXPECT_EQ(e->Formats.FloatFormat(), "0.000");
  // The value " <null> " is read trimmed.
  EXPECT_EQ(e->Formats.NullString(), "<null>");
  EXPECT_EQ(e->Formats.BooleanTrue(), "yes");
  // Keys the template leaves out keep their defaults; only those it names change.
  EXPECT_EQ(e->Formats.BooleanFalse(), TVortaFormats::DefaultBooleanFalse());
  EXPECT_EQ(e->Formats.DateFormat(), TVortaFormats::DefaultDateFormat());
  EXPECT_EQ(e->UserFormats, (TStringList{"amount=#0.0"}));
  // "name" is a field twice, so its line comes twice; "ID" differs in case and names no field.
  EXPECT_EQ(e->ExportedFields, (TStringList{"amount", "name", "name"}));
  EXPECT_EQ(e->Header, (TStringList{"First", "", "Third"}));
  EXPECT_EQ(e->Footer, (TStringList{"End"}));
  EXPECT_EQ(e->Captions, (TStringList{"id=Number", "name=Customer", "name=Customer"}));
}

TEST(TemplateReading, EmptyTemplateGivesTheDefaults) {
  auto ds = OrdersDataSet();
  auto e = ReadInto(aeCSV, "", *ds);
  // A freshly built TVortaASCII is the reference for the CSV separator and quote that an empty
  // template leaves untouched.
  TVortaASCII fresh;
  EXPECT_TRUE(e->GoToFirstRecord);
  EXPECT_TRUE(e->AllowCaptions);
  EXPECT_EQ(e->ExportRecCount, 0);
  EXPECT_EQ(e->Formats.IntegerFormat(), TVortaFormats::DefaultIntegerFormat());
  EXPECT_EQ(e->Formats.NullString(), "");
  EXPECT_TRUE(e->ExportedFields.Empty());
  EXPECT_TRUE(e->Header.Empty());
  auto& a = static_cast<TVortaASCII&>(*e);
  EXPECT_EQ(a.ExportType(), etCSV);
  EXPECT_EQ(a.CSVComma, fresh.CSVComma);
  EXPECT_EQ(a.CSVQuote, fresh.CSVQuote);
  EXPECT_TRUE(a.CSVQuoteStrings);
}

TEST(TemplateReading, FieldsNamingNoFieldLeaveTheListEmpty) {
  auto ds = OrdersDataSet();
  auto e = ReadInto(aeTXT, "[FIELDS]\nfield0=ID\nfield1=Amount\n", *ds);
  // ID and Amount differ in case from the fields id and amount, so neither is kept.
  EXPECT_TRUE(e->ExportedFields.Empty());
}

TEST(TemplateReading, TextTypesSetTheirKindAndOptions) {
  auto ds = OrdersDataSet();
  {
    // Comma=#9 is read as character code 9, a tab; Quote=' is taken as the character itself.
    auto e = ReadInto(aeCSV, "[CSV]\nQuoteStrings=0\nComma=#9\nQuote='\n", *ds);
    auto& a = static_cast<TVortaASCII&>(*e);
    EXPECT_EQ(a.ExportType(), etCSV);
    EXPECT_FALSE(a.CSVQuoteStrings);
    EXPECT_EQ(a.CSVComma, '\t');
    EXPECT_EQ(a.CSVQuote, '\'');
  }
  {
    // WIDTH keys are matched by exact case like FIELDS: AMOUNT is dropped and name comes twice.
    // ALIGN is matched the same way.
    auto e = ReadInto(aeTXT,
                      "[TXT]\nAutoCalcColWidth=0\nSpacing=3\n[WIDTH]\nid=4\nAMOUNT=9\nname=12\n[ALIGN]\namount=Right\n",
                      *ds);
    auto& a = static_cast<TVortaASCII&>(*e);
    EXPECT_EQ(a.ExportType(), etTXT);
    EXPECT_FALSE(a.AutoCalcColWidth);
    EXPECT_EQ(a.TXTSpacing, 3);
    EXPECT_EQ(a.ColumnsWidth, (TStringList{"id=4", "name=12", "name=12"}));
    EXPECT_EQ(a.ColumnsAlign, (TStringList{"amount=Right"}));
  }
  {
    // A template of another type does not turn the automatic widths off.
    auto e = ReadInto(aeTXT, "[CSV]\nComma=;\n", *ds);
    EXPECT_TRUE(static_cast<TVortaASCII&>(*e).AutoCalcColWidth);
  }
  // The DIFF and Sylk types build the same class and set only its kind.
  EXPECT_EQ(static_cast<TVortaASCII&>(*ReadInto(aeDIFF, "", *ds)).ExportType(), etDIF);
  EXPECT_EQ(static_cast<TVortaASCII&>(*ReadInto(aeSylk, "", *ds)).ExportType(), etSYLK);
}

TEST(TemplateReading, SqlOptions) {
  auto ds = OrdersDataSet();
  // A template's table name is taken as written; the item's own table is there for a template
  // without one.
  struct Case {
    const char* text;
    std::string table;
    char term;
  } cases[] = {
      {"", "", ';'},
      {"[SQL]\nTableName=\n", "", ';'},
      {"[SQL]\nTableName=  \nStatementTerm=\n", "", '\0'},
      {"[SQL]\nTableName=copy_t\nStatementTerm=;;\n", "copy_t", ';'},
      {"[SQL]\nTableName=\"Odd.Name\"\n", "\"Odd.Name\"", ';'},
      {"[SQL]\nStatementTerm=/\n", "", '/'},
  };
  for (const auto& c : cases) {
    auto e = ReadInto(aeSQL, c.text, *ds);
    auto& s = static_cast<TVortaSQL&>(*e);
    EXPECT_EQ(s.TableName, c.table) << c.text;
    EXPECT_EQ(s.SourceTableName, "public.orders") << c.text;
    EXPECT_EQ(s.StatementTerm, c.term) << c.text;
  }
  // The item name "Query label" is passed in so it shows as SourceTableName. CommitStatement is
  // kept exactly as written, trailing semicolon included.
  auto e = ReadInto(aeSQL,
                    "[GENERAL]\nAllowCaptions=0\n[SQL]\nCreateTable=1\nCommitRecCount=50\nCommitAfterScript=1\n"
                    "CommitStatement=COMMIT;\n",
                    *ds, "Query label");
  auto& s = static_cast<TVortaSQL&>(*e);
  EXPECT_EQ(s.TableName, "");
  EXPECT_EQ(s.SourceTableName, "Query label");
  EXPECT_TRUE(s.CreateTable);
  EXPECT_EQ(s.CommitRecCount, 50);
  EXPECT_TRUE(s.CommitAfterScript);
  EXPECT_EQ(s.CommitStatement, "COMMIT;");
  // Captions are read for the formatted text exporters only.
  EXPECT_TRUE(s.AllowCaptions);
}

TEST(TemplateReading, ExcelOptionsFieldFormatsAndStyles) {
  auto ds = OrdersDataSet();
  // Section names match in any case, as the lower-case caption section shows. XLS_FIELD_ID keeps
  // the name ID as the section spells it, and the two strip styles come 001 then 000 in file
  // order.
  const std::string common =
      "[WIDTH]\nid=8\nAMOUNT=3\n"
      "[XLS]\nPageHeader=Head\nPageFooter=\nSheetTitle=Orders\nStripType=%d\n"
      "[XLS_FIELD_ID]\nAggregate=1\nFontBold=1\n"
      "[xls_option_caption]\nFontItalic=1\n"
      "[XLS_STYLE_001]\nFontSize=14\n"
      "[XLS_OPTION_FOOTER]\nFontSize=12\n"
      "[XLS_STYLE_000]\nFontSize=9\n"
      "[XLS_OTHER]\nFontSize=20\n";
  for (int strip : {0, 1, 2, 7}) {
    std::string text = common;
    // Puts the strip ordinal of this pass in place of the %d placeholder.
    text.replace(text.find("%d"), 2, std::to_string(strip));
    auto e = ReadInto(aeXLS, text, *ds);
    auto& x = static_cast<TVortaXLS&>(*e);
    // As with the text types, AMOUNT does not match the field amount and is dropped.
    EXPECT_EQ(x.ColumnsWidth, (TStringList{"id=8"}));
    EXPECT_EQ(x.Options.PageHeader, "Head");
    EXPECT_EQ(x.Options.PageFooter, "");
    EXPECT_EQ(x.Options.SheetTitle(), "Orders");
    ASSERT_EQ(x.FieldFormats.Count(), 1);
    EXPECT_EQ(x.FieldFormats[0].FieldName, "ID");
    // Aggregate=1 is read as a sum.
    EXPECT_EQ(x.FieldFormats[0].Aggregate, aggSum);
    EXPECT_TRUE(x.FieldFormats[0].Font().HasStyle(xfsBold));
    EXPECT_TRUE(x.Options.CaptionsFormat().Font().HasStyle(xfsItalic));
    EXPECT_EQ(x.Options.FooterFormat().Font().Size, 12);
    // Only strip types 1 and 2 are kept together with their styles; 0 and 7 both end as ssNone
    // with no styles.
    if (strip == 1 || strip == 2) {
      EXPECT_EQ(x.StripType, strip);
      // In file order.
      ASSERT_EQ(x.StripStyles.Count(), 2);
      EXPECT_EQ(x.StripStyles[0].Font().Size, 14);
      EXPECT_EQ(x.StripStyles[1].Font().Size, 9);
    } else {
      // An ordinal outside the strip types counts as missing.
      EXPECT_EQ(x.StripType, ssNone);
      EXPECT_EQ(x.StripStyles.Count(), 0);
    }
  }
}
