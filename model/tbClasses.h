// The settings of one export item: where the data comes from, where it goes, how it is formatted,
// its columns and every option of every output format. Each option is a published property (the
// run-time property table) whose setter announces a real change through OnChangeEx with the
// property's name, so that options can be copied between items by name.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "pdf/PdfDocument.h"
#include "pdf/VortaPDF.h"
#include "rtf/VortaRTF.h"
#include "Vorta.h"
#include "html/VortaHTML.h"
#include "html/HtmlTemplates.h"
#include "sql/VortaSQL.h"
#include "text/VortaASCII.h"
#include "xml/VortaXML.h"
#include "VortaCommon.h"
#include "VortaGraphics.h"
#include "VortaPage.h"
#include "xls/VortaXLS.h"
#include "xls/XlsFormats.h"
#include "dataset.h"
#include "properties.h"
#include "stringlist.h"
#include "tbOptionAccess.h"

// The export format of an item. The ordinal is stored in option templates and configuration files:
// keep the order.
enum TAllowedExport : std::uint8_t {
  aeXLS, aeWord, aeRTF, aeHTML, aeTXT, aeXML, aeDBF, aePDF, aeCSV, aeDIFF, aeSylk, aeLaTeX, aeSQL,
  aeClipboard, aeNone
};
constexpr int AllowedExportCount = aeNone + 1;

// The file extension of each format, without the dot, by ordinal (empty for the clipboard and none);
// the table of formats is checked against it.
extern const std::array<const char*, AllowedExportCount> ExportExtensions;
// ExportExtensions[type]; empty for a value outside the enumeration.
std::string ExportExtension(int type);
// The file name an output gets from a table or query name: "/" and every control character (codes 0
// to 31 and 127) become "_", so that the name stays in its folder and never breaks a line.
std::string SafeFileName(std::string_view name);

class TExportTable;
class TExportFields;

// One column of an export item.
class TExportField {
public:
  explicit TExportField(TExportFields& collection);
  TExportField(const TExportField&) = delete;
  TExportField& operator=(const TExportField&) = delete;

  TExportTable* Table = nullptr;  // not owned
  int FieldNo = 0;
  std::string FieldName;
  std::string Caption;
  TVortaColType ColType = ectUnknown;
  int Width = 0;
  TVortaColAlign Align = ecaLeft;
  std::string UserFormat;
  bool IsBlob = false;
  bool NotExported = true;
  bool CustomFormat = false;
  TxlsFieldFormat* XLSFieldFormat = nullptr;  // an item of the table's XLSFieldFormats, not owned

  // Fills the field from a source column; a null field changes nothing.
  void AssignFromField(const TField* Field);
  // The column type takes a display format (integer, float, currency, date, time, date-time).
  bool HasUserFormat() const;

  TExportFields& Collection() const { return *collection_; }
  // The field's position in its collection.
  int Index() const;

private:
  TExportFields* collection_;
};

// The columns of an export item; owns its fields.
class TExportFields {
public:
  explicit TExportFields(TExportTable* table) : Table(table) {}
  TExportFields(const TExportFields&) = delete;
  TExportFields& operator=(const TExportFields&) = delete;

  TExportTable* Table;  // the item that owns the collection

  TExportField& Add();
  int Count() const { return static_cast<int>(items_.size()); }
  // EListError outside the collection.
  TExportField& Items(int index) const;
  TExportField& operator[](int index) const { return Items(index); }
  void Delete(int index);
  void Clear() { items_.clear(); }
  // Position of the first field whose name equals FieldName without regard to case, or -1.
  int IndexOf(std::string_view FieldName) const;
  int IndexOfItem(const TExportField* field) const;
  // Hands out every field and leaves the collection empty / puts fields handed out before back in
  // place of the current ones (a field keeps its collection).
  std::vector<std::unique_ptr<TExportField>> TakeAll();
  void PutBack(std::vector<std::unique_ptr<TExportField>> Fields);

private:
  std::vector<std::unique_ptr<TExportField>> items_;
};

// The change notice: the table that changed and the name of the changed property.
using TetExNotifyEvent = std::function<void(TExportTable* Sender, const std::string& PropName)>;

