#!/usr/bin/python3
"""Reads files back with readers written elsewhere and prints their cells.

  read_cells.py csv DELIM QUOTE FILE       Python's csv module (DELIM/QUOTE: one character each;
                                           QUOTE "" reads without quoting)
  read_cells.py soffice OUTDIR FILE...     LibreOffice's headless conversion to CSV (all files in
                                           one call), then Python's csv module
  read_cells.py ssconvert OUTDIR FILE...   gnumeric's ssconvert to CSV, then Python's csv module

For every file: a line "file NAME", then one line per cell "ROW<TAB>COL<TAB>HEX" (zero-based row
and column, the cell's text as UTF-8 in hexadecimal; empty cells are left out).
"""
import csv
import os
import subprocess
import sys


def dump(name, rows):
    print("file " + name)
    for r, row in enumerate(rows):
        for c, value in enumerate(row):
            if value != "":
                print("%d\t%d\t%s" % (r, c, value.encode("utf-8").hex()))


def read_csv(path, delim=",", quote='"'):
    with open(path, newline="", encoding="utf-8") as f:
        if quote:
            return list(csv.reader(f, delimiter=delim, quotechar=quote, doublequote=True, strict=True))
        return list(csv.reader(f, delimiter=delim, quoting=csv.QUOTE_NONE))


def main(argv):
    mode = argv[1]
    if mode == "csv":
        dump(argv[4], read_csv(argv[4], argv[2], argv[3]))
        return 0
    outdir = argv[2]
    files = argv[3:]
    os.makedirs(outdir, exist_ok=True)
    if mode == "soffice":
        profile = "file://" + os.path.abspath(os.path.join(outdir, "profile"))
        # UTF-8 input for DIF (SYLK is read as UTF-8 already); UTF-8 CSV, raw cell contents.
        groups = {}
        for f in files:
            groups.setdefault(os.path.splitext(f)[1].lower(), []).append(f)
        for ext, group in groups.items():
            cmd = ["soffice", "-env:UserInstallation=" + profile, "--headless"]
            if ext == ".dif":
                cmd.append("--infilter=DIF:76")
            cmd += ["--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false",
                    "--outdir", outdir] + group
            subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=300)
        for f in files:
            out = os.path.join(outdir, os.path.splitext(os.path.basename(f))[0] + ".csv")
            dump(f, read_csv(out))
        return 0
    if mode == "ssconvert":
        for f in files:
            out = os.path.join(outdir, os.path.basename(f) + ".csv")
            subprocess.run(["ssconvert", "--export-type=Gnumeric_stf:stf_csv", f, out], check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
            dump(f, read_csv(out))
        return 0
    print("unknown mode " + mode, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
