#!/usr/bin/python3
"""Reads an exported file back with a reader no one here wrote and prints one JSON list per row.

  readback.py csv FILE   rows of Python's csv module
  readback.py json FILE  JSON lines (as psql prints them) written again in the same form as the modes above
  readback.py xlscheck FILE EXPECTED
                         compares the first sheet of FILE with EXPECTED (JSON lines of texts): a number
                         cell must equal the expected text read as a double, a date cell its ISO date
                         and time text (within a millisecond; a text of a time alone compares the time
                         of day), a Boolean cell "True" or "False", any other cell the text itself.
                         Prints every difference; exits 1 when there is one.
  readback.py xls FILE   rows of the first sheet read by xlrd: text as is, numbers in their shortest
                         form (whole numbers without ".0"), dates as ISO text, booleans as "True"/"False",
                         empty cells as ""
  readback.py html FILE  rows of the HTML tables read by Python's html.parser: the text of each cell
                         (entities resolved, a no-break space alone as "", <br> as a line feed)
  readback.py xml FILE   an XML data packet read by xml.etree: the field names, then each row's
                         attributes in field order (a missing attribute as null)
  readback.py dbf FILE   a dBASE table read by dbfread (UTF-8 texts, memo file beside it): the field
                         names, then each record's values as text (null for an empty value)
  readback.py dbfraw FILE
                         the same with every value as the file holds it (numbers and dates as their
                         digits, blanks around them removed, "" for an empty value), after a first
                         row of "NAME TYPELENGTH.DECIMALS" per field
  readback.py rtf DIR FILE
                         a Word/RTF document converted by LibreOffice (headless, profile and output in
                         DIR): one row per table row of the document's cells, as the text of their paragraphs
"""
import csv
import json
import sys


def csv_rows(path):
    with open(path, newline="", encoding="utf-8") as f:
        for row in csv.reader(f):
            yield row


def xls_rows(path):
    import xlrd
    book = xlrd.open_workbook(path, formatting_info=False)
    sheet = book.sheet_by_index(0)
    for r in range(sheet.nrows):
        row = []
        for c in range(sheet.ncols):
            cell = sheet.cell(r, c)
            if cell.ctype == xlrd.XL_CELL_NUMBER:
                v = cell.value
                row.append(str(int(v)) if v == int(v) and abs(v) < 1e15 else repr(v))
            elif cell.ctype == xlrd.XL_CELL_DATE:
                t = xlrd.xldate_as_datetime(cell.value, book.datemode)
                row.append(t.isoformat(sep=" "))
            elif cell.ctype == xlrd.XL_CELL_BOOLEAN:
                row.append("True" if cell.value else "False")
            elif cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                row.append("")
            else:
                row.append(str(cell.value))
        yield row


def html_rows(path):
    from html.parser import HTMLParser

    class Cells(HTMLParser):
        def __init__(self):
            super().__init__(convert_charrefs=True)
            self.rows, self.row, self.cell = [], None, None

        def handle_starttag(self, tag, attrs):
            if tag == "tr":
                self.row = []
            elif tag in ("td", "th") and self.row is not None:
                self.cell = ""
            elif tag == "br" and self.cell is not None:
                self.cell += "\n"

        def handle_endtag(self, tag):
            if tag in ("td", "th") and self.cell is not None:
                self.row.append("" if self.cell == "\xa0" else self.cell)
                self.cell = None
            elif tag == "tr" and self.row is not None:
                self.rows.append(self.row)
                self.row = None

        def handle_data(self, data):
            if self.cell is not None:
                self.cell += data

    parser = Cells()
    with open(path, encoding="utf-8") as f:
        parser.feed(f.read())
    parser.close()
    return parser.rows


def xml_rows(path):
    import xml.etree.ElementTree as ET
    root = ET.parse(path).getroot()
    names = [f.get("FieldName") for f in root.iter("FIELD")]
    yield names
    attr = [f.get("attrname", n) for f, n in zip(root.iter("FIELD"), names)]
    for row in root.iter("ROW"):
        yield [row.get(a) for a in attr]


def dbf_rows(path):
    import dbfread
    table = dbfread.DBF(path, encoding="utf-8", load=True)
    yield list(table.field_names)
    for rec in table.records:
        yield [None if v is None or v == "" else str(v) for v in rec.values()]


def dbf_raw_rows(path):
    import dbfread

    class RawNumbers(dbfread.FieldParser):
        def _text(self, field, data):
            return data.strip(b"\0 ").decode("ascii")
        parseN = parseF = parseD = _text

    table = dbfread.DBF(path, encoding="utf-8", load=True, parserclass=RawNumbers)
    yield ["%s %s%d.%d" % (f.name, f.type, f.length, f.decimal_count) for f in table.fields]
    for rec in table.records:
        yield ["" if v is None else str(v) for v in rec.values()]


