#!/usr/bin/python3
"""Byte harness: every file format under many option templates and locales, by sha256.

Usage: byte_harness.py record DIR TABRUN    runs every case with TABRUN, writes DIR/manifest.sha256
       byte_harness.py compare DIR TABRUN   runs every case again, lists every file that differs from
                                            DIR/manifest.sha256; exit status 1 on any difference
       byte_harness.py list                 prints the cases (no server needed)

bench/byte-harness starts a throwaway server and runs this; run directly, it needs the test server's
settings in the environment (VANTORY_PG_HOST, VANTORY_PG_PORT, VANTORY_PG_USER; scripts/pg-test-server).

A case is one Tabrun run: one item (a table or a query of the fixture database, bench/byte_harness_fixture.sql)
with one option template, into one format, under one locale (LC_ALL). Every file the run writes is hashed;
so is its exit status and its output lines (less the banner and the connection line, which name the version
and the port). The manifest holds one "sha256  locale/format/template/file" line per file and a
"<hash>  locale/format/template/(run)" line per run.

What is held fixed so that the bytes depend on the binary alone: the database (built from the fixture, with
TimeZone Asia/Kolkata, whose offsets before 1941 have seconds), the environment of each run (TZ=UTC, PGTZ,
no PG* settings but the server's, synchronized scans off), the locales (compiled with localedef from the
system's locale sources into a folder of their own, so that the same sources give the same settings), the
fonts (FONTCONFIG_FILE names a file that includes bench/byte-harness-fonts.conf, which lists only the font
files of the packages in PACKAGES and none of the system's or the user's settings, and keeps its cache in
the run's folder), and the folder the run writes into (relative names, one folder per case). A DBF table's
header holds the day it was written (bytes 1-3); it is hashed with those bytes zeroed when they hold the day of
the run, and as written otherwise.

Environment: BYTE_HARNESS_JOBS (runs at a time, default 3), BYTE_HARNESS_CASES (a regular expression: only
the cases whose "locale/format/template" matches are run, and compare checks only those), BYTE_HARNESS_KEEP
(a folder: every case's files are kept there; by default only the differing cases' files are kept, by
compare, in a folder it names), BYTE_HARNESS_DB (the fixture database, default byte_harness, dropped and
made anew).
"""
import concurrent.futures
import datetime
import hashlib
import os
import platform
import re
import shutil
import subprocess
import sys
import tempfile
import time
from xml.sax.saxutils import escape

HERE = os.path.dirname(os.path.abspath(__file__))
DB = os.environ.get("BYTE_HARNESS_DB", "byte_harness")
JOBS = int(os.environ.get("BYTE_HARNESS_JOBS", "3"))
TIMEZONE = "Asia/Kolkata"
MANIFEST = "manifest.sha256"
# The only fonts the runs see (FONTCONFIG_FILE): those of the packages in PACKAGES, not the machine's others.
FONTS = os.path.join(HERE, "byte-harness-fonts.conf")
PACKAGES = ["fonts-dejavu-core", "fonts-wqy-microhei", "fonts-symbola", "libfontconfig1", "locales", "tzdata"]

# The locales every value-format template runs under; layout templates run under the first two.
LOCALES = ["C.UTF-8", "de_DE.UTF-8", "en_US.UTF-8", "fr_FR.UTF-8", "ja_JP.UTF-8"]
LAYOUT_LOCALES = LOCALES[:2]

# name, extension (the last three characters choose the format), export type
FORMATS = [
    ("xls", "xls", 0), ("word", "doc", 1), ("rtf", "rtf", 2), ("html", "html", 3), ("txt", "txt", 4),
    ("xml", "xml", 5), ("dbf", "dbf", 6), ("pdf", "pdf", 7), ("csv", "csv", 8), ("dif", "dif", 9),
    ("sylk", "slk", 10), ("latex", "tex", 11), ("sql", "sql", 12),
]

# The queries, by the way the data set reads them: through a cursor ("query"; "query-fails" stops with the
# server's error after 1,731 rows: a date beyond the last one), row by row ("query-writes": a query that
# writes cannot be a read-only cursor) and as one whole result ("query-script": two statements).
QUERIES = {
    "query": [
        "select id, num * 2 as num_twice, f8 / 3 as third, i8::numeric / 7 as sevenths,",
        "case when d < date '5000000-01-01' then d + 1 else d end as next_day,",
        "ts::date as day_of_ts, t + interval '90 minutes' as later, txt || '!' as shout, null::text as nothing,",
        "cash, flag, count(*) over () as total",
        "from public.kinds where id % 3 <> 1 order by id desc",
    ],
    "query-fails": ["select id, d + 1 as next_day, txt from public.kinds where id % 3 <> 1 order by id desc"],
    "query-writes": [
        "with w as (insert into public.scratch values (1) returning n)",
        "select k.* from public.kinds k where (select count(*) from w) = 1 order by k.id",
    ],
    "query-script": ["set local work_mem = '8MB';", "select * from public.kinds order by id desc"],
}

# ------------------------------------------------------------------------------------------------
# Templates: a template is a list of (section, [(key, value), ...]); sections repeat freely.

