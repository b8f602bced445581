#!/usr/bin/env python3
"""Writes engine/pdf/PdfFontWidths.cpp: the glyph widths of the fourteen standard PDF fonts for each
byte of each font encoding the PDF writer knows, taken from the URW base-35 font metrics (Debian's
fonts-urw-base35, whose .afm files match the standard fonts' metrics).

    python3 engine/pdf/tools/pdf_font_widths.py [afm-directory] > engine/pdf/PdfFontWidths.cpp

A byte names a glyph through the encoding; its width is that glyph's width in the font. The two
symbolic fonts have glyphs of their own names: a byte whose glyph they lack is 0 (readers draw
nothing for it, so the writer takes such characters from other fonts). A byte without a glyph is 0,
except that WinAnsiEncoding draws its unused codes above 127 (and 127 itself) as a bullet.
"""
import os
import sys

AFM_DIR = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/fonts/type1/urw-base35"

# In the order of TPDFFontName.
FONTS = [
    ("Helvetica", "NimbusSans-Regular"),
    ("Helvetica-Bold", "NimbusSans-Bold"),
    ("Helvetica-Oblique", "NimbusSans-Italic"),
    ("Helvetica-BoldOblique", "NimbusSans-BoldItalic"),
    ("Courier", "NimbusMonoPS-Regular"),
    ("Courier-Bold", "NimbusMonoPS-Bold"),
    ("Courier-Oblique", "NimbusMonoPS-Italic"),
    ("Courier-BoldOblique", "NimbusMonoPS-BoldItalic"),
    ("Times-Roman", "NimbusRoman-Regular"),
    ("Times-Bold", "NimbusRoman-Bold"),
    ("Times-Italic", "NimbusRoman-Italic"),
    ("Times-BoldItalic", "NimbusRoman-BoldItalic"),
    ("Symbol", "StandardSymbolsPS"),
    ("ZapfDingbats", "D050000L"),
]

# Glyph names of WinAnsiEncoding, bytes 32 to 255 (None: no glyph).
WIN_ANSI = (
    "space exclam quotedbl numbersign dollar percent ampersand quotesingle parenleft parenright "
    "asterisk plus comma hyphen period slash zero one two three four five six seven eight nine colon "
    "semicolon less equal greater question at A B C D E F G H I J K L M N O P Q R S T U V W X Y Z "
    "bracketleft backslash bracketright asciicircum underscore grave a b c d e f g h i j k l m n o p "
    "q r s t u v w x y z braceleft bar braceright asciitilde bullet "
    "Euro bullet quotesinglbase florin quotedblbase ellipsis dagger daggerdbl circumflex perthousand "
    "Scaron guilsinglleft OE bullet Zcaron bullet bullet quoteleft quoteright quotedblleft "
    "quotedblright bullet endash emdash tilde trademark scaron guilsinglright oe bullet zcaron "
    "Ydieresis space exclamdown cent sterling currency yen brokenbar section dieresis copyright "
    "ordfeminine guillemotleft logicalnot hyphen registered macron degree plusminus twosuperior "
    "threesuperior acute mu paragraph periodcentered cedilla onesuperior ordmasculine guillemotright "
    "onequarter onehalf threequarters questiondown Agrave Aacute Acircumflex Atilde Adieresis Aring "
    "AE Ccedilla Egrave Eacute Ecircumflex Edieresis Igrave Iacute Icircumflex Idieresis Eth Ntilde "
    "Ograve Oacute Ocircumflex Otilde Odieresis multiply Oslash Ugrave Uacute Ucircumflex Udieresis "
    "Yacute Thorn germandbls agrave aacute acircumflex atilde adieresis aring ae ccedilla egrave "
    "eacute ecircumflex edieresis igrave iacute icircumflex idieresis eth ntilde ograve oacute "
    "ocircumflex otilde odieresis divide oslash ugrave uacute ucircumflex udieresis yacute thorn "
    "ydieresis"
).split()
assert len(WIN_ANSI) == 224, len(WIN_ANSI)

