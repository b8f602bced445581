#!/usr/bin/python3
"""Reads HTML pages back with Python's html.parser and prints the cells of their data tables.

  read_html.py FILE...

Each file is decoded as UTF-8 (strictly: a page that is not valid UTF-8 fails). Cells are the
<td> elements with a class attribute (the caption row and the data rows); a <br> inside a cell
reads as LF, a cell holding only a no-break space reads as empty.

For every file: a line "file NAME", then one line per cell "ROW<TAB>COL<TAB>CLASS<TAB>HEX"
(zero-based row and column among the rows that hold such cells, the cell's class, the cell's
text as UTF-8 in hexadecimal), then one line per link "link<TAB>HEX-HREF<TAB>HEX-TEXT".
"""
import sys
from html.parser import HTMLParser


class CellReader(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.rows = []       # list of rows, each a list of (class, text)
        self.row = None
        self.cell = None     # [class, text] while inside a classed <td>
        self.links = []
        self.link = None     # [href, text] while inside <a>

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "tr":
            self.row = []
        elif tag == "td" and "class" in a:
            self.cell = [a["class"], ""]
        elif tag == "br" and self.cell is not None:
            self.cell[1] += "\n"
        elif tag == "a":
            self.link = [a.get("href", ""), ""]

    def handle_endtag(self, tag):
        if tag == "td" and self.cell is not None:
            text = self.cell[1]
            if text == "\xa0":
                text = ""
            if self.row is None:
                self.row = []
            self.row.append((self.cell[0], text))
            self.cell = None
        elif tag == "tr":
            if self.row:
                self.rows.append(self.row)
            self.row = None
        elif tag == "a" and self.link is not None:
            self.links.append(tuple(self.link))
            self.link = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell[1] += data
        if self.link is not None:
            self.link[1] += data


def hexof(s):
    return s.encode("utf-8").hex()


def main(argv):
    for name in argv[1:]:
        with open(name, "rb") as f:
            text = f.read().decode("utf-8")
        reader = CellReader()
        reader.feed(text)
        reader.close()
        print("file " + name)
        for r, row in enumerate(reader.rows):
            for c, (cls, value) in enumerate(row):
                print("%d\t%d\t%s\t%s" % (r, c, cls, hexof(value)))
        for href, label in reader.links:
            print("link\t%s\t%s" % (hexof(href), hexof(label)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
