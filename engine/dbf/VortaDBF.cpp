#include "VortaDBF.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <set>

#include "datetime.h"
#include "exceptions.h"
#include "files.h"
#include "format.h"
#include "locale.h"
#include "serverdate.h"
#include "servernumber.h"
#include "text.h"

namespace {

constexpr unsigned char kHeaderEnd = 0x0D;
constexpr unsigned char kEndOfFile = 0x1A;
constexpr int kMemoFieldLength = 10;

void PutLE16(unsigned char* p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v & 0xFF);
  p[1] = static_cast<unsigned char>((v >> 8) & 0xFF);
}

void PutLE32(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>((v >> (8 * i)) & 0xFF);
}

// Number texts are written with "." whatever the locale, without grouping.
const TFormatSettings& DotSettings() {
  static const TFormatSettings fs = [] {
    TFormatSettings s;
    s.DecimalSeparator = '.';
    s.ThousandSeparator.clear();
    return s;
  }();
  return fs;
}

bool IsNullText(std::string_view text) { return text.size() == 4 && SameText(text, "null"); }

// The text holds word (in capitals) in any case of its ASCII letters, as UpperCase(text) would show it.
bool ContainsUpper(std::string_view text, std::string_view word) {
  for (std::size_t i = 0; i + word.size() <= text.size(); ++i) {
    std::size_t k = 0;
    for (; k < word.size(); ++k) {
      const char c = text[i + k];
      if ((c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c) != word[k]) break;
    }
    if (k == word.size()) return true;
  }
  return false;
}

void TodayDate(int& year, int& month, int& day) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  year = tm.tm_year + 1900;
  month = tm.tm_mon + 1;
  day = tm.tm_mday;
}

}  // namespace

// ------------------------------------------------------------------------------------------------
// Names and numbers

std::string DBFFieldName(std::string_view columnName, int number) {
  std::string name;
  bool readable = false;  // an ASCII letter or digit is left
  for (std::size_t i = 0; i < columnName.size() && name.size() < 10;) {
    const char c = columnName[i];
    if (c >= 'a' && c <= 'z') name += static_cast<char>(c - 'a' + 'A');
    else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) name += c;
    else name += '_';  // any other character, however many bytes it has
    readable = readable || name.back() != '_';
    i += std::max<std::size_t>(1, Utf8CharLen(columnName, i));
  }
  // Nothing but "_" tells the reader nothing: the column's number names it instead.
  if (!readable) name = ("FIELD" + std::to_string(number)).substr(0, 10);
  return name;
}

void MakeDBFFieldNamesUnique(std::vector<std::string>& names) {
  std::set<std::string> taken;
  for (std::string& name : names) {
    if (taken.count(name)) {
      for (int k = 1;; ++k) {
        const std::string suffix = "_" + std::to_string(k);
        std::string candidate = name.substr(0, 10 - suffix.size()) + suffix;
        if (!taken.count(candidate)) {
          name = std::move(candidate);
          break;
        }
      }
    }
    taken.insert(name);
  }
}

std::string DBFNumberText(const TDecimal& value, int length, int decimals) {
  auto fits = [&](const std::string& s) { return static_cast<int>(s.size()) <= length; };
  std::string text;
  switch (value.Kind) {
    case TDecimal::dkNaN: text = "NaN"; break;
    case TDecimal::dkPosInf: text = "Infinity"; break;
    case TDecimal::dkNegInf: text = "-Infinity"; break;
    case TDecimal::dkFinite: break;
  }
  if (!text.empty()) {
    if (!fits(text)) throw EConvertError(Format("'%s' does not fit into a numeric field of %d characters", {text, length}));
    return TVortaWriter::PadLeft(text, ' ', length);
  }
  // Every decimal the field declares; fewer when the number is too long for that.
  for (int d = decimals; d >= 0; --d) {
    const std::string pattern = d > 0 ? "0." + std::string(static_cast<std::size_t>(d), '0') : std::string("0");
    text = FormatFloat(pattern, value, DotSettings());
    if (fits(text)) return TVortaWriter::PadLeft(text, ' ', length);
  }
  // The whole part alone is too long: exponent form with as many digits as fit.
  for (int d = length; d >= 0; --d) {
    const std::string pattern = (d > 0 ? "0." + std::string(static_cast<std::size_t>(d), '0') : std::string("0")) + "E+00";
    text = FormatFloat(pattern, value, DotSettings());
    if (fits(text)) return TVortaWriter::PadLeft(text, ' ', length);
  }
  throw EConvertError(Format("'%s' does not fit into a numeric field of %d characters",
                             {value.ToPlainText('.'), length}));
}

