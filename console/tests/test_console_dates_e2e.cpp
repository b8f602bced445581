// Dates and time stamps over the server's whole range, exported through the Tabrun program: the days
// before Christ by the server's own calendar in every format, random values compared with the
// server's own text of them, a DateStyle that a query sets for itself, and the days before 1900 in Excel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "console_test_util.h"
#include "text.h"

using namespace console_test;

namespace {

// The 29 February of every year before Christ the server counts as a leap year (N BC is the year
// 1 - N, leap by the Gregorian rule: 1 BC, 5 BC, ..., 4713 BC less 101 BC, 201 BC, 301 BC, 501 BC, ...)
// as a date, a time stamp with a fraction and a time stamp with time zone.
const char* const kFixture = R"SQL(
CREATE TABLE bcleap (n integer PRIMARY KEY, d date, ts timestamp, tstz timestamptz);
INSERT INTO bcleap
SELECT n, make_date(-n, 2, 29), make_timestamp(-n, 2, 29, 12, 34, 56.5),
       make_timestamptz(-n, 2, 29, 23, 59, 59.999999, 'UTC')
FROM generate_series(1, 4713) AS n
WHERE (1 - n) % 4 = 0 AND ((1 - n) % 100 <> 0 OR (1 - n) % 400 = 0);
)SQL";

// The display formats of exact values (as the demo's template for CSV), with the milliseconds.
const char* const kExactFormats =
    "[FORMATS]\nInteger=0\nFloat=0.##############################\nDate=yyyy\"-\"mm\"-\"dd\nTime=hh\":\"nn\":\"ss\n"
    "DateTime=yyyy\"-\"mm\"-\"dd hh\":\"nn\":\"ss.zzz\nCurrency=0.##############################\n"
    "BooleanTrue=true\nBooleanFalse=false\nNullString=\n";

class ConsoleDates : public TabrunDatabaseTest {
protected:
  ConsoleDates() : TabrunDatabaseTest("tabrun_dates_", kFixture) {}

  // A job of one query item per text, each into its file, under the template.
  std::string QueryJob(const std::vector<std::string>& sql, const std::vector<std::string>& files,
                       const std::string& templatePath) const {
    std::string queries = "[Queries]\n", sections, fileLines = "[Files]\n", templates = "[Templates]\n";
    for (std::size_t i = 0; i < sql.size(); ++i) {
      const std::string key = "q" + std::to_string(i);
      queries += key + "=" + key + "\n";
      sections += "[SQL_" + key + "]\nitem0=" + sql[i] + "\n";
      fileLines += key + "=" + files[i] + "\n";
      templates += key + "=" + templatePath + "\n";
    }
    return Connection() + queries + sections + fileLines + templates;
  }
};

}  // namespace