FORMAT_SETS = {
    # The engine's defaults (and the locale's short forms).
    "fmt-default": [],
    # Exact values, ISO dates with quoted separators.
    "fmt-exact": [("FORMATS", [("Integer", "0"), ("Float", "0.##############################"),
                               ("Date", 'yyyy"-"mm"-"dd'), ("Time", 'hh":"nn":"ss'),
                               ("DateTime", 'yyyy"-"mm"-"dd hh":"nn":"ss'),
                               ("Currency", "0.##############################"), ("BooleanTrue", "true"),
                               ("BooleanFalse", "false"), ("NullString", "")])],
    # US forms: patterns that are not fixed-width, a 12-hour clock, three number sections.
    "fmt-us": [("FORMATS", [("Integer", "#,##0"), ("Float", '#,##0.00;(#,##0.00);"zero"'), ("Date", "m/d/yyyy"),
                            ("Time", "h:nn am/pm"), ("DateTime", "m/d/yyyy h:nn:ss AM/PM"),
                            ("Currency", "$#,##0.00"), ("BooleanTrue", "Yes"), ("BooleanFalse", "No"),
                            ("NullString", "NULL")])],
    # Names of days and months, milliseconds, exponents, zero-padded integers.
    "fmt-long": [("FORMATS", [("Integer", "000000"), ("Float", "0.000E+00"), ("Date", "dddd d mmmm yyyy"),
                              ("Time", "hh:nn:ss.zzz"), ("DateTime", "ddd, d mmm yyyy hh:nn:ss.z"),
                              ("Currency", "#,##0.000"), ("NullString", "(null)")])],
    # Two-digit years, unpadded fields, a/p and the locale's am/pm words.
    "fmt-twodigit": [("FORMATS", [("Integer", "#"), ("Float", "0.0##"), ("Date", "dd.mm.yy"),
                                  ("Time", "h:n:s ampm"), ("DateTime", "d/m/yy h:n:s a/p"),
                                  ("Currency", "0.0"), ("NullString", "-")])],
    # The locale's own forms.
    "fmt-locale": [("FORMATS", [("Integer", ""), ("Float", ""), ("Date", "dddddd"), ("Time", "tt"),
                                ("DateTime", "c"), ("Currency", "")])],
    "fmt-localeshort": [("FORMATS", [("Date", "ddddd"), ("Time", "t"), ("DateTime", "ddddd t"),
                                     ("Float", "#,##0.##")])],
    # Fixed-width ISO patterns (the template the digits are copied into).
    "fmt-iso": [("FORMATS", [("Integer", "0"), ("Float", "0.00"), ("Date", "yyyy-mm-dd"), ("Time", "hh:nn"),
                             ("DateTime", "yyyy-mm-dd hh:nn"), ("Currency", "0.00")])],
    "fmt-isofull": [("FORMATS", [("Date", "dd.mm.yyyy"), ("Time", "hh:nn:ss"),
                                 ("DateTime", "yyyy-mm-dd hh:nn:ss.zzz"), ("Float", "#,###,##0.00")])],
    # Quoted literal text in both kinds of quotes, non-ASCII literals.
    "fmt-literal": [("FORMATS", [("Integer", '"#"0'), ("Float", '#,##0.0000 "units"'),
                                 ("Date", "'Day 'd' of 'mmmm, yyyy"),
                                 ("Time", 'hh"h"nn"m"ss"s"'), ("DateTime", 'yyyy"年"m"月"d"日" hh"時"nn"分"'),
                                 ("Currency", '0.00 "€"'), ("BooleanTrue", "✓"), ("BooleanFalse", "✗"),
                                 ("NullString", "∅")])],
    # Percent, sections with text, compact dates.
    "fmt-percent": [("FORMATS", [("Integer", '#,##0;-#,##0;"-"'), ("Float", "0.00%"), ("Date", "yyyymmdd"),
                                 ("Time", "hhnnss"), ("DateTime", "yyyymmddhhnnss"),
                                 ("Currency", "#,##0.00;[#,##0.00]")])],
    # Hours with AM/PM alone, minutes written "mm" after an hour, optional digits only.
    "fmt-ampm": [("FORMATS", [("Integer", "0.00"), ("Float", "#.##"), ("Date", "mmm-dd-yyyy"), ("Time", "hh AM/PM"),
                              ("DateTime", "mmmm d, yyyy h:mm am/pm"), ("Currency", "#")])],
    # Fractions of a second and separators of the locale.
    "fmt-fraction": [("FORMATS", [("Float", "0.##########"), ("Date", "d/m/yyyy"), ("Time", "hh:nn:ss.z"),
                                  ("DateTime", "yyyy/mm/dd hh:nn:ss.zzz"), ("Integer", "#,##0.0")])],
    # Day names as am/pm markers, lone letters, a long grouped pattern.
    "fmt-names": [("FORMATS", [("Date", "aaaa d. mmmm yyyy"), ("Time", "h:nn aaa"),
                               ("DateTime", "ddd dd mmm yy hh:nn"), ("Float", "#,##0.000000000000"),
                               ("Integer", "#,#"), ("Currency", "0.00E-00")])],
}

USER_FORMATS = [("FORMATS", FORMAT_SETS["fmt-us"][0][1]),
                ("USER_FORMATS", [("num", "0.000E+00"), ("d", "dddd d mmmm yyyy"), ("ts", "yy-m-d h:n:s.zzz"),
                                  ("i8", "#,##0;(#,##0)"), ("f4", "0.0"), ("t", "h:nn:ss a/p"),
                                  ("cash", "0.00 'EUR'"), ("tstz", "c"), ("NoSuchField", "0")])]

