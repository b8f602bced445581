#!/usr/bin/python3
"""Reads an XML data packet back with Python's xml.etree and prints what it holds.

  read_xml.py FILE

Prints one line per FIELD element, "field<TAB>NAME<TAB>TYPE", then for every ROW element a line
"row" followed by one line per attribute in document order, "cell<TAB>NAME<TAB>VALUE". Names and
values are UTF-8 in hexadecimal (an empty value prints as "-"). Exits non-zero when the file is
not well-formed.
"""
import sys
import xml.etree.ElementTree as ET


def hx(s):
    return s.encode("utf-8").hex() or "-"


def main():
    root = ET.parse(sys.argv[1]).getroot()
    if root.tag != "DATAPACKET":
        sys.exit("root element is " + root.tag)
    for field in root.iter("FIELD"):
        print("field\t%s\t%s" % (hx(field.get("FieldName", "")), field.get("FieldType", "")))
    for row in root.iter("ROW"):
        print("row")
        for name, value in row.attrib.items():
            print("cell\t%s\t%s" % (hx(name), hx(value)))


main()
