#!/usr/bin/python3
"""Reads an exported file back with a reader no one here wrote and prints one JSON list per row.

  readback.py csv FILE   rows of Python's csv module
  readback.py json FILE  JSON lines (as psql prints them) written again in the same form as the modes above
  readback.py xls FILE   rows of the first sheet read by xlrd: text as is, numbers in their shortest
                         form (whole numbers without ".0"), dates as ISO text, booleans as "True"/"False",
                         empty cells as ""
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


def main():
    mode, path = sys.argv[1], sys.argv[2]
    if mode == "csv":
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
