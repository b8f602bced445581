// The colour templates of the HTML pages: nine fixed sets of page, link, font and table colours,
// their display names, and the colour notation of the pages.
#pragma once
#include <cstdint>
#include <string>

#include "VortaGraphics.h"

class THTMLOptions;
class TTableOptions;

enum THTMLTemplate : std::uint8_t {
  htCustom,
  htBW,
  htClassic,
  htColorFul,
  htGray,
  htMS_Money,
  htMurky,
  htOlive,
  htPlain,
  htSimple
};

// "Custom", "Black&White", "Classic", ... in the order of THTMLTemplate.
extern const char* const HTMLTemplateNames[10];

// The colours and font of one template. Colours are TColor values ($00BBGGRR).
struct RHTMLTemplate {
  TColor BackgroundColor;      // THTMLOptions.BackgroundColor
  TColor LinkColor;            // THTMLOptions.LinkColor
  TColor VLinkColor;           // THTMLOptions.VLinkColor
  TColor ALinkColor;           // THTMLOptions.ALinkColor
  TColor FontColor;            // colour of THTMLOptions.TextFont
  const char* FontName;        // name of THTMLOptions.TextFont
  TColor HeadersRowBgColor;    // TTableOptions.HeadersRowBgColor
  TColor HeadersRowFontColor;  // TTableOptions.HeadersRowFontColor
  TColor TableBgColor;         // TTableOptions.TableBgColor
  TColor TableFontColor;       // TTableOptions.TableFontColor
  TColor OddRowBgColor;        // TTableOptions.OddRowBgColor
};

// The record of a template; nullptr for htCustom and values outside the enumeration.
const RHTMLTemplate* HTMLTemplateRecord(int htmlTemplate);

// Copies the template's record, field by field in record order, into the body and table options;
// htCustom (and any value without a record) copies nothing.
void ApplyHTMLTemplate(int htmlTemplate, THTMLOptions& htmlOptions, TTableOptions& tableOptions);

// A colour as page text: "#" and six upper-case hexadecimal digits of red, green and blue
// ($00336699 gives "#996633"). Role colours resolve to fixed RGB; clNone and clDefault give
// `fallback` (black for text, white for backgrounds).
std::string HtmlColor(TColor color, TColor fallback = clBlack);
