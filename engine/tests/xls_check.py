#!/usr/bin/python3
"""Checks a written workbook with readers we did not write.

usage: xls_check.py FILE [EXPECTATIONS.jsonl]

The container must open in olefile without any defect or log message and hold a "Workbook"
stream; the workbook must open in xlrd (with formatting information) without any text in its
log. Each line of the expectations file is a JSON object:
  {"sheets": ["Sheet 1", ...]}
  {"cell": [sheet, row, col], "type": "text"|"number"|"bool"|"error"|"blank"|"empty", "value": ...}
  {"font": [sheet, row, col], "name": ..., "bold": bool (weight 700), "italic": bool, "colour": index, "height": twips}
  {"numfmt": [sheet, row, col], "format": "0.00"}
  {"xf": [sheet, row, col], "index": n}
  {"fill": [sheet, row, col], "pattern": n, "fore": index, "back": index}
  {"nrows": sheet, "value": n} / {"ncols": sheet, "value": n}
  {"shown": sheet, "selected": bool}
Exit status 0 when everything holds; otherwise 1 and a message per failure.
"""
import io
import json
import logging
import math
import sys

import olefile
import xlrd

failures = []


def fail(msg):
    failures.append(msg)


def main():
    path = sys.argv[1]
    expect = []
    if len(sys.argv) > 2:
        with open(sys.argv[2], encoding="utf-8") as f:
            expect = [json.loads(line) for line in f if line.strip()]

    log_buf = io.StringIO()
    handler = logging.StreamHandler(log_buf)
    logging.getLogger().addHandler(handler)
    logging.getLogger().setLevel(logging.DEBUG)

    ole = olefile.OleFileIO(path, raise_defects=olefile.DEFECT_POTENTIAL)
    if not ole.exists("Workbook"):
        fail("no Workbook stream")
    if ole.parsing_issues:
        fail("olefile parsing issues: %r" % (ole.parsing_issues,))
    data = ole.openstream("Workbook").read()
    if len(data) != ole.get_size("Workbook"):
        fail("Workbook stream reads %d bytes, directory says %d" % (len(data), ole.get_size("Workbook")))
    ole.close()
    logging.getLogger().removeHandler(handler)
    if log_buf.getvalue().strip():
        fail("olefile log: " + log_buf.getvalue())

    xlrd_log = io.StringIO()
    book = xlrd.open_workbook(path, logfile=xlrd_log, formatting_info=True, verbosity=0)
    if xlrd_log.getvalue().strip():
        fail("xlrd log: " + xlrd_log.getvalue())

    def cell(ref):
        sheet, row, col = ref
        sh = book.sheet_by_index(sheet)
        if row >= sh.nrows or col >= sh.ncols:
            return None
        return sh.cell(row, col)

    type_names = {xlrd.XL_CELL_EMPTY: "empty", xlrd.XL_CELL_TEXT: "text", xlrd.XL_CELL_NUMBER: "number",
                  xlrd.XL_CELL_DATE: "number", xlrd.XL_CELL_BOOLEAN: "bool", xlrd.XL_CELL_ERROR: "error",
                  xlrd.XL_CELL_BLANK: "blank"}

    for e in expect:
        if "sheets" in e:
            names = book.sheet_names()
            if names != e["sheets"]:
                fail("sheet names %r, expected %r" % (names, e["sheets"]))
        elif "cell" in e:
            c = cell(e["cell"])
            ctype = "empty" if c is None else type_names[c.ctype]
            if ctype != e["type"]:
                fail("cell %r: type %s, expected %s (value %r)" % (e["cell"], ctype, e["type"], c and c.value))
                continue
            if "value" in e:
                want = e["value"]
                got = c.value
                if ctype == "number":
                    ok = math.isclose(got, want, rel_tol=1e-12, abs_tol=1e-12)
                elif ctype == "bool":
                    ok = bool(got) == bool(want)
                else:
                    ok = got == want
                if not ok:
                    fail("cell %r: value %r, expected %r" % (e["cell"], got if len(repr(got)) < 200 else repr(got)[:200],
                                                         want if len(repr(want)) < 200 else repr(want)[:200]))
        elif "font" in e:
            c = cell(e["font"])
            if c is None:
                fail("font %r: no cell" % (e["font"],))
                continue
            xf = book.xf_list[c.xf_index]
            font = book.font_list[xf.font_index]
            for key, got in (("name", font.name), ("bold", font.weight >= 700), ("italic", bool(font.italic)),
                             ("colour", font.colour_index), ("height", font.height),
                             ("underline", font.underline_type), ("struck", bool(font.struck_out))):
                if key in e and e[key] != got:
                    fail("font of %r: %s %r, expected %r" % (e["font"], key, got, e[key]))
        elif "numfmt" in e:
            c = cell(e["numfmt"])
            if c is None:
                fail("numfmt %r: no cell" % (e["numfmt"],))
                continue
            xf = book.xf_list[c.xf_index]
            fmt = book.format_map[xf.format_key].format_str
            if fmt != e["format"]:
                fail("number format of %r: %r, expected %r" % (e["numfmt"], fmt, e["format"]))
        elif "xf" in e:
            c = cell(e["xf"])
            if c is None or c.xf_index != e["index"]:
                fail("xf of %r: %r, expected %r" % (e["xf"], c and c.xf_index, e["index"]))
        elif "fill" in e:
            c = cell(e["fill"])
            bg = book.xf_list[c.xf_index].background
            got = {"pattern": bg.fill_pattern, "fore": bg.pattern_colour_index, "back": bg.background_colour_index}
            for key in ("pattern", "fore", "back"):
                if key in e and e[key] != got[key]:
                    fail("fill of %r: %s %r, expected %r" % (e["fill"], key, got[key], e[key]))
        elif "nrows" in e:
            n = book.sheet_by_index(e["nrows"]).nrows
            if n != e["value"]:
                fail("sheet %d: %d rows, expected %d" % (e["nrows"], n, e["value"]))
        elif "ncols" in e:
            n = book.sheet_by_index(e["ncols"]).ncols
            if n != e["value"]:
                fail("sheet %d: %d columns, expected %d" % (e["ncols"], n, e["value"]))
        elif "shown" in e:
            sh = book.sheet_by_index(e["shown"])
            if bool(sh.sheet_selected) != e["selected"] or bool(sh.sheet_visible) != e["selected"]:
                fail("sheet %d: selected %r visible %r, expected %r" % (e["shown"], sh.sheet_selected,
                                                                       sh.sheet_visible, e["selected"]))
        else:
            fail("unknown expectation %r" % (e,))

    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Exception as exc:  # a reader that refuses the file
        print("reader error: %s: %s" % (type(exc).__name__, exc))
        sys.exit(1)
