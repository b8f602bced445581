// The table of export formats: for each format its enumerator, the name the wizard lists it under,
// its file extensions and file dialog filter, its own part of the options (template section and
// wizard page), the exporter it makes, how its options are copied, read and written, and what the
// wizard shows for it. Code that asks what a format has reads the table; a new format is its family
// folder, its enumerator and extension, its exporter member of TExportComponents (unless it shares
// one), and one row here. A new option page or new own options also get their sheet in the wizard
// (TfrmExportOptions::FormatPage) and their merge rules; one test checks every such list against
// the rows.
#pragma once
#include <cstdint>
#include <memory>
#include <span>

#include "ExporterTemplate.h"  // TExporterClass
#include "TemplateKeys.h"      // TTemplateNotes
#include "tbClasses.h"

class TVorta;
class TIniFile;
class TExportComponents;
struct TOptionTemplateView;

// The format's own options: the part of the template and the settings only it has. Word and RTF
// share theirs.
enum class TFormatOptions : std::uint8_t { None, XLS, RTF, HTML, TXT, CSV, XML, PDF, SQL };
// The wizard's option page of the format's own options. TXT and CSV share the text page.
enum class TFormatPage : std::uint8_t { None, XLS, RTF, HTML, Text, XML, PDF, SQL };

// A row gives what differs from the defaults here, which most formats share.
struct TExportFormat {
  TAllowedExport Type;
  const char* Name;        // as the wizard lists the formats
  const char* FileFilter;  // the destination dialog's filter; empty without a file to choose
  const char* OtherExtension = "";  // an extension that also names the format ("htm"), besides ExportExtension
  bool Default = false;             // the format an item gets when nothing names one

  // Where the output goes.
  bool ToFile = true;       // a file (not the clipboard): its name takes the format's extension
  bool ChoosesFile = true;  // the user names the file (a real format writing one)

  // What the item edits, and so what its option template holds.
  TFormatOptions Options = TFormatOptions::None;
  TFormatPage Page = TFormatPage::None;
  bool FormatsPage = true;       // display formats and user formats
  bool OwnNullText = false;      // the format's own page edits the NULL text, without the formats page
  bool HeaderFooterPage = true;  // header and footer
  bool CaptionsPage = true;      // captions (and the widths and alignments below)
  bool Align = false;            // a column alignment per field
  bool Width = false;            // a column width per field

  // The exporter: the console's own one, and the run's shared one with the item's settings copied.
  TExporterClass Exporter = {nullptr, nullptr, nullptr};
  TVorta* (*ComponentOf)(TExportComponents& components) = nullptr;
  void (*CopySettings)(const TExportTable& item, TVorta& exporter) = nullptr;  // the format's own settings
  // The format's own part of the item's option template.
  void (*WriteOptions)(const TExportTable& item, const TOptionTemplateView& view, TIniFile& ini) = nullptr;
  void (*ReadOptions)(TExportTable& item, TOptionTemplateView& view, const TIniFile& ini,
                      TTemplateNotes* notes) = nullptr;
};

// Every format, in the order the wizard lists them (aeNone is no format and has no row).
std::span<const TExportFormat> ExportFormats();
// The position of a type's row in ExportFormats(); -1 for aeNone and values outside the enumeration.
int ExportFormatIndex(int type);
// The row of a type; aeNone and values outside the enumeration get a row of no format (no
// exporter, no file to choose, no option page).
const TExportFormat& ExportFormatOf(int type);
// The format an item gets when nothing names one.
const TExportFormat& DefaultExportFormat();
