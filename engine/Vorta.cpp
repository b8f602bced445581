// The exporter base, its writer and the export loop.
#include "Vorta.h"

#include <algorithm>
#include <map>

#include "exceptions.h"
#include "files.h"
#include "format.h"
#include "text.h"

// ----------------------------------------------------------------------------------------------
// Writer

std::string TVortaWriter::AlignmentText(int align) const {
  // Any value outside the three known alignments gives "Unknown alignment" instead of throwing.
  switch (align) {
    case ecaLeft: return "Left alignment";
    case ecaCenter: return "Center alignment";
    case ecaRight: return "Right alignment";
    default: return "Unknown alignment";
  }
}

// Every line ends with CR LF, whatever the platform.
void TVortaWriter::WriteLine(std::string_view s) {
  Write(s);
  Write("\r\n");
}

// A count of zero or less still writes an empty line with its CR LF.
void TVortaWriter::CharLine(char ch, int count) {
  WriteLine(count > 0 ? std::string(static_cast<std::size_t>(count), ch) : std::string());
}

// The width counts what Utf8Length gives for s, not its bytes. A text already as long as len, or
// longer, is returned unchanged and never cut. For example, PadLeft("ab", '.', 5) gives "...ab".
std::string TVortaWriter::PadLeft(std::string_view s, char ch, int len) {
  int n = len - static_cast<int>(Utf8Length(s));
  return n > 0 ? std::string(static_cast<std::size_t>(n), ch) + std::string(s) : std::string(s);
}

std::string TVortaWriter::PadRight(std::string_view s, char ch, int len) {
  int n = len - static_cast<int>(Utf8Length(s));
  return n > 0 ? std::string(s) + std::string(static_cast<std::size_t>(n), ch) : std::string(s);
}

// An odd remainder puts the extra fill on the right: PadCenter("ab", '*', 5) has total 3, left 1
// and right 2, giving "*ab**".
std::string TVortaWriter::PadCenter(std::string_view s, char ch, int len) {
  int total = len - static_cast<int>(Utf8Length(s));
  if (total <= 0) return std::string(s);
  int left = total / 2, right = total - left;
  std::string r;
  if (left > 0) r.append(static_cast<std::size_t>(left), ch);
  r.append(s);
  if (right > 0) r.append(static_cast<std::size_t>(right), ch);
  return r;
}

// ----------------------------------------------------------------------------------------------
// Property table

