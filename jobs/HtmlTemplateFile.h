// The HTML colour template file (".htf"): the ten page and table colours and the font name of an
// HTML item, so that a look can be saved from one item and loaded into another.
//
//   [HTML options]  Background-color, Font-color, Font-family, LinkColor, VLinkColor, ALinkColor
//   [Table options] Header-bgcolor, Header-color, Table-color, Even_row-bgcolor, Odd_row-bgcolor
//
// Colours are written as decimal integers of the colour value, the font name as text.
#pragma once
#include <string>

class TExportTable;
class TIniFile;

// Writes the eleven values of the item into the INI object (sections and keys not named above
// stay as they are).
void WriteHTMLColorTemplate(const TExportTable& item, TIniFile& ini);
// Updates the file with the eleven values: an existing file keeps its other sections and keys; the
// file is written whole (temporary file, then rename). EFCreateError when it cannot be written.
void SaveHTMLColorTemplate(const TExportTable& item, const std::string& fileName);

// Reads the eleven keys, each defaulting to the item's current value (a value that is not an
// integer counts as missing), sets them through the item's setters in the order above, then makes
// the item's HTML template htCustom.
void ReadHTMLColorTemplate(TExportTable& item, const TIniFile& ini);
// Reads the file: a missing file changes no value (the template still becomes htCustom); a file that
// exists but cannot be read raises.
void LoadHTMLColorTemplate(TExportTable& item, const std::string& fileName);
