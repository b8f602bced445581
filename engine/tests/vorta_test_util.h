// Shared fixtures for exporter tests: a small in-memory table and a recording exporter.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "Vorta.h"
#include "dataset.h"
#include "streams.h"

// ID (integer), NAME (string 20), PRICE (float), rows 1..n with NAME "rowK" and PRICE K.5.
inline std::unique_ptr<TMemDataSet> MakeNumberedTable(int n) {
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("ID", ftInteger, 0, 11);
  ds->AddFieldDef("NAME", ftString, 20);
  ds->AddFieldDef("PRICE", ftFloat, 0, 10);
  for (int i = 1; i <= n; ++i) ds->AppendRow({std::to_string(i), "row" + std::to_string(i), std::to_string(i) + ".5"});
  ds->Open();
  return ds;
}

// Writes "C:" captions and "D<RowCounter>:" rows with raw values separated by "|", and logs
// every operation the loop calls.
class TRecordingExporter : public TVortaFormatText {
public:
  std::vector<std::string> Log;
  bool Formatted = false;

  void BeginExport() override {
    TVortaFormatText::BeginExport();
    Log.push_back("BeginExport");
  }
  void BeforeExport() override { Log.push_back("BeforeExport"); }
  void AfterExport() override { Log.push_back("AfterExport"); }
  void EndExport() override {
    Log.push_back("EndExport");
    TVortaFormatText::EndExport();
  }
  void WriteCaptionRow() override {
    Log.push_back("Captions");
    std::string line;
    for (int i = 0; i < Columns().Count(); ++i) line += (i ? "|" : "") + GetColCaption(i);
    Writer().WriteLine("C:" + line);
  }
  void WriteDataRow() override {
    Log.push_back("Row" + std::to_string(RowCounter));
    std::string line;
    for (int i = 0; i < Row().Count(); ++i) line += (i ? "|" : "") + Row().Items(i).GetExportValue(Formatted);
    Writer().WriteLine("D" + std::to_string(RowCounter) + ":" + line);
  }
  std::string Run() {
    TMemoryStream m;
    ExportToStream(m);
    return m.DataString();
  }
};