FIELDS = [("FIELDS", [("field0", "txt"), ("field1", "id"), ("field2", "d"), ("field3", "num"), ("field4", "nosuch"),
                      ("field5", "flag"), ("field6", "txt"), ("field7", "memo"), ("field8", "ts"), ("field9", "f8")])]
CAPTIONS = [("CAPTIONS", [("id", "No."), ("txt", 'Text, "quoted" <b>&</b>'), ("d", "Datum äöü"), ("num", "Zahl {%}"),
                          ("flag", "Flag\\n"), ("memo", "Заметка 日本"), ("ts", "When"), ("NoSuch", "x")])]
HEADER_FOOTER = [("HEADER", [("line0", "Byte harness: every kind of value"), ("line1", ""),
                             ("line2", 'Header with "quotes", <tags>, {braces}, %, $, Zoë, 日本語')]),
                 ("FOOTER", [("line0", "End of the table"), ("line1", "Footer ; , | \\ last line")])]
WIDTH = [("WIDTH", [("id", "4"), ("txt", "12"), ("d", "10"), ("num", "8"), ("flag", "1"), ("memo", "30"),
                    ("ts", "0"), ("f8", "25")])]
ALIGN = [("ALIGN", [("id", "Left"), ("txt", "Right"), ("d", "Center"), ("num", "left"), ("flag", "C"),
                    ("memo", "R"), ("ts", "x")])]


def general(**keys):
    return [("GENERAL", list(keys.items()))]


def common_templates():
    """(name, source, locales, sections) for every format."""
    t = []
    for name, sections in FORMAT_SETS.items():
        t.append((name, "kinds", LOCALES, sections))
    t += [
        ("user-formats", "kinds", LOCALES, USER_FORMATS),
        ("rec-window", "kinds", LAYOUT_LOCALES, general(SkipRecCount="5", ExportRecCount="100")),
        ("rec-one", "kinds", LAYOUT_LOCALES, general(ExportRecCount="1")),
        ("rec-tail", "kinds", LAYOUT_LOCALES, general(SkipRecCount="2590") + FORMAT_SETS["fmt-exact"]),
        ("rec-beyond", "kinds", LAYOUT_LOCALES, general(SkipRecCount="5000")),
        ("rec-block", "kinds", LAYOUT_LOCALES, general(SkipRecCount="1990", ExportRecCount="20")),
        ("nocaptions", "kinds", LAYOUT_LOCALES, general(AllowCaptions="0", GoToFirstRecord="0", ExportRecCount="300")),
        ("fields", "kinds", LOCALES, FIELDS + CAPTIONS + HEADER_FOOTER + WIDTH + ALIGN + FORMAT_SETS["fmt-us"]),
        ("captions", "kinds", LAYOUT_LOCALES, general(ExportRecCount="200") + CAPTIONS + HEADER_FOOTER),
        ("longs", "longs", LAYOUT_LOCALES, []),
        ("longs-fields", "longs", LAYOUT_LOCALES,
         [("FIELDS", [("field0", "body"), ("field1", "id"), ("field2", "label")])] + HEADER_FOOTER),
        ("names", "names", LAYOUT_LOCALES, []),
        ("names-fields", "names", LAYOUT_LOCALES,
         [("FIELDS", [("field0", "quote\"d"), ("field1", "Field With Spaces"), ("field2", "ÜmlautName"),
                      ("field3", "a-b.c/d"), ("field4", "select"), ("field5", "12345")]),
          ("CAPTIONS", [("Field With Spaces", "Spaces"), ("ÜmlautName", "Ümlaut")])] + FORMAT_SETS["fmt-long"]),
        ("query", "query", LOCALES, []),
        ("query-fails", "query-fails", LOCALES[:1], []),
        ("query-writes", "query-writes", LAYOUT_LOCALES, []),
        ("query-writes-window", "query-writes", LOCALES[:1], general(SkipRecCount="1995", ExportRecCount="10")),
        ("query-script", "query-script", LAYOUT_LOCALES, []),
        ("empty", "empty", LOCALES[:1], []),
        ("bc-leap-days", "bcleap", LOCALES[:1], FORMAT_SETS["fmt-exact"]),
        ("query-us", "query", LAYOUT_LOCALES, FORMAT_SETS["fmt-us"] + HEADER_FOOTER),
    ]
    return t


def csv_templates():
    def csv(**keys):
        return [("CSV", list(keys.items()))]
    return [
        ("csv-semicolon", "kinds", LOCALES, csv(Comma=";", Quote="'", QuoteStrings="1") + FORMAT_SETS["fmt-exact"]),
        ("csv-tab", "kinds", LAYOUT_LOCALES, csv(Comma="#9", Quote='"', QuoteStrings="0")),
        ("csv-pipe", "kinds", LAYOUT_LOCALES, csv(Comma="|", Quote="#0", QuoteStrings="1")),
        ("csv-noquote", "kinds", LAYOUT_LOCALES, csv(Comma=",", QuoteStrings="0") + FORMAT_SETS["fmt-us"]),
        ("csv-longs-noquote", "longs", LAYOUT_LOCALES, csv(Comma=",", Quote='"', QuoteStrings="0")),
        ("csv-odd", "names", LAYOUT_LOCALES, csv(Comma="a", Quote="#233", QuoteStrings="1")),
    ]