namespace {

// A plain number with a digit on each side of a written separator, "-digits[<separator>digits]",
// the only form the fast ways below take.
bool ReadDBFPlainNumber(std::string_view text, char separator, TServerNumber& n) {
  return ReadServerNumber(text, separator, n) && n.Plain() && !n.Whole.empty() && (!n.Point || !n.Fraction.empty());
}

}  // namespace

bool DBFPlainNumberField(std::string_view text, char separator, int length, int decimals, char* field) {
  TServerNumber n;
  if (!ReadDBFPlainNumber(text, separator, n)) return false;
  if (n.Whole[0] == '0' && n.Whole.size() > 1) return false;
  const std::size_t fraction = n.Fraction.size();
  if (fraction > static_cast<std::size_t>(std::max(decimals, 0))) return false;
  // A negative zero: the general way decides its sign.
  if (n.Negative() && n.Whole == "0" && n.Fraction.find_first_not_of('0') == std::string_view::npos) return false;
  const std::size_t signedWhole = (n.Negative() ? 1 : 0) + n.Whole.size();
  const std::size_t size = signedWhole + (decimals > 0 ? 1 + static_cast<std::size_t>(decimals) : 0);
  if (size > static_cast<std::size_t>(std::max(length, 0))) return false;
  // Right-aligned: the sign and whole digits, then the point, the fraction and its zeros.
  char* at = field + (static_cast<std::size_t>(length) - size);
  std::memcpy(at, text.data(), signedWhole);
  at += signedWhole;
  if (decimals > 0) {
    *at++ = '.';
    if (fraction > 0) std::memcpy(at, n.Fraction.data(), fraction);
    std::memset(at + fraction, '0', static_cast<std::size_t>(decimals) - fraction);
  }
  return true;
}

bool DBFPlainNumberText(std::string_view text, char separator, int length, int decimals, std::string& out) {
  out.assign(static_cast<std::size_t>(std::max(length, 0)), ' ');
  return DBFPlainNumberField(text, separator, length, decimals, out.data());
}

namespace {

void WriteDateDigits(char* buf, int y, int m, int d) {
  for (int k = 3; k >= 0; --k, y /= 10) buf[k] = static_cast<char>('0' + y % 10);
  buf[4] = static_cast<char>('0' + m / 10);
  buf[5] = static_cast<char>('0' + m % 10);
  buf[6] = static_cast<char>('0' + d / 10);
  buf[7] = static_cast<char>('0' + d % 10);
}

}  // namespace

void AppendDBFDate(std::string& out, TDateTime value) {
  int y = 0, m = 0, d = 0;
  DecodeDate(value, y, m, d);
  char digits[8];
  WriteDateDigits(digits, y, m, d);
  out.append(digits, 8);
}

bool DBFServerDateField(std::string_view text, char* field) {
  int y = 0, m = 0, d = 0;
  if (!TryReadServerDate(text, y, m, d)) return false;
  WriteDateDigits(field, y, m, d);
  return true;
}

bool DBFServerDate(std::string_view text, std::string& out) {
  char digits[8];
  if (!DBFServerDateField(text, digits)) return false;
  out.append(digits, 8);
  return true;
}

bool DBFPlainNumberSize(std::string_view text, char separator, int& whole, int& decimals) {
  TServerNumber n;
  if (!ReadDBFPlainNumber(text, separator, n)) return false;
  if (n.Whole.size() > 1000 || n.Fraction.size() > 1000) return false;
  const std::string_view digits = n.SignificantWhole();
  std::string_view fraction = n.Fraction;
  while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
  const bool zero = digits.empty() && fraction.empty();
  whole = (n.Negative() && !zero ? 1 : 0) + std::max(static_cast<int>(digits.size()), 1);
  decimals = static_cast<int>(fraction.size());
  return true;
}

// ------------------------------------------------------------------------------------------------
// Descriptors and writer

std::array<unsigned char, 32> TDBFFieldDescriptor::Bytes() const {
  std::array<unsigned char, 32> b{};
  for (std::size_t i = 0; i < Name.size() && i < 10; ++i) b[i] = static_cast<unsigned char>(Name[i]);
  b[11] = static_cast<unsigned char>(Type);
  PutLE32(&b[12], Offset);
  b[16] = static_cast<unsigned char>(Length);
  b[17] = static_cast<unsigned char>(Decimals);
  return b;
}

TVDBFWriter::TVDBFWriter(TVorta& owner, TStream& stream) : TVortaWriter(owner, stream) {}

TVDBFWriter::~TVDBFWriter() = default;  // a memo file still open is closed by the exporter's output

void TVDBFWriter::AddFieldDescriptor(TDBFFieldDescriptor descriptor) {
  std::uint32_t offset = 0;
  for (const auto& d : Descriptors) offset += static_cast<std::uint32_t>(d.Length);
  descriptor.Offset = offset;
  Descriptors.push_back(std::move(descriptor));
}

