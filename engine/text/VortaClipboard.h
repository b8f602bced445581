// Clipboard exporters: TVortaMemory runs an export into memory and hands the text to the
// clipboard; TVortaClipboard writes the rows as separated or fixed-width text.
//
// The engine knows no clipboard of its own: a program that has one (the wizard, through Qt)
// installs a TClipboardTarget; without one, an export to the clipboard fails with
// "No clipboard available".
#pragma once
#include <string>

#include "Vorta.h"

// Where clipboard text goes. The text is UTF-8.
class TClipboardTarget {
public:
  virtual ~TClipboardTarget() = default;
  // Replaces what the clipboard holds.
  virtual void SetText(const std::string& text) = 0;
};

// The process's clipboard target (not owned); none until a program installs one.
TClipboardTarget* ClipboardTarget();
void SetClipboardTarget(TClipboardTarget* target);
// The installed target; Exception "No clipboard available" when there is none.
TClipboardTarget& Clipboard();

class TVortaMemory : public TVorta {
public:
  // Exports into memory and puts the text on the clipboard; an export that fails leaves the
  // clipboard as it was.
  void Execute() override;

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

enum TVClipboardExportType { etSeparated, etFixed };

class TVortaClipboard : public TVortaMemory {
public:
  TVortaClipboard();

  TVClipboardExportType ExportType() const { return exportType_; }
  // Stores the type; the width pass runs for fixed-width text only.
  void SetExportType(TVClipboardExportType type);

  char Separator;                              // after every separated value
  int Spacing = 2;                             // kept with the settings; unused by the export
  std::string ClipboardViewer = "Clipbrd.exe"; // kept with the settings; unused by the export

  void BeginExport() override;
  void EndExport() override;
  void WriteCaptionRow() override;
  void WriteDataRow() override;
  std::string GetColCaption(int index) override;
  std::string GetColData(TVortaCol& cell) override;

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

private:
  std::string Field(const std::string& text, int colIndex);
  TVClipboardExportType exportType_ = etSeparated;
};
