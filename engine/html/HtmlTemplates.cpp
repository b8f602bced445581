/*
 * Holds the nine colour templates as a table in enumeration order from htBW, finds a template's
 * record by its THTMLTemplate value, copies a record into the body and table options, and turns a
 * TColor into the #RRGGBB text of a page. Rgb and HtmlColor both swap the first and third bytes,
 * so a table entry written as #RRGGBB and the text HtmlColor later gives for that colour read
 * alike. ApplyHTMLTemplate looks the record up through HTMLTemplateRecord, so htCustom and values
 * out of range leave the options as they are.
 */
#include "HtmlTemplates.h"

#include <cstdio>

#include "VortaHTML.h"

namespace {

// A colour from its page notation #RRGGBB.
constexpr TColor Rgb(std::uint32_t rrggbb) {
  // Swaps the red and blue bytes into TColor's $00BBGGRR order: 0x336699 becomes 0x996633. Being
  // constexpr, the whole table below is built at compile time.
  return static_cast<TColor>(((rrggbb & 0xFF) << 16) | (rrggbb & 0xFF00) | ((rrggbb >> 16) & 0xFF));
}

// Entry i is template htBW + i, so the entries must stay in the order of THTMLTemplate; htCustom
// has no entry.
const RHTMLTemplate kTemplates[9] = {
    // Background, Link, VLink, ALink, font colour, font name, headers row bg, headers row font,
    // table bg, table font, odd row bg
    {Rgb(0xFFFFFF), Rgb(0xFF0000), Rgb(0x800080), Rgb(0x0000FF), Rgb(0x000000), "Arial", Rgb(0x000000),
     Rgb(0xFFFFFF), Rgb(0xFFFFFF), Rgb(0x000000), Rgb(0xF3F3F3)},  // htBW
    {Rgb(0x333399), Rgb(0x69EF7D), Rgb(0xFF00FF), Rgb(0x00FF00), Rgb(0xFFFFFF), "Arial", Rgb(0xFF0000),
     Rgb(0xFFFFFF), Rgb(0x007AEC), Rgb(0xFFFFFF), Rgb(0x006BCE)},  // htClassic
    {Rgb(0x339966), Rgb(0x0066CC), Rgb(0x923FC1), Rgb(0x0000FF), Rgb(0xFFFFFF), "Arial", Rgb(0xCC0033),
     Rgb(0xFFFFFF), Rgb(0xFFFFFF), Rgb(0x000000), Rgb(0xFAF100)},  // htColorFul
    {Rgb(0xFFFFFF), Rgb(0xFF0000), Rgb(0x800080), Rgb(0x0000FF), Rgb(0x000000), "Arial", Rgb(0x808080),
     Rgb(0xFFFFFF), Rgb(0xFFFFFF), Rgb(0x000000), Rgb(0xEEEEEE)},  // htGray
    {Rgb(0xFFFFFF), Rgb(0xFF0000), Rgb(0x800080), Rgb(0x0000FF), Rgb(0x000000), "Arial", Rgb(0xCEC6B5),
     Rgb(0x000000), Rgb(0xDEE7DE), Rgb(0x000000), Rgb(0xFFFBF0)},  // htMS_Money
    {Rgb(0x317676), Rgb(0xFFE760), Rgb(0xCCCC39), Rgb(0xFFFF00), Rgb(0xFFFFFF), "Arial", Rgb(0x3A9393),
     Rgb(0xFFFFFF), Rgb(0x276262), Rgb(0xFFE760), Rgb(0x367800)},  // htMurky
    {Rgb(0xFFFFFF), Rgb(0xFF0000), Rgb(0x800080), Rgb(0x0000FF), Rgb(0x5F605F), "Arial", Rgb(0xCFC890),
     Rgb(0x000000), Rgb(0xFFFFFF), Rgb(0x5F605F), Rgb(0xFFFFCF)},  // htOlive
    {Rgb(0xFFFFFF), Rgb(0xFF0000), Rgb(0x800080), Rgb(0x0000FF), Rgb(0x000000), "Arial", Rgb(0x068FE6),
     Rgb(0xFFFFFF), Rgb(0xFFFFFF), Rgb(0x000000), Rgb(0xFFFCD9)},  // htPlain
    {Rgb(0xFFFFFF), Rgb(0xFF0000), Rgb(0x800080), Rgb(0x0000FF), Rgb(0x004080), "Arial", Rgb(0x336699),
     Rgb(0xFFFFFF), Rgb(0xFFFFFF), Rgb(0x000000), Rgb(0xFFFFCF)},  // htSimple
};

}  // namespace

// Indexed by THTMLTemplate itself, so entry 0 is htCustom's name, while kTemplates starts at htBW;
// the two arrays are offset by one.
const char* const HTMLTemplateNames[10] = {"Custom", "Black&White", "Classic", "ColorFul", "Gray",
                                           "MS_Money", "Murky", "Olive", "Plain", "Simple"};

const RHTMLTemplate* HTMLTemplateRecord(int htmlTemplate) {
  // The subtraction maps htBW to index 0 and htSimple to index 8, the last entry of kTemplates.
  if (htmlTemplate < htBW || htmlTemplate > htSimple) return nullptr;
  return &kTemplates[htmlTemplate - htBW];
}

void ApplyHTMLTemplate(int htmlTemplate, THTMLOptions& htmlOptions, TTableOptions& tableOptions) {
  const RHTMLTemplate* t = HTMLTemplateRecord(htmlTemplate);
  if (!t) return;
  htmlOptions.SetBackgroundColor(t->BackgroundColor);
  htmlOptions.SetLinkColor(t->LinkColor);
  htmlOptions.SetVLinkColor(t->VLinkColor);
  htmlOptions.SetALinkColor(t->ALinkColor);
  htmlOptions.TextFont().Color = t->FontColor;
  htmlOptions.TextFont().Name = t->FontName;
  tableOptions.SetHeadersRowBgColor(t->HeadersRowBgColor);
  tableOptions.SetHeadersRowFontColor(t->HeadersRowFontColor);
  tableOptions.SetTableBgColor(t->TableBgColor);
  tableOptions.SetTableFontColor(t->TableFontColor);
  tableOptions.SetOddRowBgColor(t->OddRowBgColor);
}

std::string HtmlColor(TColor color, TColor fallback) {
  // ColorToRGB resolves role colours and gives fallback for clNone and clDefault; the mask drops
  // the top byte before the swap back to RRGGBB.
  const auto c = static_cast<std::uint32_t>(ColorToRGB(color, fallback)) & 0xFFFFFFu;
  const std::uint32_t rgb = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
  char buf[16];
  // %.6X pads with zeros to six upper-case digits: TColor $00FF0000 gives #0000FF. The buffer
  // holds the seven characters and the terminator.
  std::snprintf(buf, sizeof buf, "#%.6X", static_cast<unsigned>(rgb));
  return buf;
}