int TVDBFWriter::RecordLength() const {
  int len = 1;
  for (const auto& d : Descriptors) len += d.Length;
  return len;
}

int TVDBFWriter::HeaderLength() const { return 32 * static_cast<int>(Descriptors.size()) + 33; }

void TVDBFWriter::WriteDBFHeader(int year, int month, int day, TFileStream* memo) {
  HeaderRecord.fill(0);
  if (memo) {
    MemoStream = memo;
    memoBlocks_.reserve(kMemoChunkSize);
    memoBlocks_.assign(kMemoBlockSize, 0);  // block 0: the header, its first 4 bytes written at the close
    NextMemoBlock = 1;
    HeaderRecord[0] = 0x83;
  } else {
    HeaderRecord[0] = 0x03;
  }
  HeaderRecord[1] = static_cast<unsigned char>((year - 1900) & 0xFF);
  HeaderRecord[2] = static_cast<unsigned char>(month);
  HeaderRecord[3] = static_cast<unsigned char>(day);
  PutLE32(&HeaderRecord[4], 0);
  PutLE16(&HeaderRecord[8], static_cast<std::uint32_t>(HeaderLength()));
  PutLE32(&HeaderRecord[10], static_cast<std::uint32_t>(RecordLength()));
  std::string bytes(HeaderRecord.begin(), HeaderRecord.end());
  for (const auto& d : Descriptors) {
    const auto b = d.Bytes();
    bytes.append(b.begin(), b.end());
  }
  bytes.push_back(static_cast<char>(kHeaderEnd));
  headerStart_ = Stream().Position();
  Write(bytes);
  headerWritten_ = true;
}

void TVDBFWriter::BeginRecord() { record_.assign(static_cast<std::size_t>(RecordLength()), ' '); }

void TVDBFWriter::WriteFieldValue(int pos, std::string_view text) {
  const TDBFFieldDescriptor& d = Descriptors.at(static_cast<std::size_t>(pos));
  const std::size_t len = static_cast<std::size_t>(d.Length);
  // A text within the field's length is whole (every character of it fits).
  std::size_t n = text.size();
  if (n > len) n = d.Type == 'C' ? Utf8CutLength(text, len) : len;
  const std::size_t start = 1 + d.Offset;
  const std::size_t at = (d.Type == 'N' || d.Type == 'M') ? start + len - n : start;
  if (n == 0 && at <= record_.size()) return;
  if (n > 0 && at + n <= record_.size()) std::memcpy(record_.data() + at, text.data(), n);
  else record_.replace(at, n, text.substr(0, n));
}

std::uint32_t TVDBFWriter::WriteMemo(std::string_view bytes) {
  if (!MemoStream) throw Exception("No memo file is open");
  const std::uint64_t size = bytes.size() + 2;
  const std::uint64_t blocks = (size + kMemoBlockSize - 1) / kMemoBlockSize;
  if (NextMemoBlock + blocks > std::numeric_limits<std::uint32_t>::max())
    throw Exception("The memo file is full");
  const std::uint32_t first = NextMemoBlock;
  const std::size_t total = static_cast<std::size_t>(blocks) * kMemoBlockSize;
  std::size_t at = 0;
  if (total > kMemoChunkSize) {
    // A memo larger than the gathered pieces: its whole blocks straight from the text.
    FlushMemo();
    at = bytes.size() / kMemoBlockSize * kMemoBlockSize;
    if (at > 0) MemoStream->WriteBuffer(bytes.data(), at);
  } else if (memoBlocks_.size() + total > kMemoChunkSize) {
    FlushMemo();
  }
  // The rest of the text, the two end marks and zeros up to the end of the last block.
  const std::size_t rest = bytes.size() - at;
  const std::size_t start = memoBlocks_.size();
  memoBlocks_.resize(start + (total - at));
  unsigned char* p = memoBlocks_.data() + start;
  if (rest > 0) std::memcpy(p, bytes.data() + at, rest);
  p[rest] = kEndOfFile;
  p[rest + 1] = kEndOfFile;
  NextMemoBlock += static_cast<std::uint32_t>(blocks);
  return first;
}

void TVDBFWriter::FlushMemo() {
  if (!MemoStream || memoBlocks_.empty()) return;
  try {
    MemoStream->WriteBuffer(memoBlocks_.data(), memoBlocks_.size());
  } catch (...) {
    memoBlocks_.clear();  // written once: a failed write is not repeated
    throw;
  }
  memoBlocks_.clear();
}

void TVDBFWriter::EndRecord() {
  Write(record_);
  ++recordCount_;
}

void TVDBFWriter::WriteEndOfFile() {
  if (endWritten_) return;
  const char eof = static_cast<char>(kEndOfFile);
  Write(std::string_view(&eof, 1));
  endWritten_ = true;
  PutLE32(&HeaderRecord[4], recordCount_);
  Stream().SetPosition(headerStart_ + 4);
  Stream().WriteBuffer(&HeaderRecord[4], 4);
  Stream().Seek(0, TSeekOrigin::soEnd);
}