def txt_templates():
    def txt(**keys):
        return [("TXT", list(keys.items()))]
    rows = general(ExportRecCount="400")
    return [
        ("txt-auto", "kinds", LOCALES, txt(AutoCalcColWidth="1", Spacing="2") + FORMAT_SETS["fmt-long"]),
        ("txt-auto0", "kinds", LAYOUT_LOCALES, txt(AutoCalcColWidth="1", Spacing="0") + rows + ALIGN),
        ("txt-fixed", "kinds", LAYOUT_LOCALES, txt(AutoCalcColWidth="0", Spacing="1") + WIDTH + ALIGN + rows),
        ("txt-wide", "kinds", LAYOUT_LOCALES, txt(AutoCalcColWidth="1", Spacing="7") + FIELDS + CAPTIONS + WIDTH),
        ("txt-longs", "longs", LAYOUT_LOCALES, txt(AutoCalcColWidth="1", Spacing="3") + ALIGN
         + [("ALIGN", [("body", "Right"), ("label", "Center")])]),
        ("txt-longs-fixed", "longs", LAYOUT_LOCALES, txt(AutoCalcColWidth="0") + [("WIDTH", [("body", "40")])]),
    ]


def html_templates():
    def html(**keys):
        return [("HTML", list(keys.items()))]
    colors = html(BackgroundColor="clYellow", LinkColor="$00FF0000", VLinkColor="clPurple", ALinkColor="255",
                  FontName="Verdana", FontColor="clNavy", CellPadding="0", CellSpacing="3", BorderWidth="2",
                  OddRowBackgroundColor="clSilver", EvenRowBackgroundColor="$00E0FFE0", HeadFontColor="clWhite",
                  DataFontColor="clBlack", HeadBackgroundColor="clMaroon")
    return [
        ("html-title", "kinds", LOCALES, html(Title='Byte <harness> & "title" Zoë') + FORMAT_SETS["fmt-exact"]),
        ("html-pages", "kinds", LAYOUT_LOCALES,
         html(FileRecCount="500", GenerateIndex="1", NavigationOnTop="1", NavigationOnBottom="1",
              IndexLinkTemplate="Page ", IndexLinkTitle="Index", FirstLinkTitle="« First", PriorLinkTitle="‹ Prior",
              NextLinkTitle="Next ›", LastLinkTitle="Last »", Title="Pages")),
        ("html-pages-noindex", "kinds", LAYOUT_LOCALES,
         html(FileRecCount="1000", GenerateIndex="0", NavigationOnTop="0", NavigationOnBottom="1")),
        ("html-pages-small", "names", LAYOUT_LOCALES,
         html(FileRecCount="7", GenerateIndex="1", NavigationOnTop="1", NavigationOnBottom="0",
              IndexLinkTemplate="Teil <n> & ", Title="Seiten")),
        ("html-css-external", "kinds", LAYOUT_LOCALES,
         html(CSS="1", CSSFile="style.css", OverwriteCSSFile="1", Title="External") + colors + general(
             ExportRecCount="300")),
        ("html-css-internal", "kinds", LAYOUT_LOCALES,
         html(CSS="0", BodyAdvanced="onload=\"x()\"", TableAdvanced="summary=\"s\"", BackgroundFile="bg.png",
              TableBackground="tb.png") + colors + general(ExportRecCount="300") + ALIGN),
        ("html-pages-css", "longs", LAYOUT_LOCALES,
         html(FileRecCount="3", GenerateIndex="1", CSS="1", CSSFile="pages.css") + colors),
        ("html-pages-exact", "names", LOCALES[:1], html(FileRecCount="100", GenerateIndex="1")),
        ("html-pages-writes", "query-writes", LOCALES[:1], html(FileRecCount="1000", GenerateIndex="1")),
        ("html-header", "kinds", LAYOUT_LOCALES, HEADER_FOOTER + CAPTIONS + FIELDS + general(ExportRecCount="50")),
    ]


def xls_section(name, **keys):
    return [(name, list(keys.items()))]


