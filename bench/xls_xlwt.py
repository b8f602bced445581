#!/usr/bin/python3
"""Writes the rows of xls_bench with python3-xlwt and prints the seconds it took.

usage: xls_xlwt.py ROWS FILE

The values are generated exactly as xls_bench generates them (see MakeTable there): a caption row,
then ROWS rows of eight columns (int4, int8, float8, numeric, date, timestamp, bool, text). The time
covers building the workbook and saving it, not the start of the interpreter.
"""
import datetime
import sys
import time

import xlwt


def main():
    rows = int(sys.argv[1])
    path = sys.argv[2]
    start = time.perf_counter()
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Sheet 1")
    bold = xlwt.easyxf("font: bold on")
    integer = xlwt.easyxf(num_format_str="#,##0")
    decimal = xlwt.easyxf(num_format_str="#,##0.00")
    day = xlwt.easyxf(num_format_str="yyyy-mm-dd")
    stamp = xlwt.easyxf(num_format_str="yyyy-mm-dd hh:mm:ss")
    for c, name in enumerate(["ID", "BIG", "F", "N", "D", "TS", "B", "S"]):
        sheet.write(0, c, name, bold)
    base = datetime.datetime(2000, 1, 1)
    for i in range(1, rows + 1):
        r = sheet.row(i)
        d = base + datetime.timedelta(days=i % 9000)
        r.write(0, i, integer)
        r.write(1, i * 4294967311, integer)
        r.write(2, i / 8.0, decimal)
        r.write(3, float("%d.37" % i), decimal)
        r.write(4, d, day)
        r.write(5, d + datetime.timedelta(seconds=(i * 37) % 86400), stamp)
        r.write(6, i % 3 == 0)
        r.write(7, "item %d \u00fc" % i)
        if i % 1000 == 0:
            sheet.flush_row_data()
    book.save(path)
    print("%.6f" % (time.perf_counter() - start))


if __name__ == "__main__":
    main()
