#!/usr/bin/python3
"""Reads a dBASE table (and its memo file) back with dbfread and checks that the file is complete.

  read_dbf.py FILE

Prints, one item per line, fields separated by tabs:
  h VERSION YEAR MONTH DAY NUMRECORDS HEADERLEN RECORDLEN
  f NAMEHEX TYPE LENGTH DECIMALS          one per field
  r                                       one per record, followed by its values:
  v KIND HEX                              KIND: none, str, int, float, date, bool; HEX: the value
                                          as UTF-8 text in hexadecimal (float: repr, date: ISO)
  problem TEXT                            for every inconsistency found
"""
import os
import struct
import sys

import dbfread


def hexof(text):
    return text.encode("utf-8").hex()


def value_line(v):
    if v is None:
        return "v\tnone\t"
    if isinstance(v, bool):
        return "v\tbool\t" + hexof("T" if v else "F")
    if isinstance(v, int):
        return "v\tint\t" + hexof(str(v))
    if isinstance(v, float):
        return "v\tfloat\t" + hexof(repr(v))
    if isinstance(v, str):
        return "v\tstr\t" + hexof(v)
    if hasattr(v, "isoformat"):
        return "v\tdate\t" + hexof(v.isoformat())
    return "v\tother\t" + hexof(repr(v))


def main(path):
    out = []
    problems = []
    table = dbfread.DBF(path, encoding="utf-8", load=False)
    h = table.header
    out.append("h\t%d\t%d\t%d\t%d\t%d\t%d\t%d" % (h.dbversion, h.year, h.month, h.day, h.numrecords,
                                                 h.headerlen, h.recordlen))
    for f in table.fields:
        out.append("f\t%s\t%s\t%d\t%d" % (hexof(f.name), f.type, f.length, f.decimal_count))
    count = 0
    for record in table:
        count += 1
        out.append("r")
        for name in table.field_names:
            out.append(value_line(record[name]))

    with open(path, "rb") as fh:
        data = fh.read()
    if count != h.numrecords:
        problems.append("the header counts %d records, the file holds %d" % (h.numrecords, count))
    if data[h.headerlen - 1:h.headerlen] != b"\r":
        problems.append("no $0D at the end of the header")
    if h.recordlen != 1 + sum(f.length for f in table.fields):
        problems.append("record length %d is not 1 + the field lengths" % h.recordlen)
    expected = h.headerlen + h.numrecords * h.recordlen + 1
    if len(data) != expected:
        problems.append("file size %d, expected %d" % (len(data), expected))
    if data[-1:] != b"\x1a":
        problems.append("no end mark $1A")
    has_memo = any(f.type == "M" for f in table.fields)
    if has_memo:
        if h.dbversion != 0x83:
            problems.append("memo fields in a table of version %02x" % h.dbversion)
        memo = os.path.splitext(path)[0] + ".dbt"
        if not os.path.exists(memo):
            problems.append("no memo file")
        else:
            with open(memo, "rb") as fh:
                mdata = fh.read()
            if len(mdata) % 512 != 0:
                problems.append("memo file size %d is not a multiple of 512" % len(mdata))
            nextblock = struct.unpack("<I", mdata[:4])[0]
            if nextblock != len(mdata) // 512:
                problems.append("memo header says next block %d, the file has %d blocks"
                                % (nextblock, len(mdata) // 512))
    for p in problems:
        out.append("problem\t" + p)
    sys.stdout.write("\n".join(out) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