namespace {

// Binds a TVorta data member to a property record of value type V, so the table below can name
// each setting once.
template <class V, class M>
TPropInfo FieldProp(const char* name, TTypeKind kind, M TVorta::*member) {
  return MemberProp<TVorta, V>(name, kind, member);
}
TPropInfo ListProp(const char* name, TStringList TVorta::*member) { return ListMemberProp(name, member); }
template <class E>
TPropInfo EventProp(const char* name, E TVorta::*member) {
  return EventMemberProp(name, member);
}

// Every setting of TVorta by name; each class publishes the ones it lists.
const std::map<std::string, TPropInfo, TextLess>& AllSettings() {
  // The table is built once, on first use, and then shared by every class's StaticClassInfo. If a
  // name appeared twice, emplace would keep the first entry.
  static const std::map<std::string, TPropInfo, TextLess> all = [] {
    std::vector<TPropInfo> v = {
        FieldProp<int>("ExportSource", TTypeKind::tkEnumeration, &TVorta::ExportSource),
        MakeProp<TVorta, TDataSet*>(
            "DataSet", TTypeKind::tkClass, [](const TVorta& x) { return x.DataSet; },
            [](TVorta& x, TDataSet* d) { x.DataSet = d; }),
        MakeProp<TVorta, TListView*>(
            "ListView", TTypeKind::tkClass, [](const TVorta& x) { return x.ListView; },
            [](TVorta& x, TListView* v) { x.ListView = v; }),
        MakeProp<TVorta, TDBGrid*>(
            "DBGrid", TTypeKind::tkClass, [](const TVorta& x) { return x.DBGrid; },
            [](TVorta& x, TDBGrid* g) { x.DBGrid = g; }),
        MakeProp<TVorta, TStringGrid*>(
            "StringGrid", TTypeKind::tkClass, [](const TVorta& x) { return x.StringGrid; },
            [](TVorta& x, TStringGrid* g) { x.StringGrid = g; }),
        ListProp("ExportedFields", &TVorta::ExportedFields),
        FieldProp<bool>("CurrentRecordOnly", TTypeKind::tkBool, &TVorta::CurrentRecordOnly),
        FieldProp<bool>("GoToFirstRecord", TTypeKind::tkBool, &TVorta::GoToFirstRecord),
        FieldProp<int>("ExportRecCount", TTypeKind::tkInteger, &TVorta::ExportRecCount),
        FieldProp<int>("SkipRecCount", TTypeKind::tkInteger, &TVorta::SkipRecCount),
        FieldProp<bool>("OnlyVisibleFields", TTypeKind::tkBool, &TVorta::OnlyVisibleFields),
        FieldProp<bool>("AutoCalcStrType", TTypeKind::tkBool, &TVorta::AutoCalcStrType),
        FieldProp<int>("CaptionRow", TTypeKind::tkInteger, &TVorta::CaptionRow),
        FieldProp<bool>("ExportEmpty", TTypeKind::tkBool, &TVorta::ExportEmpty),
        FieldProp<std::string>("FileName", TTypeKind::tkString, &TVorta::FileName),
        ListProp("Header", &TVorta::Header),
        ListProp("Footer", &TVorta::Footer),
        FieldProp<bool>("AllowCaptions", TTypeKind::tkBool, &TVorta::AllowCaptions),
        ListProp("Captions", &TVorta::Captions),
        ListProp("UserFormats", &TVorta::UserFormats),
        MakeProp<TVorta, TVortaFormats*>(
            "Formats", TTypeKind::tkClass, [](const TVorta& x) { return const_cast<TVortaFormats*>(&x.Formats); },
            [](TVorta& x, TVortaFormats* f) {
              // A null Formats pointer is ignored; otherwise the formats are copied into the
              // member, whose address the getter hands out.
              if (f) x.Formats.Assign(*f);
            }),
        FieldProp<std::string>("Title", TTypeKind::tkString, &TVorta::Title),
        FieldProp<bool>("AutoCalcColWidth", TTypeKind::tkBool, &TVorta::AutoCalcColWidth),
        ListProp("ColumnsWidth", &TVorta::ColumnsWidth),
        ListProp("ColumnsAlign", &TVorta::ColumnsAlign),
        ListProp("ColumnsLength", &TVorta::ColumnsLength),
        EventProp("OnBeginExport", &TVorta::OnBeginExport),
        EventProp("OnEndExport", &TVorta::OnEndExport),
        EventProp("OnSkippedRecord", &TVorta::OnSkippedRecord),
        EventProp("OnExportedRecord", &TVorta::OnExportedRecord),
        EventProp("OnStopExport", &TVorta::OnStopExport),
        EventProp("OnGetExportText", &TVorta::OnGetExportText),
        EventProp("OnBeforeExportRow", &TVorta::OnBeforeExportRow),
        EventProp("OnFetchedRecord", &TVorta::OnFetchedRecord),
        EventProp("OnGetCellParams", &TVorta::OnGetCellParams),
    };
    std::map<std::string, TPropInfo, TextLess> m;
    for (auto& p : v) m.emplace(p.Name, std::move(p));
    return m;
  }();
  return all;
}

}  // namespace

// Looks each name up in AllSettings and adds its entry to info in the order given. An unknown name
// throws at the first StaticClassInfo call of that class.
void TVorta::Publish(TClassInfo& info, std::initializer_list<const char*> names) {
  for (const char* n : names) {
    auto it = AllSettings().find(n);
    if (it == AllSettings().end()) throw Exception(Format("Unknown exporter setting %s", {n}));
    info.Add(it->second);
  }
}

const TClassInfo& TVorta::StaticClassInfo() {
  static const TClassInfo info = [] {
    TClassInfo ci("TVorta", &TObject::StaticClassInfo());
    // TVorta publishes the source and loop settings only. The text exporter classes below add
    // FileName, then Header and Footer, then captions and formats, each on top of its parent's
    // info.
    Publish(ci, {"ExportSource", "DataSet", "ListView", "DBGrid", "StringGrid", "ExportedFields", "CurrentRecordOnly", "GoToFirstRecord",
                 "ExportRecCount", "SkipRecCount", "OnlyVisibleFields", "AutoCalcStrType", "CaptionRow",
                 "ExportEmpty", "OnBeginExport", "OnEndExport", "OnSkippedRecord", "OnExportedRecord",
                 "OnStopExport", "OnGetExportText", "OnBeforeExportRow"});
    return ci;
  }();
  return info;
}