def xls_templates():
    def xls(**keys):
        return [("XLS", list(keys.items()))]
    styles = (xls_section("XLS_STYLE_000", FontName="Courier New", FontSize="9", FontColor="clBlue",
                          FillPattern="1", FillBackground="clYellow", BorderTop="1", BorderBottom="2")
              + xls_section("XLS_STYLE_001", FontName="Arial", FontBold="1", FontItalic="1", HorAlignment="2",
                            FillPattern="3", FillBackground="clAqua", FillForeground="clRed")
              + xls_section("XLS_STYLE_002", FontUnderline="1", FontStrikeOut="1", VertAlignment="1",
                            BorderLeft="5", BorderLeftColor="clGreen", BorderRight="7"))
    fields = (xls_section("XLS_FIELD_NUM", Aggregate="1", FontBold="1", HorAlignment="3")
              + xls_section("XLS_FIELD_I4", Aggregate="2")
              + xls_section("XLS_FIELD_F8", Aggregate="3", FontColor="clRed")
              + xls_section("XLS_FIELD_D", Aggregate="4", FillPattern="2", FillBackground="clLime")
              + xls_section("XLS_FIELD_CASH", Aggregate="1")
              + xls_section("XLS_FIELD_NOSUCH", Aggregate="1")
              + xls_section("XLS_OPTION_AGGREGATE", FontBold="1", FontColor="clMaroon", BorderTop="6")
              + xls_section("XLS_OPTION_CAPTION", FontName="Arial", FontSize="12", FontColor="clWhite", FontBold="1",
                            FillPattern="1", FillBackground="clNavy")
              + xls_section("XLS_OPTION_HEADER", FontSize="16", FontItalic="1")
              + xls_section("XLS_OPTION_FOOTER", FontSize="7", HorAlignment="3"))
    return [
        ("xls-page", "kinds", LOCALES, xls(PageHeader="&LLeft &CCentre &RPage &P of &N", PageFooter="Footer Zoë",
                                           SheetTitle="Kinds äöü") + FORMAT_SETS["fmt-exact"]),
        ("xls-strip-rows", "kinds", LAYOUT_LOCALES, xls(StripType="2") + styles + general(ExportRecCount="500")),
        ("xls-strip-cols", "kinds", LAYOUT_LOCALES, xls(StripType="1") + styles + general(ExportRecCount="500")),
        ("xls-strip-none", "kinds", LAYOUT_LOCALES, xls(StripType="0") + styles + general(ExportRecCount="50")),
        ("xls-aggregates", "kinds", LAYOUT_LOCALES, fields + HEADER_FOOTER + WIDTH),
        ("xls-aggregates-us", "kinds", LAYOUT_LOCALES, fields + FORMAT_SETS["fmt-us"] + general(SkipRecCount="40")),
        ("xls-title", "names", LAYOUT_LOCALES,
         xls(SheetTitle="A title longer than thirty-one characters: [x]*?/\\", PageHeader="", PageFooter="&D &T")),
        ("xls-longs", "longs", LAYOUT_LOCALES, xls(SheetTitle="Longs") + fields),
        ("xls-many-rows", "many", LOCALES[:1], xls(SheetTitle="Many")),
    ]


def rtf_templates():
    def font(section, **keys):
        return [(section, list(keys.items()))]
    return [
        ("rtf-fonts", "kinds", LOCALES,
         font("RTF_DefaultFont", FontName="Times New Roman", FontSize="8", FontColor="clNavy", FontItalic="1")
         + font("RTF_HeaderFont", FontName="Courier New", FontSize="14", FontBold="1", FontUnderline="1",
                FontColor="clRed") + HEADER_FOOTER + general(ExportRecCount="400")),
        ("rtf-landscape", "kinds", LAYOUT_LOCALES,
         [("RTF", [("PageOrientation", "1")])] + WIDTH + ALIGN + general(ExportRecCount="200")),
        ("rtf-charset", "kinds", LAYOUT_LOCALES,
         font("RTF_DefaultFont", FontName="Arial", FontCharset="204", FontStrikeOut="1", FontSize="11")
         + FIELDS + CAPTIONS),
        ("rtf-longs", "longs", LAYOUT_LOCALES, [("RTF", [("PageOrientation", "0")])] + WIDTH),
    ]


def pdf_templates():
    def font(section, name, enc, size, color):
        return [(section, [("FontName", str(name)), ("FontEncoding", str(enc)), ("FontSize", str(size)),
                           ("FontColor", color)])]

    def fonts(a, b, c, d, enc, sizes=(12, 10, 8, 8)):
        return (font("PDF_OPTION_HEADER", a, enc, sizes[0], "clNavy") + font("PDF_OPTION_CAPTION", b, enc, sizes[1],
                                                                             "clBlack")
                + font("PDF_OPTION_DATA", c, enc, sizes[2], "$00333333") + font("PDF_OPTION_FOOTER", d, enc, sizes[3],
                                                                                "clGreen"))

    def pdf(**keys):
        return [("PDF", list(keys.items()))]
    page = general(ExportRecCount="300")
    return [
        ("pdf-helvetica", "kinds", LOCALES, fonts(1, 0, 2, 3, 0) + HEADER_FOOTER + page + FORMAT_SETS["fmt-iso"]),
        ("pdf-courier", "kinds", LAYOUT_LOCALES, fonts(5, 4, 6, 7, 1) + HEADER_FOOTER + page),
        ("pdf-times", "kinds", LAYOUT_LOCALES, fonts(9, 8, 10, 11, 2) + HEADER_FOOTER + page),
        ("pdf-symbol", "kinds", LAYOUT_LOCALES, fonts(12, 13, 12, 13, 3) + HEADER_FOOTER + general(
            ExportRecCount="40")),
        ("pdf-small-page", "kinds", LAYOUT_LOCALES,
         pdf(PageWidth="300", PageHeight="200", PageMarginLeft="10", PageMarginRight="10", PageMarginTop="15",
             PageMarginBottom="15", ColSpacing="0.5", RowSpacing="0", GridLineWidth="0") + FIELDS + CAPTIONS
         + HEADER_FOOTER + general(ExportRecCount="500")),
        ("pdf-landscape", "kinds", LAYOUT_LOCALES,
         pdf(PageWidth="842", PageHeight="595", ColSpacing="3.0", RowSpacing="0.8", GridLineWidth="2",
             PageFormat="3", PageOrientation="1") + fonts(0, 1, 0, 2, 1, (14, 9, 6, 6)) + page),
        ("pdf-wide-margins", "names", LAYOUT_LOCALES,
         pdf(PageWidth="612", PageHeight="792", PageMarginLeft="100", PageMarginRight="100", PageMarginTop="144",
             PageMarginBottom="144", GridLineWidth="5", ColSpacing="10", RowSpacing="4") + HEADER_FOOTER),
        ("pdf-longs", "longs", LAYOUT_LOCALES, fonts(0, 4, 8, 0, 1)),
        ("pdf-right", "kinds", LAYOUT_LOCALES, FIELDS + ALIGN + WIDTH + general(ExportRecCount="150")
         + FORMAT_SETS["fmt-us"]),
    ]