void TVDBFWriter::WriteCodePage(TStream& file) {
  static constexpr std::string_view kCodePage = "UTF-8";
  file.WriteBuffer(kCodePage.data(), kCodePage.size());
}

void TVDBFWriter::CloseMemoFile() {
  if (!MemoStream) return;
  TFileStream* memo = MemoStream;
  try {
    FlushMemo();
  } catch (...) {
    MemoStream = nullptr;
    throw;
  }
  MemoStream = nullptr;
  std::vector<unsigned char>().swap(memoBlocks_);
  unsigned char next[4];
  PutLE32(next, NextMemoBlock);
  memo->SetPosition(0);
  memo->WriteBuffer(next, 4);
  memo->Close();
}

// ------------------------------------------------------------------------------------------------
// Exporter

const TClassInfo& TVortaDBF::StaticClassInfo() {
  static const TClassInfo info = [] {
    TClassInfo ci("TVortaDBF", &TVortaText::StaticClassInfo());
    Publish(ci, {"ColumnsLength"});
    return ci;
  }();
  return info;
}

std::string TVortaDBF::MemoFileName() const { return ChangeFileExt(FileName, ".dbt"); }

std::string TVortaDBF::CodePageFileName() const { return ChangeFileExt(FileName, ".cpg"); }

std::unique_ptr<TVortaWriter> TVortaDBF::GetWriterClass(TStream& stream) {
  return std::make_unique<TVDBFWriter>(*this, stream);
}

TVDBFWriter& TVortaDBF::DBFWriter() const { return static_cast<TVDBFWriter&>(Writer()); }

void TVortaDBF::BeginExport() {
  plan_.clear();
  headerPlanned_ = false;
  separator_.reset();
  TVortaText::BeginExport();
  PlanFields();
  headerPlanned_ = true;
  SizeFields();
  WriteHeader();
}

// One field per written column: every column but binary large objects. Memo columns go into the
// memo file when the output is a regular file; into another stream (a descriptor, a device, a FIFO
// too, which lend their names to no memo file) they are character fields.
void TVortaDBF::PlanFields() {
  const auto* file = dynamic_cast<TFileStream*>(&Writer().Stream());
  canMemo_ = file && !WritesToStream(file->FileName());
  memoToFile_ = Columns().HasMemo() && canMemo_;
  pending_.clear();
  std::vector<std::string> names;
  for (int i = 0; i < Columns().Count(); ++i) {
    const TVortaColumn& c = Columns().Items(i);
    if (c.IsBlob && !c.IsMemo) continue;
    TPlannedField f;
    f.Column = i;
    TDBFFieldDescriptor d;
    d.Column = i;
    if (c.IsMemo) {
      f.Kind = memoToFile_ ? dkMemo : dkText;
      d.Type = memoToFile_ ? 'M' : 'C';
      d.Length = kMemoFieldLength;
    } else {
      switch (c.ColType) {
        case ectInteger: f.Kind = dkInteger; d.Type = 'N'; d.Length = 11; break;
        case ectLargeInt: f.Kind = dkInteger; d.Type = 'N'; d.Length = 20; break;
        case ectFloat:
        case ectCurrency: f.Kind = dkFloat; d.Type = 'N'; d.Length = 15; d.Decimals = 4; break;
        case ectDate:
        case ectDateTime: f.Kind = dkDate; d.Type = 'D'; d.Length = 8; break;
        // A dBASE date holds no time of day: times are written as their text.
        case ectTime: f.Kind = dkText; d.Type = 'C'; d.Length = 8; break;
        case ectString: f.Kind = dkText; d.Type = 'C'; d.Length = c.Length; break;
        case ectBoolean: f.Kind = dkLogical; d.Type = 'L'; d.Length = 1; break;
        default: f.Kind = dkText; d.Type = 'C'; d.Length = 10; break;
      }
    }
    if (d.Length > TVDBFWriter::kMaxCharLength) d.Length = TVDBFWriter::kMaxCharLength;
    f.Descriptor = static_cast<int>(pending_.size());
    names.push_back(DBFFieldName(c.Name, i + 1));
    pending_.push_back(d);
    plan_.push_back(f);
  }
  MakeDBFFieldNamesUnique(names);
  for (std::size_t k = 0; k < pending_.size(); ++k) pending_[k].Name = names[k];
}