// ----------------------------------------------------------------------------------------------
// TVorta

TVorta::TVorta() {
  // columns_ is made first because row_ keeps a reference to it. The row reads each cell's text
  // through GetColData, and the columns get RowCounter's address to read.
  columns_ = std::make_unique<TVortaColumns>(*this, [this](const std::string& s) { return NormalizeText(s); });
  row_ = std::make_unique<TVortaRow>(*columns_, Formats, [this](TVortaCol& c) { return GetColData(c); });
  columns_->SetRowCounter(&RowCounter);
}

TVorta::~TVorta() = default;

TVortaWriter& TVorta::Writer() const {
  // writer_ exists only while ExportToStream runs, so calling this outside an export throws.
  if (!writer_) throw Exception("No export is running");
  return *writer_;
}

std::unique_ptr<TVortaWriter> TVorta::GetWriterClass(TStream& stream) {
  return std::make_unique<TVortaWriter>(*this, stream);
}

void TVorta::BeginExport() {
  // Columns are cleared and refilled on every export, so a changed source or field list is taken
  // up. row_ is rebuilt only after the columns it is built on.
  columns_->Clear();
  if (LearnsComputedColumns && ExportSource == esDataSet && DataSet) DataSet->LearnComputedFields();
  columns_->Fill(WritesBinaryColumns);
  // Filling may leave binary columns out when WritesBinaryColumns is off; that case is reported as
  // a warning, not an error.
  if (std::string leftOut = columns_->LeftOutBinaryWarning(); !leftOut.empty()) AddWarning(std::move(leftOut));
  row_->Rebuild();
  // Aborted starts false, so a stop from an earlier export does not carry over.
  Aborted = false;
  // A list view's item counts bound the skip and the count of rows (the settings keep them).
  if (ExportSource == esListView && ListView) {
    const int items = static_cast<int>(ListView->Items.size());
    SkipRecCount = std::min(SkipRecCount, items);
    if (ExportRecCount > 0) ExportRecCount = std::min(ExportRecCount, items);
  }
  if (OnBeginExport) OnBeginExport(this);
}

void TVorta::EndExport() {
  if (OnEndExport) OnEndExport(this);
}

bool TVorta::EndOfFile() { return SourceEof(); }

// Captions are joined with no separator; a format that needs one adds it inside GetColCaption.
std::string TVorta::GetCaptionRow() {
  std::string r;
  for (int i = 0; i < columns_->Count(); ++i) r += GetColCaption(i);
  return r;
}

// The second argument is true only when FetchesViews is set and no OnBeforeExportRow handler is
// assigned.
void TVorta::FetchRow() { columns_->ReadRow(*row_, FetchesViews && !OnBeforeExportRow); }

std::string TVorta::GetDataRow(bool formatted) {
  std::string r;
  for (int i = 0; i < row_->Count(); ++i) r += row_->Items(i).GetExportValue(formatted);
  return r;
}

std::string TVorta::GetColCaption(int index) { return NormalizeText(columns_->Items(index).Caption); }

std::string TVorta::GetColData(TVortaCol& cell) { return std::string(cell.Text()); }

void TVorta::DoGetCellParams(int recNo, int colNo, const std::string& value, TVortaColAlign& align, TFont& font,
                             TColor& background) {
  if (OnGetCellParams) OnGetCellParams(this, recNo, colNo, value, align, font, background);
}

// OnStopExport can veto a stop by setting can back to true. Its answer is stored in Aborted, so a
// vetoed stop is not asked again.
bool TVorta::CanContinue() {
  bool can = !Aborted;
  if (OnStopExport) OnStopExport(this, can);
  Aborted = !can;
  return can;
}

// Source functions ------------------------------------------------------------------------------

void TVorta::CheckSourceAssigned() {
  if (!Source().Assigned())
    throw Exception(Format("Export source (%s) is not assigned", {ExportSourceName(ExportSource)}));
}