def sql_templates():
    def sql(**keys):
        return [("SQL", list(keys.items()))]
    return [
        ("sql-create", "kinds", LOCALES, sql(TableName="copy_of_kinds", CreateTable="1", CommitRecCount="0",
                                             CommitAfterScript="1", CommitStatement="COMMIT;", StatementTerm=";")
         + FORMAT_SETS["fmt-exact"]),
        ("sql-commits", "kinds", LAYOUT_LOCALES, sql(TableName="Kinds Copy", CreateTable="0", CommitRecCount="100",
                                                     CommitAfterScript="0", CommitStatement="commit work",
                                                     StatementTerm="")),
        ("sql-term", "names", LAYOUT_LOCALES, sql(TableName="select", CreateTable="1", CommitRecCount="7",
                                                  CommitAfterScript="1", CommitStatement="GO", StatementTerm="/;")),
        ("sql-bool", "kinds", LAYOUT_LOCALES,
         sql(CreateTable="1") + [("FORMATS", [("BooleanTrue", "'t'"), ("BooleanFalse", "'f'"), ("NullString", "NULL")])]
         + general(ExportRecCount="300")),
        ("sql-longs", "longs", LAYOUT_LOCALES, sql(TableName="longs_copy", CreateTable="1")),
    ]


def xml_templates():
    def xml(**keys):
        return [("XML", list(keys.items()))]
    return [
        ("xml-standalone", "kinds", LOCALES, xml(Standalone="1", Encoding="UTF-8") + FORMAT_SETS["fmt-exact"]),
        ("xml-latin1", "kinds", LAYOUT_LOCALES, xml(Standalone="0", Encoding="ISO-8859-1")
         + general(ExportRecCount="300")),
        ("xml-noencoding", "names", LAYOUT_LOCALES, xml(Standalone="1", Encoding="")),
        ("xml-win1251", "longs", LAYOUT_LOCALES, xml(Standalone="0", Encoding="windows-1251")),
    ]


SPECIFIC = {"csv": csv_templates, "txt": txt_templates, "html": html_templates, "xls": xls_templates,
            "rtf": rtf_templates, "word": rtf_templates, "pdf": pdf_templates, "sql": sql_templates,
            "xml": xml_templates}


def cases():
    """Every case: (id, format name, extension, export type, template name, source, locale, sections)."""
    result = []
    for fmt, ext, etype in FORMATS:
        templates = common_templates() + (SPECIFIC[fmt]() if fmt in SPECIFIC else [])
        for name, source, locales, sections in templates:
            for loc in locales:
                sections_all = general(ExportType=str(etype)) + sections
                result.append(("%s/%s/%s" % (loc, fmt, name), fmt, ext, etype, name, source, loc, sections_all))
    wanted = os.environ.get("BYTE_HARNESS_CASES")
    if wanted:
        result = [c for c in result if re.search(wanted, c[0])]
    return result


def template_text(sections):
    # Sections of the same name are merged in order: an INI file holds each section once.
    merged = {}
    for section, keys in sections:
        merged.setdefault(section, []).extend(keys)
    out = []
    for section, keys in merged.items():
        out.append("[%s]" % section)
        out += ["%s=%s" % (k, v) for k, v in keys]
        out.append("")
    return "\n".join(out)


# ------------------------------------------------------------------------------------------------
# Server, locales, runs

def server():
    return {"host": os.environ["VANTORY_PG_HOST"], "port": os.environ["VANTORY_PG_PORT"],
            "user": os.environ["VANTORY_PG_USER"]}


def psql(srv, db, *args, **kw):
    cmd = ["psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", "-h", srv["host"], "-p", srv["port"], "-U", srv["user"],
           "-d", db, *args]
    kw.setdefault("env", dict(os.environ))
    kw["env"]["PGOPTIONS"] = "-c client_min_messages=warning"
    return subprocess.run(cmd, check=True, **kw)


def build_database(srv):
    psql(srv, "postgres", "-c", "DROP DATABASE IF EXISTS %s" % DB)
    psql(srv, "postgres", "-c", "CREATE DATABASE %s TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C'"
         % DB)
    psql(srv, "postgres", "-c", "ALTER DATABASE %s SET timezone = '%s'" % (DB, TIMEZONE))
    psql(srv, DB, "-f", os.path.join(HERE, "byte_harness_fixture.sql"), env=dict(os.environ, PGTZ=TIMEZONE))
    psql(srv, DB, "-c", "VACUUM ANALYZE")