def para_text(el, ns):
    """The text of an ODF paragraph, a line break as a line feed, spaces as their count."""
    out = el.text or ""
    for child in el:
        if child.tag == "{%s}line-break" % ns["text"]:
            out += "\n"
        elif child.tag == "{%s}s" % ns["text"]:
            out += " " * int(child.get("{%s}c" % ns["text"], "1"))
        elif child.tag == "{%s}tab" % ns["text"]:
            out += "\t"
        else:
            out += para_text(child, ns)
        out += child.tail or ""
    return out


def rtf_rows(outdir, path):
    import os
    import subprocess
    import xml.etree.ElementTree as ET
    import zipfile
    os.makedirs(outdir, exist_ok=True)
    profile = "file://" + os.path.abspath(os.path.join(outdir, "profile"))
    cmd = ["soffice", "-env:UserInstallation=" + profile, "--headless", "--infilter=Rich Text Format",
           "--convert-to", "odt", "--outdir", outdir, path]
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
    odt = os.path.join(outdir, os.path.splitext(os.path.basename(path))[0] + ".odt")
    ns = {"table": "urn:oasis:names:tc:opendocument:xmlns:table:1.0",
          "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0"}
    with zipfile.ZipFile(odt) as z:
        root = ET.fromstring(z.read("content.xml"))
    for row in root.iter("{%s}table-row" % ns["table"]):
        cells = []
        for cell in row.findall("table:table-cell", ns):
            paras = [para_text(p, ns) for p in cell.findall("text:p", ns)]
            cells.append("\n".join(paras))
        yield cells


def parse_when(text):
    import datetime
    for fmt in ("%Y-%m-%d %H:%M:%S.%f", "%Y-%m-%d %H:%M:%S", "%Y-%m-%d"):
        try:
            return datetime.datetime.strptime(text, fmt), True
        except ValueError:
            pass
    for fmt in ("%H:%M:%S.%f", "%H:%M:%S"):
        try:
            return datetime.datetime.strptime(text, fmt), False
        except ValueError:
            pass
    return None, False


def cell_matches(book, cell, expected):
    import datetime
    import xlrd
    if cell.ctype == xlrd.XL_CELL_NUMBER:
        try:
            return float(expected) == cell.value
        except ValueError:
            return False
    if cell.ctype == xlrd.XL_CELL_DATE:
        want, has_date = parse_when(expected)
        if want is None:
            return False
        got = xlrd.xldate_as_datetime(cell.value, book.datemode)
        if not has_date:
            got = datetime.datetime.combine(want.date(), got.time())
        return abs((got - want).total_seconds()) < 0.001
    if cell.ctype == xlrd.XL_CELL_BOOLEAN:
        return ("True" if cell.value else "False") == expected
    if cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
        return expected == ""
    return str(cell.value) == expected


def xls_check(path, expected_path):
    import xlrd
    book = xlrd.open_workbook(path)
    sheet = book.sheet_by_index(0)
    expected = [json.loads(line) for line in open(expected_path, encoding="utf-8") if line.strip()]
    problems = []
    if sheet.nrows != len(expected):
        problems.append("rows: %d in the file, %d expected" % (sheet.nrows, len(expected)))
    for r in range(min(sheet.nrows, len(expected))):
        row = expected[r]
        if sheet.ncols != len(row):
            problems.append("row %d: %d columns in the file, %d expected" % (r, sheet.ncols, len(row)))
            continue
        for c in range(sheet.ncols):
            cell = sheet.cell(r, c)
            if not cell_matches(book, cell, row[c]):
                problems.append("row %d column %d: %r (type %d), expected %r" % (r, c, cell.value, cell.ctype, row[c]))
    for p in problems:
        print(p)
    return 1 if problems else 0


def main():
    if sys.argv[1] == "xlscheck":
        sys.exit(xls_check(sys.argv[2], sys.argv[3]))
    mode, path = sys.argv[1], sys.argv[2]
    if mode == "rtf":
        rows = rtf_rows(sys.argv[2], sys.argv[3])
    elif mode == "html":
        rows = html_rows(path)
    elif mode == "xml":
        rows = xml_rows(path)
    elif mode == "dbf":
        rows = dbf_rows(path)
    elif mode == "dbfraw":
        rows = dbf_raw_rows(path)
    elif mode == "csv":
        rows = csv_rows(path)
    elif mode == "json":
        rows = (json.loads(line) for line in open(path, encoding="utf-8") if line.strip())
    else:
        rows = xls_rows(path)
    out = sys.stdout
    for row in rows:
        out.write(json.dumps(row, ensure_ascii=False) + "\n")


if __name__ == "__main__":
    main()