class TExportTable : public TObject, public TFormatOptionAccess<TExportTable> {
public:
  // NoAutoExtension: true for the table that edits several items at once, whose file name never
  // follows the export type.
  explicit TExportTable(bool NoAutoExtension);
  ~TExportTable() override;
  TExportTable(const TExportTable&) = delete;
  TExportTable& operator=(const TExportTable&) = delete;

  // --- Public fields ---
  TExportFields Fields;
  bool NoAutoExtension;
  std::string DatabaseName;
  std::string TableName;  // "schema.table", or the query's name for a query item
  bool IsQuery = false;
  TStringList SQL;
  std::string FileName;
  // The PDF page geometry in whole points (1/72 inch).
  int PDFPageWidthDots = 0;
  int PDFPageHeightDots = 0;
  int PDFMarginLeftDots = 0;
  int PDFMarginRightDots = 0;
  int PDFMarginTopDots = 0;
  int PDFMarginBottomDots = 0;

  TetExNotifyEvent OnChangeEx;

  // The item's values of a format's options (the struct a descriptor's member belongs to).
  template <class O>
  const O& OptionValues(const TOptionDescriptor<O>&) const { return std::get<O>(options_); }
  // The item's values of a format's options, by their struct.
  template <class O>
  const O& Options() const { return std::get<O>(options_); }
  // An option by its descriptor, announced by its property's name where it changes (one option by
  // its member: Set<&TCSVOptions::CSVComma>(';'), read by Get<&TCSVOptions::CSVComma>()).
  template <class O>
  void SetOption(const TOptionDescriptor<O>& d, const TOptionValue& v) {
    O& values = OptionValues(d);
    if (d.Holds(values, v)) return;
    d.Assign(values, v);
    Changed(d.Property);
  }
  // Each option of the struct in turn, in the order of its descriptors.
  template <class O>
  void SetOptions(const O& v) {
    for (const TOptionDescriptor<O>& d : O::Options()) SetOption(d, d.Value(v));
  }

  // --- General ---
  bool ShowFile() const { return showFile_; }
  void SetShowFile(bool v);
  bool PrintFile() const { return printFile_; }
  void SetPrintFile(bool v);
  TAllowedExport ExportType() const { return exportType_; }
  // Also gives FileName the format's extension (not on a NoAutoExtension table, not for the clipboard).
  void SetExportType(TAllowedExport v);
  bool GoToFirstRecord() const { return goToFirstRecord_; }
  void SetGoToFirstRecord(bool v);
  int SkipRecCount() const { return skipRecCount_; }
  void SetSkipRecCount(int v);
  int ExportRecCount() const { return exportRecCount_; }  // 0: all records
  void SetExportRecCount(int v);
  bool AllowCaptions() const { return allowCaptions_; }
  void SetAllowCaptions(bool v);

  // --- Display formats (a format change moves the fields that still use the old format along) ---
  const std::string& IntegerFormat() const { return integerFormat_; }
  void SetIntegerFormat(std::string_view v);
  const std::string& FloatFormat() const { return floatFormat_; }
  void SetFloatFormat(std::string_view v);
  const std::string& DateFormat() const { return dateFormat_; }
  void SetDateFormat(std::string_view v);
  const std::string& TimeFormat() const { return timeFormat_; }
  void SetTimeFormat(std::string_view v);
  const std::string& DateTimeFormat() const { return dateTimeFormat_; }
  void SetDateTimeFormat(std::string_view v);
  const std::string& CurrencyFormat() const { return currencyFormat_; }
  void SetCurrencyFormat(std::string_view v);
  const std::string& BooleanTrue() const { return booleanTrue_; }
  void SetBooleanTrue(std::string_view v);
  const std::string& BooleanFalse() const { return booleanFalse_; }
  void SetBooleanFalse(std::string_view v);
  const std::string& NullString() const { return nullString_; }
  void SetNullString(std::string_view v);
  // Several lines, separated by line feeds.
  const std::string& Header() const { return header_; }
  void SetHeader(std::string_view v);
  const std::string& Footer() const { return footer_; }
  void SetFooter(std::string_view v);