namespace {

std::string Hold(int n) { return n == 1 ? "1 value holds" : std::to_string(n) + " values hold"; }

// A time stamp in the server's form whose time is not midnight.
bool HasTimeOfDay(std::string_view text) {
  TServerDateText r;
  return ReadServerDateText(text, r) && r.HasTime() &&
         (r.Hour != 0 || r.Min != 0 || r.Sec != 0 || r.Fraction.find_first_not_of('0') != std::string_view::npos);
}

// The source's text of column i at its current row (a view of the data set's own text where it
// can, else of scratch) in one reading of the cell; false for NULL.
bool ReadSourceCell(const TVortaColumns& columns, int i, std::string_view& text, std::string& scratch) {
  if (TDataSet* ds = columns.DataSet()) return ds->ReadFieldValue(columns.Items(i).Index, text, scratch);
  if (columns.IsNull(i)) return false;
  text = columns.SourceText(i, scratch);
  return true;
}

std::string Values(int n) { return n == 1 ? "1 value was" : std::to_string(n) + " values were"; }

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

}  // namespace

// What the sizing pass learns about one field from the values the export will write.
struct TVortaDBF::TFieldSizing {
  std::size_t Bytes = 0;  // the longest text
  int Whole = 0;          // sign and whole digits of the widest number
  int Decimals = 0;       // the most decimals of a number
  int NoForm = 0;         // values the field's type cannot hold (NaN, Infinity; dates that do not convert)
  int TimeOfDay = 0;      // time stamps other than midnight, whose time a date field drops
  int Cut = 0;            // texts longer than a character field holds
  int TrailingBlank = 0;  // texts of an unbounded text column that end in a blank
  bool MemoColumn = false;  // the field's column is an unbounded text column

  // One value, not NULL, of a field of that kind; number texts have separator as their decimal
  // separator (number is scratch space).
  void Measure(TDBFColumnKind kind, std::string_view text, char separator, TDecimal& number) {
    const bool isText = kind == dkText || kind == dkMemo;
    if (!isText && (text.empty() || IsNullText(text))) return;
    Bytes = std::max(Bytes, text.size());
    if (text.size() > static_cast<std::size_t>(TVDBFWriter::kMaxCharLength)) ++Cut;
    if (isText) {
      if (!text.empty() && text.back() == ' ' && MemoColumn) ++TrailingBlank;
    } else if (kind == dkDate) {
      MeasureDate(text);
    } else {
      MeasureNumber(text, separator, number);
    }
  }

  void MeasureDate(std::string_view text) {
    int y = 0, m = 0, d = 0;
    TDateTime value = 0;
    if (TryReadServerDate(text, y, m, d)) {
      if (HasTimeOfDay(text)) ++TimeOfDay;
    } else if (TryStrToDateTime(text, value)) {
      if (value != std::floor(value)) ++TimeOfDay;
    } else {
      ++NoForm;
    }
  }

  void MeasureNumber(std::string_view text, char separator, TDecimal& number) {
    int whole = 0, decimals = 0;
    if (!DBFPlainNumberSize(text, separator, whole, decimals)) {
      // A text that is no number at all is left to the row, which reports it.
      if (!TryParseDecimal(text, separator, number)) return;
      if (number.Kind != TDecimal::dkFinite) {
        ++NoForm;
        return;
      }
      const int digits = static_cast<int>(number.Digits.size());
      whole = (number.Negative && !number.IsZero() ? 1 : 0) + std::max(number.Exponent, 1);
      decimals = std::max(0, digits - number.Exponent);
    }
    Whole = std::max(Whole, whole);
    Decimals = std::max(Decimals, decimals);
  }

  // The length of a character field that holds the longest text: at least 1, at most the most a
  // character field holds.
  int TextBytes() const {
    return static_cast<int>(std::min<std::size_t>(std::max<std::size_t>(Bytes, 1), TVDBFWriter::kMaxCharLength));
  }
};

// The sizing pass visits the rows the export will visit and sees every value before the first
// record: character fields widen to the longest value (in bytes) so that the column's characters
// fit; numeric fields widen their length and decimals as far as the values need; a number or
// date column holding a value its field type cannot hold becomes a character field of the texts.
void TVortaDBF::SizeFields() {
  // Integer fields (N 11.0 for 32 bits, N 20.0 for 64 bits) hold every value of their columns.
  std::vector<std::size_t> sized;
  for (std::size_t k = 0; k < plan_.size(); ++k)
    if (plan_[k].Kind == dkText || plan_[k].Kind == dkMemo || plan_[k].Kind == dkFloat || plan_[k].Kind == dkDate)
      sized.push_back(k);
  if (sized.empty() || !Source().Assigned()) return;
  std::vector<TFieldSizing> sizes(plan_.size());
  for (std::size_t k : sized) sizes[k].MemoColumn = Columns().Items(plan_[k].Column).IsMemo;
  MeasureFields(sized, sizes);
  for (std::size_t k : sized) ResizeField(plan_[k], sizes[k]);
  memoToFile_ = std::any_of(plan_.begin(), plan_.end(), InMemo);
}