TEST_F(ConsoleDates, EveryFormatWritesTheLeapDaysBeforeChrist) {
  const std::string d = dir_.Path();
  const std::vector<std::string> days = Lines(db_->Value(
      "SELECT string_agg(d::text || E'\\n' || ts::text || E'\\n' || tstz::text, E'\\n' ORDER BY n) FROM bcleap"));
  ASSERT_EQ(days.size(), 3u * 1143);
  ASSERT_EQ(days[0], "0001-02-29 BC");
  ASSERT_EQ(days[1], "0001-02-29 12:34:56.5 BC");

  const std::vector<std::string> exts = {"xls", "doc", "rtf", "html", "txt", "xml", "dbf",
                                         "pdf", "csv", "dif", "slk", "tex", "sql"};
  WriteFile(dir_ / "exact.exp", kExactFormats);
  std::string tables = "[Tables]\n", files = "[Files]\n", templates = "[Templates]\n";
  for (const std::string& ext : exts) {
    tables += ext + "=public.bcleap\n";
    files += ext + "=" + d + "/out/bcleap." + ext + "\n";
    templates += ext + "=" + d + "/exact.exp\n";
  }
  WriteFile(dir_ / "job.cfg", Connection() + tables + files + templates);
  RunResult r = RunTabrun(d, {"job.cfg"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  for (const std::string& ext : exts)
    EXPECT_NE(r.out.find("public.bcleap: 1143 records exported to " + d + "/out/bcleap." + ext + "\n"),
              std::string::npos)
        << ext << "\n" << r.out;

  // Where the file holds its texts as they are, every day's text is in it; Excel's cells read by xlrd,
  // DBF's fields by dbfread, PDF's text by pdftotext.
  const auto expectEveryDay = [&days](const std::string& what, const std::string& text) {
    int missing = 0;
    for (const std::string& day : days)
      if (text.find(day) == std::string::npos && ++missing <= 3) ADD_FAILURE() << what << " lacks " << day;
    EXPECT_EQ(missing, 0) << what;
  };
  for (const char* ext : {"csv", "txt", "html", "xml", "sql", "dif", "slk", "rtf", "doc"})
    expectEveryDay(ext, ReadFile(d + "/out/bcleap." + ext));
  // LaTeX's paragraph columns hold break points in runs wider than the column.
  expectEveryDay("tex", StringReplaceAll(ReadFile(d + "/out/bcleap.tex"), "\\discretionary{}{}{}", ""));
  RunResult xls = ReadBack("xls", d + "/out/bcleap.xls");
  EXPECT_EQ(xls.status, 0) << xls.err;
  expectEveryDay("xls", xls.out);
  RunResult dbf = ReadBack("dbf", d + "/out/bcleap.dbf");
  EXPECT_EQ(dbf.status, 0) << dbf.err;
  expectEveryDay("dbf", dbf.out);
  RunResult pdf = RunShell("/", "pdftotext " + ShellQuote(d + "/out/bcleap.pdf") + " -");
  EXPECT_EQ(pdf.status, 0) << pdf.err;
  expectEveryDay("pdf", pdf.out);
}

// Random dates, time stamps and time stamps with time zone over the server's whole range (4713 BC to
// 5874897, to 294276 for time stamps, and the infinities), exported to CSV under exact formats beside
// the server's own text of each value: to_char of the same pattern for the days a day count holds,
// the value's text for the others (before Christ, after the year 9999, infinity), which the program
// keeps as it is. The same seed every run; VANTORY_RANDOM_DATE_SEEDS adds a comma-separated list.
TEST_F(ConsoleDates, RandomDatesAreTheServersOwnText) {
  std::vector<std::string> seeds = {"0.3141"};
  if (const char* more = std::getenv("VANTORY_RANDOM_DATE_SEEDS")) {
    std::stringstream list(more);
    for (std::string s; std::getline(list, s, ',');)
      if (!s.empty()) seeds.push_back(s);
  }
  // Each row draws a kind of value: an edge (the first and last days and instants, the infinities,
  // leap days), a day before Christ, a day of the years 1 to 9999, or a later one.
  db_->Exec(R"SQL(
CREATE FUNCTION random_stamp(lo timestamp, hi timestamp) RETURNS timestamp LANGUAGE sql AS
  $$ SELECT lo + (random() * extract(epoch FROM hi - lo)) * interval '1 second' $$;
CREATE FUNCTION random_day(lo date, hi date) RETURNS date LANGUAGE sql AS
  $$ SELECT lo + floor(random() * (hi - lo + 1))::integer $$;
CREATE FUNCTION random_moment(k integer) RETURNS timestamp LANGUAGE sql AS $$
  SELECT CASE k
    WHEN 0 THEN (ARRAY['4713-11-24 00:00:00 BC', '294276-12-31 23:59:59.999999', '0001-02-29 23:59:59.999999 BC',
                       '0001-01-01 00:00:00', '9999-12-31 23:59:59.999999', '10000-01-01 00:00:00',
                       '1899-12-30 00:00:00', '1900-02-28 12:00:00', '2000-02-29 00:00:00.0005', 'infinity',
                       '-infinity', '0005-02-29 00:00:00.5 BC'])[1 + floor(random() * 12)::integer]::timestamp
    WHEN 1 THEN random_stamp('4713-11-24 00:00:00 BC', '0001-01-01 00:00:00')
    WHEN 2 THEN random_stamp('0001-01-01 00:00:00', '10000-01-01 00:00:00')
    ELSE random_stamp('10000-01-01 00:00:00', '294276-12-31 23:59:59')
  END $$;
CREATE FUNCTION random_date(k integer) RETURNS date LANGUAGE sql AS $$
  SELECT CASE k
    WHEN 0 THEN (ARRAY['4713-11-24 BC', '5874897-12-31', '0001-02-29 BC', '4713-02-29 BC', '0001-01-01',
                       '9999-12-31', '10000-01-01', '2024-02-29', 'infinity', '-infinity'])
                [1 + floor(random() * 10)::integer]::date
    WHEN 1 THEN random_day('4713-11-24 BC', '0001-12-31 BC')
    WHEN 2 THEN random_day('0001-01-01', '9999-12-31')
    ELSE random_day('10000-01-01', '5874897-12-31')
  END $$;
-- The server's text of a value under the formats: the pattern's fields where a day count holds the
-- value (the digits below the millisecond cut, as to_char's MS does), else the value's own text.
CREATE FUNCTION exact_text(v date) RETURNS text LANGUAGE sql AS $$
  SELECT CASE WHEN isfinite(v) AND v >= '0001-01-01' AND v < '10000-01-01' THEN to_char(v, 'YYYY-MM-DD')
              ELSE v::text END $$;
CREATE FUNCTION exact_text(v timestamp) RETURNS text LANGUAGE sql AS $$
  SELECT CASE WHEN isfinite(v) AND v >= '0001-01-01' AND v < '10000-01-01'
              THEN to_char(v, 'YYYY-MM-DD HH24:MI:SS.MS') ELSE v::text END $$;
CREATE FUNCTION exact_text(v timestamptz) RETURNS text LANGUAGE sql STABLE AS $$
  SELECT CASE WHEN isfinite(v) AND v >= '0001-01-01'::timestamptz AND v < '10000-01-01'::timestamptz
              THEN to_char(v, 'YYYY-MM-DD HH24:MI:SS.MS') ELSE v::text END $$;
)SQL");
  const std::string d = dir_.Path();
  WriteFile(dir_ / "exact.exp", std::string(kExactFormats) + "[CSV]\nQuoteStrings=1\nComma=,\nQuote=\"\n");
  for (const std::string& seed : seeds) {
    SCOPED_TRACE("seed " + seed);
    db_->Exec("DROP TABLE IF EXISTS random_dates; SELECT setseed(" + seed +
              ");"
              "CREATE TABLE random_dates AS SELECT i, random_date(floor(random() * 4)::integer) AS d,"
              " random_moment(floor(random() * 4)::integer) AS ts,"
              " random_moment(floor(random() * 4)::integer) AT TIME ZONE 'UTC' AS tz"
              " FROM generate_series(1, 3000) AS i");
    // The values and, beside them, their texts as the server gives them, in the same session (its time
    // zone, one whose offsets before 1941 have seconds, prints both).
    WriteFile(dir_ / "job.cfg",
              QueryJob({"select i, d, ts, tz, exact_text(d) as d_text, exact_text(ts) as ts_text, "
                        "exact_text(tz) as tz_text from random_dates order by i"},
                       {d + "/out/random.csv"}, d + "/exact.exp"));
    RunResult r = RunTabrun(d, {"job.cfg"}, "PGTZ=Asia/Kolkata ");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    RunResult rows = ReadBack("csv", d + "/out/random.csv");
    ASSERT_EQ(rows.status, 0) << rows.err;
    const std::vector<std::string> lines = Lines(rows.out);
    ASSERT_EQ(lines.size(), 3001u);
    // Each row's three values against the three texts: ["i", "d", "ts", "tz", "d_text", "ts_text", "tz_text"].
    WriteFile(d + "/rows.json", rows.out);
    RunResult check = RunShell("/", "/usr/bin/python3 -c " +
                              ShellQuote("import json, sys\n"
                                         "bad = 0\n"
                                         "for line in list(sys.stdin)[1:]:\n"
                                         "    r = json.loads(line)\n"
                                         "    for k in range(1, 4):\n"
                                         "        if r[k] != r[k + 3]:\n"
                                         "            bad += 1\n"
                                         "            if bad <= 10: print(r[0], repr(r[k]), repr(r[k + 3]))\n"
                                         "print(bad, 'differ')\n") +
                              " <" + ShellQuote(d + "/rows.json"));
    EXPECT_EQ(check.status, 0) << check.err;
    EXPECT_EQ(check.out, "0 differ\n");
  }
}

// A query that sets its own DateStyle: its dates are read in the style the server reports, and the
// next item starts with the program's own settings again.
TEST_F(ConsoleDates, AQueryOwnDateStyleIsReadAndUndoneForTheNextItem) {
  const std::string d = dir_.Path();
  WriteFile(dir_ / "exact.exp", std::string(kExactFormats) + "[CSV]\nQuoteStrings=0\nComma=,\nQuote=\"\n");
  struct Case {
    const char* setting;
    const char* locale;
  };
  for (const Case& c : {Case{"SQL, DMY", "C.UTF-8"}, Case{"SQL, MDY", "C.UTF-8"}, Case{"SQL, DMY", "en_US.UTF-8"},
                        Case{"German", "C.UTF-8"}, Case{"Postgres, DMY", "C.UTF-8"}}) {
    SCOPED_TRACE(std::string(c.setting) + " under " + c.locale);
    WriteFile(dir_ / "job.cfg",
              QueryJob({std::string("set datestyle = '") + c.setting +
                            "'; select date '2024-02-01' as d, timestamp '2024-02-03 04:05:06.789' as ts, "
                            "date '0044-03-15 BC' as bc",
                        "select date '2024-02-01' as d, timestamptz '2024-02-03 04:05:06.789+00' as tz, "
                        "current_setting('DateStyle') as style"},
                       {d + "/out/first.csv", d + "/out/second.csv"}, d + "/exact.exp"));
    RunResult r = RunTabrun(d, {"job.cfg"}, std::string("LC_ALL=") + c.locale + " PGTZ=UTC ");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(ReadFile(d + "/out/first.csv"), "d,ts,bc\r\n2024-02-01,2024-02-03 04:05:06.789,0044-03-15 BC\r\n");
    EXPECT_EQ(ReadFile(d + "/out/second.csv"), "d,tz,style\r\n2024-02-01,2024-02-03 04:05:06.789,\"ISO, YMD\"\r\n");
  }
}

// Where the style the statements set prints a value that cannot be read back without doubt (a time
// stamp with time zone names its zone), the item fails naming the setting; the next item is right.
TEST_F(ConsoleDates, ADateStyleThatCannotBeReadFailsTheItemNamingIt) {
  const std::string d = dir_.Path();
  WriteFile(dir_ / "exact.exp", std::string(kExactFormats) + "[CSV]\nQuoteStrings=0\nComma=,\nQuote=\"\n");
  WriteFile(dir_ / "job.cfg",
            QueryJob({"set datestyle = 'SQL, DMY'; select timestamptz '2024-02-03 04:05:06+00' as tz",
                      "select date '2024-02-01' as d"},
                     {d + "/out/first.csv", d + "/out/second.csv"}, d + "/exact.exp"));
  RunResult r = RunTabrun(d, {"job.cfg"}, "PGTZ=UTC ");
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  EXPECT_NE(r.out.find("q0"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("DateStyle to \"SQL, DMY\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("column \"tz\""), std::string::npos) << r.out;
  EXPECT_FALSE(std::filesystem::exists(d + "/out/first.csv"));
  EXPECT_EQ(ReadFile(d + "/out/second.csv"), "d\r\n2024-02-01\r\n");
}

// Excel: a day before 1900-01-01 is a text cell, also after midnight (its serial would be below 1, a
// day the spreadsheet does not have), the session's time zone alone can make one; xlrd reads the cells.
TEST_F(ConsoleDates, ExcelWritesTheDaysBefore1900AsText) {
  const std::string d = dir_.Path();
  WriteFile(dir_ / "excel.exp", "[FORMATS]\nDate=yyyy-mm-dd\nDateTime=yyyy-mm-dd hh:nn\n");
  WriteFile(dir_ / "job.cfg",
            QueryJob({"select timestamp '1899-12-31 12:00' as a, timestamp '1899-12-31 00:00' as b, "
                      "timestamp '1900-01-01 00:00' as c, timestamptz '1900-01-01 00:00+00' as zoned, "
                      "timestamp '1900-01-01 06:00' as e"},
                     {d + "/out/days.xls"}, d + "/excel.exp"));
  RunResult r = RunTabrun(d, {"job.cfg"}, "PGTZ=Etc/GMT+12 ");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  RunResult cells = RunShell(
      "/", "/usr/bin/python3 -c " +
               ShellQuote("import sys, xlrd\n"
                          "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                          "for c in s.row(1): print(xlrd.sheet.ctype_text[c.ctype], c.value)\n") +
               " " + ShellQuote(d + "/out/days.xls"));
  EXPECT_EQ(cells.status, 0) << cells.err;
  EXPECT_EQ(cells.out,
            "text 1899-12-31 12:00\n"
            "text 1899-12-31 00:00\n"
            "xldate 1.0\n"
            "text 1899-12-31 12:00\n"
            "xldate 1.25\n");
}