// Checks run in order: assigned, then active, then non-empty. An empty source passes only when
// ExportEmpty is set.
void TVorta::CheckSource() {
  CheckSourceAssigned();
  if (!SourceIsActive()) throw Exception(Format("Export source (%s) is closed", {ExportSourceName(ExportSource)}));
  if (!ExportEmpty && SourceIsEmpty())
    throw Exception(Format("Export source (%s) is empty", {ExportSourceName(ExportSource)}));
}

bool TVorta::SourceIsActive() { return Source().Active(); }
bool TVorta::SourceIsEmpty() { return Source().IsEmpty(); }
bool TVorta::SourceEof() {
  // While rows are replayed, only sourcePastEnd_ decides; otherwise the source also judges its end
  // from the row counter and both counts.
  return sourcePastEnd_ || (!replay_ && Source().Eof(RowCounter, SkipRecCount, ExportRecCount));
}
void TVorta::DisableControls() { Source().DisableControls(); }
void TVorta::EnableControls() { Source().EnableControls(); }
void TVorta::First() {
  RowCounter = 0;
  sourcePastEnd_ = false;
  // A replay whose First fails has no rows, so the export is at its end at once.
  if (replay_) sourcePastEnd_ = !replay_->First();
  else Source().First();
}
void TVorta::Next() {
  // RowCounter grows with every step, including skipped and rejected rows.
  ++RowCounter;
  if (!(replay_ ? replay_->Next() : Source().Next())) sourcePastEnd_ = true;
}
// A null replay returns to reading the source and leaves the counters as they are; a replay
// restarts them from its first row.
void TVorta::ReplayRows(TVortaRowReplay* replay) {
  replay_ = replay;
  if (!replay_) return;
  RowCounter = 0;
  sourcePastEnd_ = !replay_->First();
}
// OnSkippedRecord receives RowCounter after the step, so the first skipped record reports 1.
void TVorta::SkipRecords() {
  // Skipping ends where the source does: past its last record nothing is left to skip.
  for (int i = 0; i < SkipRecCount && !sourcePastEnd_; ++i) {
    Next();
    if (OnSkippedRecord) OnSkippedRecord(this, RowCounter);
  }
}
TBookmark TVorta::GetBookmark() { return Source().GetBookmark(); }
// After a jump the counters restart, so limits count from the bookmarked record.
void TVorta::GotoBookmark(TBookmark bookmark) {
  RowCounter = 0;
  sourcePastEnd_ = false;
  Source().GotoBookmark(bookmark);
}
void TVorta::FreeBookmark(TBookmark bookmark) { Source().FreeBookmark(bookmark); }

// The loop ---------------------------------------------------------------------------------------

void TVorta::ExportToStream(TStream& stream) {
  // Warnings are cleared per export. writer_ is reset on both the normal path and the failing
  // path, so Writer() throws again afterwards.
  Warnings.clear();
  writer_ = GetWriterClass(stream);
  try {
    DoExport();
  } catch (...) {
    writer_.reset();
    throw;
  }
  writer_.reset();
}