def build_locales(folder):
    """Compiles the locales other than C.UTF-8 into folder (LOCPATH), JOBS at a time; exits when one cannot
    be built."""
    def build(loc):
        lang, charset = loc.split(".")
        r = subprocess.run(["localedef", "-i", lang, "-f", charset, os.path.join(folder, loc)],
                           capture_output=True, text=True)
        # localedef ends with status 1 on mere warnings; the locale is there all the same.
        return loc, r.stderr, os.path.isfile(os.path.join(folder, loc, "LC_TIME"))
    with concurrent.futures.ThreadPoolExecutor(max_workers=JOBS) as pool:
        for loc, err, ok in pool.map(build, [l for l in LOCALES if not l.startswith("C.")]):
            if not ok:
                sys.exit("byte-harness: cannot build the locale %s (the Debian package \"locales\" holds its "
                         "sources):\n%s" % (loc, err))


def write_font_config(folder):
    """The fontconfig file of the runs: the harness's own font list (FONTS), with its cache in folder."""
    os.makedirs(folder)
    path = os.path.join(folder, "fonts.conf")
    with open(path, "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">\n<fontconfig>\n'
                '  <include ignore_missing="no">%s</include>\n  <cachedir>%s</cachedir>\n</fontconfig>\n'
                % (escape(FONTS), escape(os.path.join(folder, "cache"))))
    return path


def run_env(work, locpath, loc, fonts):
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": work, "TMPDIR": work, "LC_ALL": loc,
           "TZ": "UTC", "PGTZ": TIMEZONE, "PGCONNECT_TIMEOUT": "30", "FONTCONFIG_FILE": fonts,
           "PGOPTIONS": "-c synchronize_seqscans=off -c client_min_messages=warning"}
    if not loc.startswith("C."):
        env["LOCPATH"] = locpath
    return env


def job_text(srv, source, ext):
    lines = ["[Connection]", "Host=%s" % srv["host"], "Port=%s" % srv["port"], "Login=%s" % srv["user"],
             "DBName=%s" % DB, ""]
    if source in QUERIES:
        lines += ["[Queries]", "item0=%s" % source, "", "[SQL_item0]"]
        lines += ["item%d=%s" % (i, l) for i, l in enumerate(QUERIES[source])]
    else:
        lines += ["[Tables]", "item0=public.%s" % source]
    lines += ["", "[Files]", "item0=out/data.%s" % ext, "", "[Templates]", "item0=t.exp", ""]
    return "\n".join(lines)


def today_bytes():
    d = datetime.datetime.now(datetime.timezone.utc).date()  # the runs' TZ
    return bytes([d.year - 1900, d.month, d.day])


def file_hash(path, days):
    with open(path, "rb") as f:
        data = f.read()
    if path.endswith(".dbf") and len(data) >= 4 and data[1:4] in days:
        data = data[:1] + b"\0\0\0" + data[4:]
    return hashlib.sha256(data).hexdigest()


def run_log(text):
    """The run's output lines that do not depend on the version or the port."""
    keep = [l for l in text.splitlines() if l.strip() and not l.startswith("Connecting to") and "version" not in l]
    return "\n".join(keep) + "\n"


def run_case(case, srv, work, locpath, fonts, tabrun, days, keep, recorded, diffdir):
    """Runs one case and hashes what it wrote. Its folder is removed afterwards, or copied to keep (every
    case) or to diffdir (a case whose entries differ from recorded, in compare mode)."""
    cid, fmt, ext, etype, name, source, loc, sections = case
    folder = os.path.join(work, cid)
    os.makedirs(folder)
    with open(os.path.join(folder, "job.cfg"), "w") as f:
        f.write(job_text(srv, source, ext))
    with open(os.path.join(folder, "t.exp"), "w") as f:
        f.write(template_text(sections))
    try:
        p = subprocess.run([tabrun, "job.cfg"], cwd=folder, env=run_env(work, locpath, loc, fonts), capture_output=True,
                           text=True, errors="replace", timeout=600)
        status, out = p.returncode, p.stdout + p.stderr
    except subprocess.TimeoutExpired:
        status, out = "timeout", ""
    log = "exit %s\n%s" % (status, run_log(out))
    entries = {cid + "/(run)": hashlib.sha256(log.encode()).hexdigest()}
    days.add(today_bytes())  # a run past midnight: every day of the run counts
    outdir = os.path.join(folder, "out")
    for root, _, files in os.walk(outdir):
        for fn in files:
            path = os.path.join(root, fn)
            entries[cid + "/" + os.path.relpath(path, outdir)] = file_hash(path, days)
    with open(os.path.join(folder, "run.log"), "w") as f:
        f.write(log)
    if keep:
        dest = os.path.join(keep, cid)
        shutil.rmtree(dest, ignore_errors=True)
        shutil.copytree(folder, dest)
    elif recorded is not None and recorded.get(cid, {}) != entries:
        shutil.copytree(folder, os.path.join(diffdir, cid))
    shutil.rmtree(folder, ignore_errors=True)
    return cid, entries, status