void TVortaDBF::MeasureFields(const std::vector<std::size_t>& sized, std::vector<TFieldSizing>& sizes) {
  TVortaSourceRef src = Source();
  // Number texts follow the decimal separator in force while they are read.
  const char separator = FormatSettings().DecimalSeparator;
  std::string scratch;  // a text the data set cannot give as a view
  TDecimal number;
  TDataSet* ds = src.RowDataSet();
  const TBookmark mark = src.GetBookmark();
  // A list view's item is picked by the row counter: the pass counts with it and puts it back.
  const int loopCounter = RowCounter;
  try {
    if (GoToFirstRecord) src.First();
    bool more = !(ds && ds->Eof());  // a row to read
    for (int k = 0; k < SkipRecCount && more; ++k) more = src.Next();
    RowCounter = 0;
    while (more && !src.Eof(RowCounter, SkipRecCount, ExportRecCount) && (ExportRecCount == 0 || RowCounter < ExportRecCount)) {
      for (std::size_t k : sized) {
        const TPlannedField& f = plan_[k];
        std::string_view text;
        if (ReadSourceCell(Columns(), f.Column, text, scratch)) sizes[k].Measure(f.Kind, text, separator, number);
      }
      if (CurrentRecordOnly || !src.Next()) break;
      ++RowCounter;
    }
  } catch (...) {
    RowCounter = loopCounter;
    CleanUpAfterFailure([&] { src.GotoBookmark(mark); });
    CleanUpAfterFailure([&] { src.FreeBookmark(mark); });
    throw;
  }
  RowCounter = loopCounter;
  src.GotoBookmark(mark);
  src.FreeBookmark(mark);
}

void TVortaDBF::ResizeField(TPlannedField& f, const TFieldSizing& z) {
  switch (f.Kind) {
    case dkText: SizeTextField(f, z); break;
    case dkDate: SizeDateField(f, z); break;
    case dkMemo: SizeMemoField(f, z); break;
    default: SizeNumericField(f, z); break;
  }
}

// Texts longer than a character field holds go whole into the memo file where the table can have
// one; else they are cut, and counted.
bool TVortaDBF::GoesToMemo(const TFieldSizing& z) const { return z.Cut > 0 && canMemo_; }

std::string TVortaDBF::QuotedColumnName(const TPlannedField& f) { return Quoted(Columns().Items(f.Column).Name); }

TDBFFieldDescriptor& TVortaDBF::Descriptor(const TPlannedField& f) { return pending_[static_cast<std::size_t>(f.Descriptor)]; }

void TVortaDBF::FieldToMemo(TPlannedField& f) {
  f.AsMemo = true;
  TDBFFieldDescriptor& d = Descriptor(f);
  d.Type = 'M';
  d.Length = kMemoFieldLength;
  d.Decimals = 0;
  memoToFile_ = true;
}

void TVortaDBF::WarnCut(const TPlannedField& f, const TFieldSizing& z) {
  if (z.Cut > 0 && !GoesToMemo(z))
    AddWarning(Format("column %s: %s cut to %d bytes", {QuotedColumnName(f), Values(z.Cut), TVDBFWriter::kMaxCharLength}));
}

void TVortaDBF::FieldAsText(TPlannedField& f, const TFieldSizing& z, const std::string& why) {
  f.AsText = true;
  if (GoesToMemo(z)) {
    FieldToMemo(f);
    AddWarning(Format("column %s is a memo field: %s", {QuotedColumnName(f), why}));
    return;
  }
  TDBFFieldDescriptor& d = Descriptor(f);
  d.Type = 'C';
  d.Length = z.TextBytes();
  d.Decimals = 0;
  AddWarning(Format("column %s is a character field C(%d): %s", {QuotedColumnName(f), d.Length, why}));
  WarnCut(f, z);
}

void TVortaDBF::SizeTextField(TPlannedField& f, const TFieldSizing& z) {
  if (GoesToMemo(z)) {
    FieldToMemo(f);
    AddWarning(Format("column %s is a memo field: %s longer than the %d bytes of a character field",
                      {QuotedColumnName(f), Values(z.Cut), TVDBFWriter::kMaxCharLength}));
    return;
  }
  TDBFFieldDescriptor& d = Descriptor(f);
  d.Length = std::max(d.Length, z.TextBytes());
  WarnCut(f, z);
  // An unbounded text column without a memo file: a character field pads its values with blanks,
  // and a reader cannot tell a value's own trailing blanks from them.
  if (z.TrailingBlank > 0)
    AddWarning(Format("column %s: %s in a character field (no memo file beside a stream)",
                      {QuotedColumnName(f), z.TrailingBlank == 1 ? std::string("1 value loses its trailing blanks")
                                                                 : std::to_string(z.TrailingBlank) +
                                                                       " values lose their trailing blanks"}));
}