void TVorta::DoExport() {
  // Counters and any replay left by an earlier export are cleared before the source is checked.
  RowCounter = 0;
  sourcePastEnd_ = false;
  replay_ = nullptr;
  // The source is checked before DisableControls, so a failed check leaves the controls as they
  // were.
  CheckSource();
  DisableControls();
  try {
    // Once BeginExport has been entered, EndExport runs exactly once however the export ends,
    // so every format can finish its file.
    try {
      BeginExport();
      // Each step reads Aborted again, because handlers and column sizing may set it. An abort
      // skips the rest but still reaches EndExport.
      bool leave = Aborted;
      if (!leave && AutoCalcColWidth) {
        columns_->CalcColWidths();
        leave = Aborted;
      }
      if (!leave && AllowCaptions) {
        WriteCaptionRow();
        leave = Aborted;
      }
      if (!leave) {
        if (GoToFirstRecord) First();
        BeforeExport();
        leave = Aborted;
      }
      if (!leave) {
        SkipRecords();
        // Example: SkipRecCount 5 on a source of 3 records leaves sourcePastEnd_ set, and the file
        // holds no rows.
        if (sourcePastEnd_ && SkipRecCount > 0)
          AddWarning(Format("SkipRecCount %d skips every record; %s holds no rows", {SkipRecCount, FileName}));
        leave = Aborted;
      }
      if (!leave) {
        // Restarting at 0 makes ExportRecCount count rows after the skip. With a skip of 2 and a
        // count of 3 on 10 rows, rows 3 to 5 are read, and 0 means no limit.
        RowCounter = 0;
        for (;;) {
          if (EndOfFile() || (ExportRecCount != 0 && RowCounter >= ExportRecCount)) break;
          // CanContinue is asked only after a stop was requested.
          if (Aborted && !CanContinue()) break;  // a confirmed stop ends the loop normally
          bool accept = true;
          FetchRow();
          if (OnBeforeExportRow) OnBeforeExportRow(this, *row_, accept);
          // A row that OnBeforeExportRow rejects is not written, but Next still counts it, so
          // ExportRecCount limits rows read, not rows written.
          if (accept) {
            WriteDataRow();
            if (OnExportedRecord) OnExportedRecord(this, RowCounter);
          }
          // At most one row is read, and Next is not called, so the source stays on that record.
          if (CurrentRecordOnly) break;
          Next();
        }
        // AfterExport runs only when the loop was reached; an earlier abort skips it.
        AfterExport();
      }
    } catch (...) {
      // The failure is the error reported: an error of the end path after it is not.
      CleanUpAfterFailure([this] { EndExport(); });
      throw;
    }
    EndExport();
  } catch (...) {
    // Controls are enabled again on the failing path too, after EndExport has had its turn.
    CleanUpAfterFailure([this] { EnableControls(); });
    throw;
  }
  EnableControls();
}

// Settings in INI files --------------------------------------------------------------------------

void SaveListToIni(TIniFile& ini, std::string_view section, std::string_view keyPrefix, const TStringList& list) {
  // The section is erased first, so a shorter list leaves no stale keys. Keys are the prefix plus
  // the index: field0, field1, and so on.
  ini.EraseSection(section);
  for (int i = 0; i < list.Count(); ++i) ini.WriteString(section, std::string(keyPrefix) + std::to_string(i), list[i]);
}

// Values are taken in the section's order and key names are ignored. A missing or empty section
// gives an empty list.
void LoadListFromIni(TIniFile& ini, std::string_view section, TStringList& list) {
  TStringList values;
  ini.ReadSectionValues(section, values);
  list.Clear();
  for (int i = 0; i < values.Count(); ++i) list.Add(values.ValueFromIndex(i));
}

void TVorta::SaveProperties(TIniFile& ini) {
  ini.WriteBool("GENERAL", "GoToFirstRecord", GoToFirstRecord);
  ini.WriteBool("GENERAL", "ExportEmpty", ExportEmpty);
  ini.WriteBool("GENERAL", "CurrentRecordOnly", CurrentRecordOnly);
  ini.WriteInteger("GENERAL", "ExportRecCount", ExportRecCount);
  ini.WriteInteger("GENERAL", "SkipRecCount", SkipRecCount);
  ini.WriteBool("GENERAL", "OnlyVisibleFields", OnlyVisibleFields);
  // The key is spelled AutocalcStrType, unlike the property name; LoadProperties reads the same
  // spelling.
  ini.WriteBool("GENERAL", "AutocalcStrType", AutoCalcStrType);
  ini.WriteInteger("GENERAL", "CaptionRow", CaptionRow);
  SaveListToIni(ini, "FIELDS", "field", ExportedFields);
}

void TVorta::LoadProperties(TIniFile& ini) {
  // The current values are the defaults, so a key absent from the file leaves its setting
  // unchanged.
  GoToFirstRecord = ini.ReadBool("GENERAL", "GoToFirstRecord", GoToFirstRecord);
  ExportEmpty = ini.ReadBool("GENERAL", "ExportEmpty", ExportEmpty);
  CurrentRecordOnly = ini.ReadBool("GENERAL", "CurrentRecordOnly", CurrentRecordOnly);
  ExportRecCount = ini.ReadInteger("GENERAL", "ExportRecCount", ExportRecCount);
  SkipRecCount = ini.ReadInteger("GENERAL", "SkipRecCount", SkipRecCount);
  OnlyVisibleFields = ini.ReadBool("GENERAL", "OnlyVisibleFields", OnlyVisibleFields);
  AutoCalcStrType = ini.ReadBool("GENERAL", "AutocalcStrType", AutoCalcStrType);
  CaptionRow = ini.ReadInteger("GENERAL", "CaptionRow", CaptionRow);
  LoadListFromIni(ini, "FIELDS", ExportedFields);
}

