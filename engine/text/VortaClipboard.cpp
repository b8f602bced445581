/*
 * Keeps one process-wide clipboard target and the exporters that fill it. TVortaMemory exports
 * into a memory stream and then hands the stream's text to the target. TVortaClipboard writes the
 * title, header, captions, rows and footer as lines. Each field is either separated, and quoted
 * when needed, or right-aligned to its column's width. If no target is set, Execute throws before
 * anything is exported.
 */
#include "VortaClipboard.h"

#include "VortaCommon.h"
#include "exceptions.h"
#include "text.h"

namespace {
// Nothing here deletes the target; nullptr means there is none.
TClipboardTarget* g_clipboard = nullptr;
}

TClipboardTarget* ClipboardTarget() { return g_clipboard; }

void SetClipboardTarget(TClipboardTarget* target) { g_clipboard = target; }

TClipboardTarget& Clipboard() {
  // ClipboardTarget gives null instead of throwing, for callers that can do without a clipboard.
  if (!g_clipboard) throw Exception("No clipboard available");
  return *g_clipboard;
}

// ------------------------------------------------------------------------------------------------
// TVortaMemory

const TClassInfo& TVortaMemory::StaticClassInfo() {
  static const TClassInfo info("TVortaMemory", &TVorta::StaticClassInfo());
  return info;
}

void TVortaMemory::Execute() {
  // Without a clipboard nothing is exported at all.
  TClipboardTarget& target = Clipboard();
  // The whole export is built in memory and only then handed to the target, so an export that
  // throws never calls SetText.
  TMemoryStream memory;
  ExportToStream(memory);
  target.SetText(memory.DataString());
}

// ------------------------------------------------------------------------------------------------
// TVortaClipboard

const TClassInfo& TVortaClipboard::StaticClassInfo() {
  static const TClassInfo info = [] {
    TClassInfo ci("TVortaClipboard", &TVortaMemory::StaticClassInfo());
    Publish(ci, {"Header", "Footer", "AllowCaptions", "Captions", "UserFormats", "Formats", "OnFetchedRecord"});
    ci.Add(MakeProp<TVortaClipboard, int>(
        "ExportType", TTypeKind::tkEnumeration,
        [](const TVortaClipboard& x) { return static_cast<int>(x.ExportType()); },
        [](TVortaClipboard& x, int v) {
          // Other values are ignored and the current type stays.
          if (v == etSeparated || v == etFixed) x.SetExportType(static_cast<TVClipboardExportType>(v));
        }));
    ci.Add(MakeProp<TVortaClipboard, char>(
        "Separator", TTypeKind::tkChar, [](const TVortaClipboard& x) { return x.Separator; },
        [](TVortaClipboard& x, char v) { x.Separator = v; }));
    ci.Add(MakeProp<TVortaClipboard, int>(
        "Spacing", TTypeKind::tkInteger, [](const TVortaClipboard& x) { return x.Spacing; },
        [](TVortaClipboard& x, int v) { x.Spacing = v; }));
    ci.Add(MakeProp<TVortaClipboard, std::string>(
        "ClipboardViewer", TTypeKind::tkString, [](const TVortaClipboard& x) { return x.ClipboardViewer; },
        [](TVortaClipboard& x, std::string v) { x.ClipboardViewer = std::move(v); }));
    return ci;
  }();
  return info;
}

TVortaClipboard::TVortaClipboard() : Separator(ListSeparator()) {}

void TVortaClipboard::SetExportType(TVClipboardExportType type) {
  exportType_ = type;
  // Only the fixed layout needs column widths, so the width pass runs only for it.
  AutoCalcColWidth = type == etFixed;
}

void TVortaClipboard::BeginExport() {
  TVortaMemory::BeginExport();
  // Derived again from the type here, so a value set directly after SetExportType does not decide
  // this export.
  AutoCalcColWidth = exportType_ == etFixed;
  TVortaWriter& w = Writer();
  if (!Title.empty()) w.WriteLine(Title);
  const std::string header = Header.Text();
  if (!header.empty()) w.WriteLine(header);
}

void TVortaClipboard::EndExport() {
  const std::string footer = Footer.Text();
  // The footer is written only while a writer exists.
  if (HasWriter() && !footer.empty()) Writer().WriteLine(footer);
  TVortaMemory::EndExport();
}

void TVortaClipboard::WriteCaptionRow() { Writer().WriteLine(GetCaptionRow()); }

void TVortaClipboard::WriteDataRow() { Writer().WriteLine(GetDataRow(true)); }

// Separated: the text and the separator; a text that holds the separator, a double quote or a
// line break is put in double quotes (inner ones doubled) so that it stays one value when pasted.
// Fixed: right-aligned in the column's width, nothing between columns.
std::string TVortaClipboard::Field(const std::string& text, int colIndex) {
  if (exportType_ == etFixed) {
    // A colIndex outside the columns is given width 0.
    const int width = colIndex >= 0 && colIndex < Columns().Count() ? Columns().Items(colIndex).Width : 0;
    return TVortaWriter::PadLeft(text, ' ', width);
  }
  bool quote = false;
  // A single match is enough: the scan stops at the first character that forces quotes.
  for (char c : text)
    if (c == Separator || c == '"' || c == '\r' || c == '\n') {
      quote = true;
      break;
    }
  // Example: with separator ',' the text a"b becomes "a""b" in quotes. A text with none of these
  // characters stays as it is.
  std::string r = quote ? "\"" + StringReplaceAll(text, "\"", "\"\"") + "\"" : text;
  // Every field ends with the separator, the row's last field included.
  r.push_back(Separator);
  return r;
}

std::string TVortaClipboard::GetColCaption(int index) { return Field(TVortaMemory::GetColCaption(index), index); }

std::string TVortaClipboard::GetColData(TVortaCol& cell) {
  return Field(TVortaMemory::GetColData(cell), cell.ColIndex);
}