def environment_lines(srv):
    server_version = subprocess.run(["psql", "-X", "-A", "-t", "-h", srv["host"], "-p", srv["port"], "-U",
                                     srv["user"], "-d", "postgres", "-c", "show server_version"],
                                    capture_output=True, text=True).stdout.strip()
    # The fonts PDF embeds, the locales' sources and the time zones' rules.
    packages = subprocess.run(["dpkg-query", "-W", "-f", "${Package}=${Version} ", *PACKAGES], capture_output=True,
                              text=True).stdout.strip()
    return ["# server %s" % server_version, "# C library %s" % " ".join(platform.libc_ver()),
            "# locales %s" % " ".join(LOCALES), "# time zone %s" % TIMEZONE, "# packages %s" % packages]


def read_manifest(path):
    entries, env = {}, []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("#"):
                env.append(line)
            elif line:
                h, name = line.split("  ", 1)
                entries[name] = h
    return entries, env


def main():
    if len(sys.argv) == 2 and sys.argv[1] == "list":
        for c in cases():
            print(c[0])
        return 0
    if len(sys.argv) != 4 or sys.argv[1] not in ("record", "compare"):
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    mode, folder, tabrun = sys.argv[1], os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3])
    if not os.access(tabrun, os.X_OK):
        sys.exit("byte-harness: %s is not a program" % tabrun)
    manifest = os.path.join(folder, MANIFEST)
    if mode == "compare" and not os.path.isfile(manifest):
        sys.exit("byte-harness: no manifest %s (record one first)" % manifest)
    srv = server()
    keep = os.environ.get("BYTE_HARNESS_KEEP")
    if keep:
        keep = os.path.abspath(keep)
        os.makedirs(keep, exist_ok=True)
    recorded = None
    if mode == "compare":
        recorded_entries, recorded_env = read_manifest(manifest)
        recorded = {}
        for name, h in recorded_entries.items():
            recorded.setdefault(name.rsplit("/", 1)[0], {})[name] = h
    shm = "/dev/shm" if os.access("/dev/shm", os.W_OK) else None
    work = tempfile.mkdtemp(prefix="byte-harness.", dir=shm)
    diffdir = tempfile.mkdtemp(prefix="byte-harness-differences.") if mode == "compare" and not keep else None
    started = time.monotonic()
    try:
        print("Building the database and the locales...", flush=True)
        build_database(srv)
        locpath = os.path.join(work, "locales")
        os.makedirs(locpath)
        build_locales(locpath)
        fonts = write_font_config(os.path.join(work, "fonts"))
        all_cases = cases()
        print("Running %d cases (%d at a time) with %s..." % (len(all_cases), JOBS, tabrun), flush=True)
        days = {today_bytes()}
        entries = {}
        failed = []
        done = 0
        with concurrent.futures.ThreadPoolExecutor(max_workers=JOBS) as pool:
            futures = [pool.submit(run_case, c, srv, os.path.join(work, "cases"), locpath, fonts, tabrun, days,
                                   keep, recorded, diffdir) for c in all_cases]
            for fut in concurrent.futures.as_completed(futures):
                cid, e, status = fut.result()
                entries.update(e)
                if status != 0:
                    failed.append("%s (%s)" % (cid, status))
                done += 1
                if done % 200 == 0:
                    print("  %d of %d cases" % (done, len(all_cases)), flush=True)
        elapsed = time.monotonic() - started
        files = sum(1 for k in entries if not k.endswith("/(run)"))
        print("%d cases, %d files in %.0f s" % (len(all_cases), files, elapsed), flush=True)
        if failed:
            print("%d runs ended with a status other than 0 (recorded as such): %s"
                  % (len(failed), ", ".join(sorted(failed))), flush=True)
        if mode == "record":
            os.makedirs(folder, exist_ok=True)
            with open(manifest, "w", encoding="utf-8") as f:
                f.write("# byte harness manifest: sha256 of every file (and of each run's status and lines)\n")
                f.write("\n".join(environment_lines(srv)) + "\n")
                for name in sorted(entries):
                    f.write("%s  %s\n" % (entries[name], name))
            print("Wrote %s" % manifest)
            return 0
        for line in environment_lines(srv):
            if line not in recorded_env:
                print("NOTE: the manifest was recorded under another setting than \"%s\"" % line[2:])
        expected = {}
        for c in all_cases:
            expected.update(recorded.get(c[0], {}))
        differ = sorted(k for k in entries if k in expected and expected[k] != entries[k])
        missing = sorted(k for k in expected if k not in entries)
        extra = sorted(k for k in entries if k not in expected)
        for k in differ:
            print("DIFFERS  %s" % k)
        for k in missing:
            print("MISSING  %s (not written now)" % k)
        for k in extra:
            print("NEW      %s (not in the manifest)" % k)
        bad = differ + missing + extra
        if not bad:
            print("All %d files and %d runs are identical to the manifest." % (files, len(all_cases)))
            if diffdir:
                os.rmdir(diffdir)
            return 0
        print("%d of %d entries differ; the cases' files are in %s" % (len(bad), len(expected), keep or diffdir))
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
        try:
            psql(srv, "postgres", "-c", "DROP DATABASE IF EXISTS %s" % DB, stderr=subprocess.DEVNULL)
        except subprocess.CalledProcessError:
            pass


if __name__ == "__main__":
    sys.exit(main())