void TVortaDBF::SizeDateField(TPlannedField& f, const TFieldSizing& z) {
  if (z.NoForm > 0)
    FieldAsText(f, z, Format("%s beyond what a date field holds (infinity, BC dates, years after 9999)", {Values(z.NoForm)}));
  else if (z.TimeOfDay > 0)
    FieldAsText(f, z, Format("%s a time of day, which a date field does not hold", {Hold(z.TimeOfDay)}));
}

// Texts that all fit a character field go into one as wide as the longest, unless one of them ends
// in a blank, which the field's padding would swallow.
void TVortaDBF::SizeMemoField(TPlannedField& f, const TFieldSizing& z) {
  if (z.Cut != 0 || z.TrailingBlank != 0) return;
  f.Kind = dkText;
  TDBFFieldDescriptor& d = Descriptor(f);
  d.Type = 'C';
  d.Length = z.TextBytes();
}

void TVortaDBF::SizeNumericField(TPlannedField& f, const TFieldSizing& z) {
  if (z.NoForm > 0) {
    FieldAsText(f, z, Format("%s NaN or Infinity", {Values(z.NoForm)}));
    return;
  }
  TDBFFieldDescriptor& d = Descriptor(f);
  const int decimals = std::max(d.Decimals, z.Decimals);
  const int length = std::max(d.Length, z.Whole + (decimals > 0 ? decimals + 1 : 0));
  if (length > TVDBFWriter::kMaxNumericLength) {
    FieldAsText(f, z, Format("its numbers need N(%d,%d), more than the %d characters of a numeric field",
                             {length, decimals, TVDBFWriter::kMaxNumericLength}));
  } else if (length != d.Length || decimals != d.Decimals) {
    AddWarning(Format("column %s is a numeric field N(%d,%d) instead of N(%d,%d) to hold every digit",
                      {QuotedColumnName(f), length, decimals, d.Length, d.Decimals}));
    d.Length = length;
    d.Decimals = decimals;
  }
}

void TVortaDBF::WriteHeader() {
  TVDBFWriter& w = DBFWriter();
  w.Descriptors.clear();
  for (TDBFFieldDescriptor d : pending_) {
    if (d.Length < 1) d.Length = 1;  // an empty field is not allowed
    w.AddFieldDescriptor(d);
  }
  if (w.RecordLength() > 0xFFFF || w.HeaderLength() > 0xFFFF) {
    headerPlanned_ = false;  // no dBASE table can hold these columns
    throw Exception(Format("A DBF record of %d bytes in %d fields is beyond the 65535 bytes of a dBASE table",
                           {w.RecordLength(), static_cast<int>(w.Descriptors.size())}));
  }
  // Files beside a table written into a regular file: the memo file and the code page file.
  const auto* file = canMemo_ ? dynamic_cast<TFileStream*>(&w.Stream()) : nullptr;
  auto besideTable = [&](const char* extension, const char* what) {
    std::string name = ChangeFileExt(file->FileName(), extension);
    if (name == file->FileName()) {
      headerPlanned_ = false;
      throw Exception(Format("The %s file of '%s' would replace the table itself", {what, file->FileName()}));
    }
    return name;
  };
  const std::string memoName = memoToFile_ ? besideTable(".dbt", "memo") : std::string();
  const std::string codePageName = file ? besideTable(".cpg", "code page") : std::string();
  int year = 0, month = 0, day = 0;
  TodayDate(year, month, day);
  w.WriteDBFHeader(year, month, day, memoName.empty() ? nullptr : &CreateOutputFile(memoName));
  if (!codePageName.empty()) TVDBFWriter::WriteCodePage(CreateOutputFile(codePageName));
}

void TVortaDBF::BeforeExport() {
  TVortaText::BeforeExport();
  SavedDecimalSeparator = FormatSettings().DecimalSeparator;
  separator_.emplace('.');
}

void TVortaDBF::AfterExport() {
  separator_.reset();
  TVortaText::AfterExport();
}