// ----------------------------------------------------------------------------------------------
// File exporters

const TClassInfo& TVortaText::StaticClassInfo() {
  static const TClassInfo info = [] {
    TClassInfo ci("TVortaText", &TVorta::StaticClassInfo());
    Publish(ci, {"FileName"});
    return ci;
  }();
  return info;
}

void TVortaText::PrepareOutputDirectory() {
  // A FileName without a folder puts the output next to the program.
  std::string dir = ExtractFileDir(FileName);
  if (dir.empty()) dir = ExtractFilePath(ProgramPath());
  if (!DirectoryExists(dir) && !ForceDirectories(dir))
    throw Exception(Format("Directory '%s' not found and cannot be created", {dir}));
}

// outputFiles_ points at the local TOutputFiles only while body runs. TUnbind clears it on every
// exit and records whether the files were written in place.
void TVortaText::RunWithOutputFiles(const std::function<void()>& body) {
  TOutputFiles files;
  outputFiles_ = &files;
  outputPlaced_ = false;
  outputIncomplete_ = false;
  files.OnLockWait = [this](const std::string& line) {
    if (OnWaiting) OnWaiting(this, line);
  };
  struct TUnbind {
    TVortaText& e;
    TOutputFiles& files;
    ~TUnbind() {
      e.outputFiles_ = nullptr;
      e.outputIncomplete_ = files.WrittenInPlace();
    }
  } unbind{*this, files};
  try {
    body();
    // The rows' transaction is committed before any file replaces a previous one: a commit that fails
    // fails the export, and the previous files stay.
    files.Commit([this] {
      if (TDataSet* data = Source().RowDataSet(); data && data->Active()) data->CommitReading();
    });
  } catch (...) {
    // Warnings are collected before Discard drops the working files. The rows' reading is
    // abandoned before the error goes on.
    for (std::string& w : files.Warnings) AddWarning(std::move(w));
    files.Discard();
    if (TDataSet* data = Source().RowDataSet(); data && data->Active()) data->AbandonReading();
    throw;
  }
  for (std::string& w : files.Warnings) AddWarning(std::move(w));
  // outputPlaced_ becomes true only when the commit succeeded.
  outputPlaced_ = true;
}

TFileStream& TVortaText::CreateOutputFile(const std::string& fileName) {
  // Inside RunWithOutputFiles, files go through TOutputFiles. Outside it, each file is created
  // directly with fmCreate, after closed streams are dropped from directFiles_.
  if (outputFiles_) return outputFiles_->Create(fileName, WritesForwardOnly());
  std::erase_if(directFiles_, [](const auto& f) { return !f->IsOpen(); });
  directFiles_.push_back(std::make_unique<TFileStream>(fileName, fmCreate));
  return *directFiles_.back();
}

std::string TVortaText::OutputFilePath(const std::string& fileName) const {
  // Inside RunWithOutputFiles, this is the path being written now; outside, it is fileName itself.
  return outputFiles_ ? outputFiles_->WorkingPath(fileName) : fileName;
}

void TVortaText::RemoveOutputFile(const std::string& fileName) {
  if (outputFiles_) outputFiles_->Remove(fileName);
  else if (FileExists(fileName)) DeleteFile(fileName);
}

void TVortaText::Execute() {
  outputPlaced_ = false;
  // The source is checked before the file is created, so a failed check never touches a file.
  CheckSource();
  PrepareOutputDirectory();
  // The output file is created inside RunWithOutputFiles, so a failed export discards it and
  // leaves any previous file.
  RunWithOutputFiles([this] { ExportToStream(CreateOutputFile(FileName)); });
  // AfterExecute runs only after the files were placed; a failure before that skips it.
  AfterExecute();
}