  // --- RTF and Word ---
  TFont& RTFDefaultFont() { return rtfDefaultFont_; }
  const TFont& RTFDefaultFont() const { return rtfDefaultFont_; }
  // Copies the given font (EAssignError for an object that is not a font).
  void SetRTFDefaultFont(const TObject& v) { rtfDefaultFont_.Assign(v); }
  TFont& RTFHeaderFont() { return rtfHeaderFont_; }
  const TFont& RTFHeaderFont() const { return rtfHeaderFont_; }
  void SetRTFHeaderFont(const TObject& v) { rtfHeaderFont_.Assign(v); }

  // --- Excel ---
  TxlsFieldFormats& XLSFieldFormats() { return xlsFieldFormats_; }
  const TxlsFieldFormats& XLSFieldFormats() const { return xlsFieldFormats_; }
  // Copies the collection; each field is linked again to the copied format of its name (none when
  // the copy has no format of that name).
  void SetXLSFieldFormats(const TObject& v);
  TxlsFormat& XLSHeaderFormat() { return xlsHeaderFormat_; }
  const TxlsFormat& XLSHeaderFormat() const { return xlsHeaderFormat_; }
  void SetXLSHeaderFormat(const TObject& v) { xlsHeaderFormat_.Assign(v); }
  TxlsFormat& XLSCaptionFormat() { return xlsCaptionFormat_; }
  const TxlsFormat& XLSCaptionFormat() const { return xlsCaptionFormat_; }
  void SetXLSCaptionFormat(const TObject& v) { xlsCaptionFormat_.Assign(v); }
  TxlsFormat& XLSAggregateFormat() { return xlsAggregateFormat_; }
  const TxlsFormat& XLSAggregateFormat() const { return xlsAggregateFormat_; }
  void SetXLSAggregateFormat(const TObject& v) { xlsAggregateFormat_.Assign(v); }
  TxlsFormat& XLSFooterFormat() { return xlsFooterFormat_; }
  const TxlsFormat& XLSFooterFormat() const { return xlsFooterFormat_; }
  void SetXLSFooterFormat(const TObject& v) { xlsFooterFormat_.Assign(v); }
  TxlsFormats& XLSStripFormats() { return xlsStripFormats_; }
  const TxlsFormats& XLSStripFormats() const { return xlsStripFormats_; }
  void SetXLSStripFormats(const TObject& v) { xlsStripFormats_.Assign(v); }

  // --- HTML ---
  bool HTMLUseMultiFileExport() const { return htmlUseMultiFileExport_; }
  void SetHTMLUseMultiFileExport(bool v);
  // The page set as it is exported and stored: no record count while multi-file export is off.
  THTMLPageSetOptions HTMLPageSet() const;
  THTMLTemplate HTMLTemplate() const { return htmlTemplate_; }
  // A colour template (htBW .. htSimple) sets the page and table colours and the font name through
  // their setters; htCustom sets nothing. Changing a colour later keeps the template.
  void SetHTMLTemplate(THTMLTemplate v);
  const THTMLTableSpacing& HTMLTableSpacing() const { return Options<THTMLTableSpacing>(); }

