#!/usr/bin/python3
"""Reads where a PDF's glyphs and rules lie (pdfminer) and prints them, one tab-separated line each:

  pdfcells.py FILE

  page  N  WIDTH  HEIGHT  RULES           a page (N from 1), RULES the x of its vertical lines, in order,
                                          joined by ","
  cell  N  COLUMN  Y  INSIDE  TEXT        a cell of page N, from the top of the page down

A cell is a run of glyphs on
one baseline between two neighbouring rules (column 0 lies between the first two rules; -1 is left
of the first rule, len(rules) - 1 right of the last); its text is the glyphs' characters from left
to right; inside is false when a glyph of the run reaches over a rule (its left edge in the column,
its right edge past the column's right rule).
"""
import sys
from bisect import bisect_right

from pdfminer.converter import PDFPageAggregator
from pdfminer.layout import LTChar, LTCurve
from pdfminer.pdfinterp import PDFPageInterpreter, PDFResourceManager
from pdfminer.pdfpage import PDFPage


def page_items(layout):
    for item in layout:
        yield item
        if hasattr(item, "__iter__") and not isinstance(item, LTChar):
            yield from page_items(item)


def main(path):
    manager = PDFResourceManager()
    device = PDFPageAggregator(manager, laparams=None)
    interpreter = PDFPageInterpreter(manager, device)
    pages = []
    with open(path, "rb") as f:
        for page in PDFPage.get_pages(f):
            interpreter.process_page(page)
            layout = device.get_result()
            rules = set()
            chars = []
            for item in page_items(layout):
                if isinstance(item, LTChar):
                    chars.append(item)
                elif isinstance(item, LTCurve) and abs(item.x0 - item.x1) < 0.01 and item.height > 0:
                    rules.add(round(item.x0, 2))
            rules = sorted(rules)
            runs = {}
            for c in chars:
                column = bisect_right(rules, c.x0 + 0.001) - 1
                key = (column, round(c.matrix[5], 1))  # the baseline, whatever the font's descent
                runs.setdefault(key, []).append(c)
            cells = []
            for (column, y), run in sorted(runs.items(), key=lambda kv: (-kv[0][1], kv[0][0])):
                run.sort(key=lambda c: c.x0)
                right = rules[column + 1] if 0 <= column < len(rules) - 1 else None
                inside = 0 <= column and right is not None and all(c.x1 <= right + 0.01 for c in run)
                cells.append([column, y, "".join(c.get_text() for c in run), inside])
            pages.append({"width": float(page.mediabox[2] - page.mediabox[0]),
                          "height": float(page.mediabox[3] - page.mediabox[1]),
                          "rules": rules, "cells": cells})
    for n, page in enumerate(pages, 1):
        print("page\t%d\t%g\t%g\t%s" % (n, page["width"], page["height"], ",".join("%g" % x for x in page["rules"])))
        for column, y, text, inside in page["cells"]:
            print("cell\t%d\t%d\t%g\t%d\t%s" % (n, column, y, 1 if inside else 0, text.replace("\t", " ")))


if __name__ == "__main__":
    main(sys.argv[1])
