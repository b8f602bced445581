#!/usr/bin/python3
"""Reads RTF files back through LibreOffice and prints their paragraphs and table cells.

  read_rtf.py OUTDIR FILE...   LibreOffice Writer's headless conversion to ODT (all files in one
                               call, with a private profile under OUTDIR), then the document's
                               content.xml through Python's zipfile and ElementTree

For every file: a line "file NAME", then in document order
  "p<TAB>HEX"                      a paragraph outside tables,
  "c<TAB>TABLE<TAB>ROW<TAB>COL<TAB>HEX"  a table cell (all zero-based),
where HEX is the text as UTF-8 in hexadecimal ("-" for an empty text). Line breaks and paragraph
ends inside a cell read as LF, tabs as TAB, runs of blanks as written.
"""
import os
import subprocess
import sys
import zipfile
import xml.etree.ElementTree as ET

NS = {
    "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0",
    "table": "urn:oasis:names:tc:opendocument:xmlns:table:1.0",
    "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
}


def q(prefix, name):
    return "{%s}%s" % (NS[prefix], name)


def inline_text(el):
    out = [el.text or ""]
    for child in el:
        if child.tag == q("text", "s"):
            out.append(" " * int(child.get(q("text", "c"), "1")))
        elif child.tag == q("text", "tab"):
            out.append("\t")
        elif child.tag == q("text", "line-break"):
            out.append("\n")
        else:
            out.append(inline_text(child))
        out.append(child.tail or "")
    return "".join(out)


def hexed(s):
    return s.encode("utf-8").hex() or "-"


def dump(name, content):
    print("file " + name)
    root = ET.fromstring(content)
    body = root.find("office:body/office:text", NS)
    table_no = 0
    for el in body:
        if el.tag in (q("text", "p"), q("text", "h")):
            print("p\t" + hexed(inline_text(el)))
        elif el.tag == q("table", "table"):
            for r, row in enumerate(el.iter(q("table", "table-row"))):
                for c, cell in enumerate(row.findall("table:table-cell", NS)):
                    paras = [inline_text(p) for p in cell if p.tag in (q("text", "p"), q("text", "h"))]
                    print("c\t%d\t%d\t%d\t%s" % (table_no, r, c, hexed("\n".join(paras))))
            table_no += 1


def main(argv):
    outdir = argv[1]
    files = argv[2:]
    os.makedirs(outdir, exist_ok=True)
    profile = "file://" + os.path.abspath(os.path.join(outdir, "profile"))
    cmd = ["soffice", "-env:UserInstallation=" + profile, "--headless", "--infilter=Rich Text Format",
           "--convert-to", "odt", "--outdir", outdir] + files
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
    for f in files:
        out = os.path.join(outdir, os.path.splitext(os.path.basename(f))[0] + ".odt")
        with zipfile.ZipFile(out) as z:
            dump(f, z.read("content.xml"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
