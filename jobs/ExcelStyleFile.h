// The Excel style file (".xst"): the strip styles of an Excel item on their own, one format section
// per style ("XLS_STYLE_0", "XLS_STYLE_1", ...), so that a set of styles can be saved from one item
// and loaded into another. Also the style-list steps that the option template shares.
#pragma once
#include <string>
#include <string_view>

class TExportTable;
class TIniFile;
class TxlsFormats;

// Writes one section "XLS_STYLE_" + index (decimal, from 0) per style, in list order.
void WriteXLSStyles(const TxlsFormats& styles, TIniFile& ini);
// Writes the styles to the file, replacing its whole content (temporary file, then rename).
// EFCreateError "Cannot create file "%s". %s" when the file cannot be written.
void SaveXLSStylesToFile(const TxlsFormats& styles, const std::string& fileName);

// Replaces the item's strip styles by one style per section whose name begins with "XLS_STYLE_"
// (any letter case), in the order of the sections in the file; other sections are ignored and the
// strip type is not touched. Keys missing from a section take the format reader's defaults. A
// colour that does not convert raises EConvertError; the styles read before it stay.
void ReadXLSStyles(TExportTable& item, const TIniFile& ini);
// Reads the file (a missing file reads as empty: the item ends without strip styles).
void LoadXLSStylesFromFile(TExportTable& item, const std::string& fileName);

// Deletes every strip style of the item, the last first, reporting "XLSStripFormats" through the
// item's OnChangeEx after each deletion.
void DeleteXLSStyles(TExportTable& item);
// Reads the section into a new style appended to the item's strip styles and reports
// "XLSStripFormats". A section that does not read (a colour that does not convert) raises before
// anything is appended.
void AppendXLSStyle(TExportTable& item, const TIniFile& ini, std::string_view section);