# Glyph names of MacRomanEncoding, bytes 128 to 255 (the characters the PDF writer maps there).
MAC_ROMAN_HIGH = (
    "Adieresis Aring Ccedilla Eacute Ntilde Odieresis Udieresis aacute agrave acircumflex adieresis "
    "atilde aring ccedilla eacute egrave ecircumflex edieresis iacute igrave icircumflex idieresis "
    "ntilde oacute ograve ocircumflex odieresis otilde uacute ugrave ucircumflex udieresis dagger "
    "degree cent sterling section bullet paragraph germandbls registered copyright trademark acute "
    "dieresis - AE Oslash - plusminus - - yen mu - - - - - ordfeminine ordmasculine - ae oslash "
    "questiondown exclamdown logicalnot - florin - - guillemotleft guillemotright ellipsis space "
    "Agrave Atilde Otilde OE oe endash emdash quotedblleft quotedblright quoteleft quoteright divide "
    "- ydieresis Ydieresis fraction currency guilsinglleft guilsinglright fi fl daggerdbl "
    "periodcentered quotesinglbase quotedblbase perthousand Acircumflex Ecircumflex Aacute Edieresis "
    "Egrave Iacute Icircumflex Idieresis Igrave Oacute Ocircumflex - Ograve Uacute Ucircumflex Ugrave "
    "dotlessi circumflex tilde macron breve dotaccent ring cedilla hungarumlaut ogonek caron"
).split()
assert len(MAC_ROMAN_HIGH) == 128, len(MAC_ROMAN_HIGH)


def read_afm(name):
    """The font's widths by glyph name and its built-in encoding (byte -> glyph name)."""
    widths, builtin = {}, {}
    with open(os.path.join(AFM_DIR, name + ".afm"), encoding="latin-1") as f:
        for line in f:
            if not line.startswith("C "):
                continue
            fields = {}
            for part in line.split(";"):
                words = part.split()
                if len(words) >= 2:
                    fields[words[0]] = words[1]
            glyph, code, wx = fields["N"], int(fields["C"]), int(float(fields["WX"]))
            widths.setdefault(glyph, wx)
            if 0 <= code <= 255:
                builtin[code] = glyph
    return widths, builtin


def encodings(standard):
    win = [None] * 256
    for i, g in enumerate(WIN_ANSI):
        win[32 + i] = g
    mac = [None] * 256
    for c in range(32, 127):
        mac[c] = win[c]
    mac[39], mac[96] = "quotesingle", "grave"
    for i, g in enumerate(MAC_ROMAN_HIGH):
        mac[128 + i] = None if g == "-" else g
    std = [standard.get(c) for c in range(256)]
    # In the order of TPDFFontEncoding; PDFDocEncoding is no font encoding: readers draw such a font
    # with its standard encoding.
    return [std, win, mac, std]


def main():
    _, standard = read_afm("NimbusSans-Regular")
    tables = []
    for pdf_name, urw_name in FONTS:
        widths, _ = read_afm(urw_name)
        per_encoding = []
        for enc in encodings(standard):
            row = []
            for code in range(256):
                glyph = enc[code]
                w = widths.get(glyph) if glyph else None
                row.append(w or 0)
            per_encoding.append(row)
        tables.append((pdf_name, urw_name, per_encoding))

    out = sys.stdout
    out.write("// Generated by engine/pdf/tools/pdf_font_widths.py from the URW base-35 font metrics; do not edit.\n")
    out.write("// The width of each byte of each font encoding in thousandths of the font size, per standard font.\n")
    out.write('#include "PdfDocument.h"\n\n')
    out.write("namespace {\n\n")
    out.write("using TWidths = std::array<int, 256>;\n\n")
    out.write("// [font][encoding]: StandardEncoding, WinAnsiEncoding, MacRomanEncoding, PDFDocEncoding.\n")
    out.write("const std::array<std::array<TWidths, PDFFontEncodingCount>, PDFFontNameCount> kWidths = {{\n")
    names = ["StandardEncoding", "WinAnsiEncoding", "MacRomanEncoding", "PDFDocEncoding"]
    for pdf_name, urw_name, per_encoding in tables:
        out.write("    // %s (%s)\n    {{\n" % (pdf_name, urw_name))
        for enc_name, row in zip(names, per_encoding):
            out.write("        // %s\n        {{\n" % enc_name)
            for start in range(0, 256, 16):
                out.write("            " + ", ".join(str(w) for w in row[start:start + 16]) + ",\n")
            out.write("        }},\n")
        out.write("    }},\n")
    out.write("}};\n\n}  // namespace\n\n")
    out.write("const std::array<int, 256>& PDFFontWidths(TPDFFontName font, TPDFFontEncoding encoding) {\n")
    out.write("  const int f = static_cast<int>(font), e = static_cast<int>(encoding);\n")
    out.write("  return kWidths[static_cast<std::size_t>(f >= 0 && f < PDFFontNameCount ? f : 0)]\n")
    out.write("                [static_cast<std::size_t>(e >= 0 && e < PDFFontEncodingCount ? e : 1)];\n")
    out.write("}\n")


main()