void TVortaText::SaveProperties(TIniFile& ini) {
  // Each class saves its parent's settings first, then its own; loading follows the same order.
  TVorta::SaveProperties(ini);
  ini.WriteString("GENERAL", "FileName", FileName);
}

void TVortaText::LoadProperties(TIniFile& ini) {
  TVorta::LoadProperties(ini);
  FileName = ini.ReadString("GENERAL", "FileName", FileName);
}

const TClassInfo& TVortaAdvancedText::StaticClassInfo() {
  static const TClassInfo info = [] {
    TClassInfo ci("TVortaAdvancedText", &TVortaText::StaticClassInfo());
    Publish(ci, {"Header", "Footer"});
    return ci;
  }();
  return info;
}

void TVortaAdvancedText::SaveProperties(TIniFile& ini) {
  TVortaText::SaveProperties(ini);
  SaveListToIni(ini, "HEADER", "line", Header);
  SaveListToIni(ini, "FOOTER", "line", Footer);
}

void TVortaAdvancedText::LoadProperties(TIniFile& ini) {
  TVortaText::LoadProperties(ini);
  LoadListFromIni(ini, "HEADER", Header);
  LoadListFromIni(ini, "FOOTER", Footer);
}

const TClassInfo& TVortaFormatText::StaticClassInfo() {
  static const TClassInfo info = [] {
    TClassInfo ci("TVortaFormatText", &TVortaAdvancedText::StaticClassInfo());
    Publish(ci, {"AllowCaptions", "Captions", "UserFormats", "Formats"});
    return ci;
  }();
  return info;
}

void TVortaFormatText::SaveProperties(TIniFile& ini) {
  TVortaAdvancedText::SaveProperties(ini);
  ini.WriteBool("GENERAL", "AllowCaptions", AllowCaptions);
  SaveListToIni(ini, "CAPTIONS", "line", Captions);
  // Each format is saved under its own key in FORMATS. LoadProperties reads these keys back, with
  // the current formats as defaults.
  ini.WriteString("FORMATS", "Integer", Formats.IntegerFormat());
  ini.WriteString("FORMATS", "Float", Formats.FloatFormat());
  ini.WriteString("FORMATS", "Date", Formats.DateFormat());
  ini.WriteString("FORMATS", "Time", Formats.TimeFormat());
  ini.WriteString("FORMATS", "DateTime", Formats.DateTimeFormat());
  ini.WriteString("FORMATS", "Currency", Formats.CurrencyFormat());
  ini.WriteString("FORMATS", "BooleanTrue", Formats.BooleanTrue());
  ini.WriteString("FORMATS", "BooleanFalse", Formats.BooleanFalse());
  ini.WriteString("FORMATS", "NullString", Formats.NullString());
  SaveListToIni(ini, "USER_FORMATS", "line", UserFormats);
}

void TVortaFormatText::LoadProperties(TIniFile& ini) {
  TVortaAdvancedText::LoadProperties(ini);
  AllowCaptions = ini.ReadBool("GENERAL", "AllowCaptions", AllowCaptions);
  LoadListFromIni(ini, "CAPTIONS", Captions);
  // A key missing from FORMATS keeps the format already set, because the current value is the
  // default.
  Formats.SetIntegerFormat(ini.ReadString("FORMATS", "Integer", Formats.IntegerFormat()));
  Formats.SetFloatFormat(ini.ReadString("FORMATS", "Float", Formats.FloatFormat()));
  Formats.SetDateFormat(ini.ReadString("FORMATS", "Date", Formats.DateFormat()));
  Formats.SetTimeFormat(ini.ReadString("FORMATS", "Time", Formats.TimeFormat()));
  Formats.SetDateTimeFormat(ini.ReadString("FORMATS", "DateTime", Formats.DateTimeFormat()));
  Formats.SetCurrencyFormat(ini.ReadString("FORMATS", "Currency", Formats.CurrencyFormat()));
  Formats.SetBooleanTrue(ini.ReadString("FORMATS", "BooleanTrue", Formats.BooleanTrue()));
  Formats.SetBooleanFalse(ini.ReadString("FORMATS", "BooleanFalse", Formats.BooleanFalse()));
  Formats.SetNullString(ini.ReadString("FORMATS", "NullString", Formats.NullString()));
  LoadListFromIni(ini, "USER_FORMATS", UserFormats);
}
