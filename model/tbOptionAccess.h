// The options of the formats declared by descriptors, as the export item and the wizard's options
// frame both hold them: one struct a format part, and one way to read and set a single option.
#pragma once
#include <tuple>
#include <type_traits>
#include <utility>

#include "VortaGraphics.h"
#include "VortaOptions.h"
#include "html/VortaHTML.h"
#include "pdf/VortaPDF.h"
#include "rtf/VortaRTF.h"
#include "sql/VortaSQL.h"
#include "text/VortaASCII.h"
#include "xls/VortaXLS.h"
#include "xml/VortaXML.h"

// Every struct of options declared by descriptors.
using TOptionStructs = std::tuple<THTMLTableSpacing, TPDFTableSpacing, TCSVOptions, TTXTOptions, TXLSSheetOptions,
                                  TRTFPageOptions, THTMLPageOptions, THTMLPageSetOptions, THTMLBodyOptions,
                                  THTMLTableLook, TXMLDeclaration, TSQLOptions>;

// An option by the struct member that holds it, for a holder D of TOptionStructs that gives its
// values of a struct (Options<O>()) and sets an option through its descriptor (SetOption(d, value)):
//   item.Get<&TCSVOptions::CSVComma>()      the holder's value
//   item.Set<&TCSVOptions::CSVComma>(';')   as SetOption(OptionOf<&TCSVOptions::CSVComma>(), ';')
// Set does what the holder's SetOption does: the export item announces a change, the frame shows the
// value and hands it to its item. The options the program reads or sets by name have their accessors
// here, once for both holders.
template <class D>
class TFormatOptionAccess {
  // The type of the struct member M.
  template <auto M>
  using ValueOf = std::remove_cvref_t<decltype(std::declval<const typename TMemberOf<M>::Owner&>().*M)>;

public:
  template <auto M>
  const ValueOf<M>& Get() const {
    return static_cast<const D&>(*this).template Options<typename TMemberOf<M>::Owner>().*M;
  }
  template <auto M>
  void Set(const ValueOf<M>& v) {
    static_cast<D&>(*this).SetOption(OptionOf<M>(), TOptionValue(static_cast<typename TMemberOf<M>::Stored>(v)));
  }

  // --- Excel ---
  TxlsStripType XLSStripType() const { return Get<&TXLSSheetOptions::StripType>(); }

  // --- HTML: the page ---
  TUsingCSS HTMLUsingCSS() const { return Get<&THTMLPageOptions::UsingCSS>(); }
  void SetHTMLUsingCSS(TUsingCSS v) { Set<&THTMLPageOptions::UsingCSS>(v); }
  void SetHTMLCSSFileName(const std::string& v) { Set<&THTMLPageOptions::CSSFileName>(v); }
  bool HTMLGenerateIndex() const { return Get<&THTMLPageSetOptions::GenerateIndex>(); }
  bool HTMLNavigationOnTop() const { return Get<&THTMLPageSetOptions::NavigationOnTop>(); }
  bool HTMLNavigationOnBottom() const { return Get<&THTMLPageSetOptions::NavigationOnBottom>(); }

  // --- HTML: the colours and the font a colour template sets ---
  TColor HTMLBackgroundColor() const { return Get<&THTMLBodyOptions::BackgroundColor>(); }
  void SetHTMLBackgroundColor(TColor v) { Set<&THTMLBodyOptions::BackgroundColor>(v); }
  void SetHTMLBackgroundFileName(const std::string& v) { Set<&THTMLBodyOptions::BackgroundFileName>(v); }
  TColor HTMLVLinkColor() const { return Get<&THTMLBodyOptions::VLinkColor>(); }
  void SetHTMLVLinkColor(TColor v) { Set<&THTMLBodyOptions::VLinkColor>(v); }
  TColor HTMLLinkColor() const { return Get<&THTMLBodyOptions::LinkColor>(); }
  void SetHTMLLinkColor(TColor v) { Set<&THTMLBodyOptions::LinkColor>(v); }
  TColor HTMLALinkColor() const { return Get<&THTMLBodyOptions::ALinkColor>(); }
  void SetHTMLALinkColor(TColor v) { Set<&THTMLBodyOptions::ALinkColor>(v); }
  const std::string& HTMLFontName() const { return Get<&THTMLBodyOptions::FontName>(); }
  void SetHTMLFontName(const std::string& v) { Set<&THTMLBodyOptions::FontName>(v); }
  TColor HTMLFontColor() const { return Get<&THTMLBodyOptions::FontColor>(); }
  void SetHTMLFontColor(TColor v) { Set<&THTMLBodyOptions::FontColor>(v); }
  const std::string& HTMLTableBackgroundFileName() const { return Get<&THTMLTableLook::BackgroundFileName>(); }
  void SetHTMLTableBackgroundFileName(const std::string& v) { Set<&THTMLTableLook::BackgroundFileName>(v); }
  TColor HTMLOddRowBgColor() const { return Get<&THTMLTableLook::OddRowBgColor>(); }
  void SetHTMLOddRowBgColor(TColor v) { Set<&THTMLTableLook::OddRowBgColor>(v); }
  TColor HTMLHeadersRowFontColor() const { return Get<&THTMLTableLook::HeadersRowFontColor>(); }
  void SetHTMLHeadersRowFontColor(TColor v) { Set<&THTMLTableLook::HeadersRowFontColor>(v); }
  TColor HTMLTableFontColor() const { return Get<&THTMLTableLook::TableFontColor>(); }
  void SetHTMLTableFontColor(TColor v) { Set<&THTMLTableLook::TableFontColor>(v); }
  TColor HTMLTableBgColor() const { return Get<&THTMLTableLook::TableBgColor>(); }
  void SetHTMLTableBgColor(TColor v) { Set<&THTMLTableLook::TableBgColor>(v); }
  TColor HTMLHeadersRowBgColor() const { return Get<&THTMLTableLook::HeadersRowBgColor>(); }
  void SetHTMLHeadersRowBgColor(TColor v) { Set<&THTMLTableLook::HeadersRowBgColor>(v); }

  // --- SQL ---
  void SetSQLTableName(const std::string& v) { Set<&TSQLOptions::TableName>(v); }
};