void TVortaDBF::WriteField(const TPlannedField& f, TVortaCol& cell, char separator) {
  TVDBFWriter& w = DBFWriter();
  const int pos = f.Descriptor;
  const TDBFFieldDescriptor& d = w.Descriptors[static_cast<std::size_t>(pos)];
  if (cell.PrepareExportValue(false)) return;  // NULL: the field stays blank
  const std::string_view text = cell.Text();
  // A character field takes the text as it stands; the record cuts it at a character boundary.
  if (f.AsText) {
    if (!IsNullText(text)) w.WriteFieldValue(pos, text);
    return;
  }
  switch (f.Kind) {
    case dkText: w.WriteFieldValue(pos, text); return;
    case dkInteger:
    case dkFloat: {
      if (text.empty() || IsNullText(text)) return;
      // A plain number text is written into the blank field in place.
      if (DBFPlainNumberField(text, separator, d.Length, d.Decimals, w.FieldBytes(pos))) return;
      TDecimal value;
      if (!TryParseDecimal(text, separator, value))
        throw EConvertError(Format(f.Kind == dkInteger ? "'%s' is not a valid integer value"
                                                       : "'%s' is not a valid floating point value",
                                   {std::string(text)}));
      text_ = DBFNumberText(value, d.Length, d.Decimals);
      w.WriteFieldValue(pos, text_);
      return;
    }
    case dkDate: {
      if (text.empty() || IsNullText(text)) return;
      if (DBFServerDateField(text, w.FieldBytes(pos))) return;
      TDateTime value = 0;
      if (!TryStrToDateTime(text, value))
        throw EConvertError(Format("'%s' is not a valid date and time", {std::string(text)}));
      text_.clear();
      AppendDBFDate(text_, value);
      w.WriteFieldValue(pos, text_);
      return;
    }
    case dkLogical: {
      if (ContainsUpper(text, "TRUE")) w.WriteFieldValue(pos, "T");
      else if (ContainsUpper(text, "FALSE")) w.WriteFieldValue(pos, "F");
      return;
    }
    default: return;
  }
}

void TVortaDBF::WriteDataRow() {
  TVDBFWriter& w = DBFWriter();
  // The record is built in memory and every value converted before anything is written, so a
  // value that fails leaves no part of its record (nor a memo) behind.
  w.BeginRecord();
  // Number texts follow the decimal separator in force.
  const char separator = FormatSettings().DecimalSeparator;
  for (const TPlannedField& f : plan_)
    if (!InMemo(f)) WriteField(f, Row().Items(f.Column), separator);
  for (TPlannedField& f : plan_) {
    if (!InMemo(f)) continue;
    if (Columns().IsNull(f.Column)) continue;
    const TVortaColumn& c = Columns().Items(f.Column);
    // The memo field: the data set's, or the one behind the data grid's column. The row's cell
    // holds that text as it was read (a view of the data set's own), unless a row event may have
    // changed it.
    std::string_view bytes;
    const bool fromSource = (ExportSource == esDataSet && DataSet) || Columns().GridField(f.Column);
    if (f.AsMemo) {
      // A column of a sized type: the cell's text, as its character field would have it.
      TVortaCol& cell = Row().Items(f.Column);
      if (cell.PrepareExportValue(false)) continue;  // NULL
      bytes = cell.Text();
      if (f.AsText && (bytes.empty() || IsNullText(bytes))) continue;
    } else if (fromSource && !OnBeforeExportRow) {
      bytes = Row().Items(f.Column).Text();
    } else {
      if (ExportSource == esDataSet && DataSet) text_ = DataSet->Fields(c.Index).AsString();
      else if (const TField* field = Columns().GridField(f.Column)) text_ = field->AsString();
      else text_.clear();
      bytes = text_;
    }
    // dBASE readers end a memo at its first U+001A: the text is written whole, and counted.
    if (bytes.find('\x1a') != std::string_view::npos) ++f.SubValues;
    const std::uint32_t block = w.WriteMemo(bytes);
    char digits[16];
    const auto written = std::to_chars(digits, digits + sizeof digits, block);
    w.WriteFieldValue(f.Descriptor, std::string_view(digits, static_cast<std::size_t>(written.ptr - digits)));
  }
  w.EndRecord();
  // A long text is not kept from row to row.
  if (text_.capacity() > 4096) std::string().swap(text_);
}

void TVortaDBF::EndExport() {
  separator_.reset();  // also when the rows ended by an error
  for (const TPlannedField& f : plan_)
    if (f.SubValues > 0)
      AddWarning(Format("column %s: %s U+001A, where dBASE readers end the memo",
                        {Quoted(Columns().Items(f.Column).Name), Hold(f.SubValues)}));
  try {
    if (HasWriter()) {
      TVDBFWriter& w = DBFWriter();
      // A failure before the header (while measuring) still leaves an empty, complete table.
      if (!w.HeaderWritten() && headerPlanned_) WriteHeader();
      try {
        if (w.HeaderWritten()) w.WriteEndOfFile();
      } catch (...) {
        w.CloseMemoFile();
        throw;
      }
      w.CloseMemoFile();
    }
  } catch (...) {
    TVortaText::EndExport();
    throw;
  }
  TVortaText::EndExport();
}

void TVortaDBF::SaveProperties(TIniFile& ini) {
  TVortaText::SaveProperties(ini);
  SaveListToIni(ini, "LENGTH", "line", ColumnsLength);
}

void TVortaDBF::LoadProperties(TIniFile& ini) {
  TVortaText::LoadProperties(ini);
  LoadListFromIni(ini, "LENGTH", ColumnsLength);
}