  // --- PDF ---
  TPDFFont& PDFHeaderFont() { return pdfHeaderFont_; }
  const TPDFFont& PDFHeaderFont() const { return pdfHeaderFont_; }
  // Copies all of the given font, its resource name included (EAssignError for another object).
  void SetPDFHeaderFont(const TObject& v) { pdfHeaderFont_.Assign(v); }
  TPDFFont& PDFCaptionFont() { return pdfCaptionFont_; }
  const TPDFFont& PDFCaptionFont() const { return pdfCaptionFont_; }
  void SetPDFCaptionFont(const TObject& v) { pdfCaptionFont_.Assign(v); }
  TPDFFont& PDFDataFont() { return pdfDataFont_; }
  const TPDFFont& PDFDataFont() const { return pdfDataFont_; }
  void SetPDFDataFont(const TObject& v) { pdfDataFont_.Assign(v); }
  TPDFFont& PDFFooterFont() { return pdfFooterFont_; }
  const TPDFFont& PDFFooterFont() const { return pdfFooterFont_; }
  void SetPDFFooterFont(const TObject& v) { pdfFooterFont_.Assign(v); }
  const TPDFTableSpacing& PDFTableSpacing() const { return Options<TPDFTableSpacing>(); }
  void SetPDFTableSpacing(const TPDFTableSpacing& v) { SetOptions(v); }
  TVortaPageFormat PDFPageFormat() const { return pdfPageFormat_; }
  // Every format but pfUser sets the page to that format's portrait size.
  void SetPDFPageFormat(TVortaPageFormat v);
  // Page size and margins in PDFPageUnits (stored in points). Writing the width or the height
  // always switches the format to pfUser.
  double PDFPageWidth() const;
  void SetPDFPageWidth(double v);
  double PDFPageHeight() const;
  void SetPDFPageHeight(double v);
  TVortaUnits PDFPageUnits() const { return pdfPageUnits_; }
  // Converts nothing: the stored points stay, the values read change with the unit.
  void SetPDFPageUnits(TVortaUnits v);
  TVortaPageOrientation PDFPageOrientation() const { return pdfPageOrientation_; }
  // Swaps width and height and rotates the margins.
  void SetPDFPageOrientation(TVortaPageOrientation v);
  double PDFPageMarginLeft() const;
  void SetPDFPageMarginLeft(double v);
  double PDFPageMarginRight() const;
  void SetPDFPageMarginRight(double v);
  double PDFPageMarginTop() const;
  void SetPDFPageMarginTop(double v);
  double PDFPageMarginBottom() const;
  void SetPDFPageMarginBottom(double v);

  // --- Fields ---
  // Gives every field of ColType that has no format of its own and still uses OldFormat the
  // format NewFormat.
  void UpdateFieldFormats(TVortaColType ColType, const std::string& OldFormat, const std::string& NewFormat);
  // Rebuilds Fields and XLSFieldFormats from the item's source (an empty result of the table or
  // query on the server), one field per column in column order. A column whose name (without
  // regard to case) a field had before gets that field's settings back: caption, width, alignment,
  // whether it is exported, its own format (while its type takes one) and its Excel field format.
  // New columns get the defaults; fields whose column is gone go. Errors of the server reach the
  // caller and leave the fields as they were.
  void LoadFields();
  // Appends a field for a source column, with its own Excel field format.
  void AddField(TField& Field);

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

private:
  void Changed(const char* PropName);
  template <class O>
  O& OptionValues(const TOptionDescriptor<O>&) { return std::get<O>(options_); }
  template <class T, class V>
  void Change(T& field, V&& value, const char* PropName);
  void ChangeFormat(std::string& field, std::string_view value, TVortaColType colType, const char* PropName);
  void ChangeDots(int& dots, double value, const char* PropName);
  void RelinkXLSFieldFormats();
  void KeepFieldSettings(const std::vector<std::unique_ptr<TExportField>>& Old, const std::vector<int>& OldFormat,
                         const TxlsFieldFormats& OldFormats);

  bool showFile_ = false;
  bool printFile_ = false;
  TAllowedExport exportType_ = aeXLS;
  bool goToFirstRecord_ = true;
  int skipRecCount_ = 0;
  int exportRecCount_ = 0;
  bool allowCaptions_ = true;
  std::string integerFormat_, floatFormat_, dateFormat_, timeFormat_, dateTimeFormat_, currencyFormat_;
  std::string booleanTrue_, booleanFalse_, nullString_;
  std::string header_, footer_;

  TFont rtfDefaultFont_, rtfHeaderFont_;

  TxlsFieldFormats xlsFieldFormats_;
  TxlsFormat xlsHeaderFormat_, xlsCaptionFormat_, xlsAggregateFormat_, xlsFooterFormat_;
  TxlsFormats xlsStripFormats_;

  THTMLTemplate htmlTemplate_ = htCustom;
  bool htmlUseMultiFileExport_ = false;

  TPDFFont pdfHeaderFont_{"HeaderFont"};
  TPDFFont pdfCaptionFont_{"CaptionFont"};
  TPDFFont pdfDataFont_{"DataFont"};
  TPDFFont pdfFooterFont_{"FooterFont"};
  TVortaPageFormat pdfPageFormat_ = pfUser;
  TVortaUnits pdfPageUnits_ = unInch;
  TVortaPageOrientation pdfPageOrientation_ = poPortrait;
  TOptionStructs options_;
};
