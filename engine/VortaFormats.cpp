// Display formats, column types and the formatting of cell values.
#include <cstdint>

#include "Vorta.h"
#include "datetime.h"
#include "exceptions.h"
#include "format.h"
#include "numfmt.h"
#include "serverdate.h"
#include "text.h"

// Any value other than the four sources, negative values included, gives "Unknown".
std::string ExportSourceName(int source) {
  switch (source) {
    case esDataSet: return "DataSet";
    case esListView: return "ListView";
    case esDBGrid: return "DBGrid";
    case esStringGrid: return "StringGrid";
    default: return "Unknown";
  }
}

std::string ColTypeName(int colType) {
  static const char* const names[] = {"Integer", "Integer", "Float",  "Currency", "Date",
                                      "Time",    "DateTime", "String", "Boolean"};
  // Only the low seven bits select the name, so 0x81 reads as 1. Indices 0 and 1 both read
  // "Integer", and 9 to 127 give "Unknown".
  int v = colType & 0x7F;
  return v <= 8 ? names[v] : "Unknown";
}

// ----------------------------------------------------------------------------------------------
std::string TVortaFormats::DefaultDateFormat() { return FormatSettings().ShortDateFormat; }
// Each default is read from FormatSettings() on every call rather than cached.
std::string TVortaFormats::DefaultTimeFormat() { return FormatSettings().ShortTimeFormat; }
// The date and time defaults are joined by one space.
std::string TVortaFormats::DefaultDateTimeFormat() {
  return FormatSettings().ShortDateFormat + " " + FormatSettings().ShortTimeFormat;
}
std::string TVortaFormats::DefaultCurrencyFormat() {
  const TFormatSettings& fs = FormatSettings();
  std::string s = fs.CurrencyString;
  // A symbol holding characters of the number pattern language is quoted, so it prints as written.
  if (s.find_first_of(".,0#;\"'") != std::string::npos || s.find_first_of("Ee") != std::string::npos) {
    char q = s.find('"') == std::string::npos ? '"' : '\'';
    s = std::string(1, q) + s + std::string(1, q);
  }
  const std::string number = "#,###,##0.00";
  // Values 0 to 3 put the symbol before or after the number, with or without a space; "$" with 0
  // gives "$#,###,##0.00".
  switch (fs.CurrencyFormat) {
    case 0: return s + number;
    case 1: return number + s;
    case 2: return s + " " + number;
    case 3: return number + " " + s;
    // Any other placement gives an empty format.
    default: return std::string();
  }
}

// ResetFormats restores the eight formats; the null string is not among them.
TVortaFormats::TVortaFormats() { ResetFormats(); }

void TVortaFormats::ResetFormats() {
  integer_ = DefaultIntegerFormat();
  float_ = DefaultFloatFormat();
  date_ = DefaultDateFormat();
  time_ = DefaultTimeFormat();
  dateTime_ = DefaultDateTimeFormat();
  currency_ = DefaultCurrencyFormat();
  true_ = DefaultBooleanTrue();
  false_ = DefaultBooleanFalse();
}

namespace {
void SetOrDefault(std::string& field, std::string_view v, const std::string& def) {
  // An unchanged value returns before any assignment, and an empty value stands for the default,
  // so setting "" restores it.
  if (field == v) return;
  field = v.empty() ? def : std::string(v);
}
}  // namespace

void TVortaFormats::SetIntegerFormat(std::string_view v) { SetOrDefault(integer_, v, DefaultIntegerFormat()); }
void TVortaFormats::SetFloatFormat(std::string_view v) { SetOrDefault(float_, v, DefaultFloatFormat()); }
void TVortaFormats::SetDateFormat(std::string_view v) { SetOrDefault(date_, v, DefaultDateFormat()); }
void TVortaFormats::SetTimeFormat(std::string_view v) { SetOrDefault(time_, v, DefaultTimeFormat()); }
void TVortaFormats::SetDateTimeFormat(std::string_view v) { SetOrDefault(dateTime_, v, DefaultDateTimeFormat()); }
void TVortaFormats::SetCurrencyFormat(std::string_view v) { SetOrDefault(currency_, v, DefaultCurrencyFormat()); }
void TVortaFormats::SetBooleanTrue(std::string_view v) { SetOrDefault(true_, v, DefaultBooleanTrue()); }
void TVortaFormats::SetBooleanFalse(std::string_view v) { SetOrDefault(false_, v, DefaultBooleanFalse()); }
// The null string is stored trimmed and, unlike the formats, may stay empty.
void TVortaFormats::SetNullString(std::string_view v) { null_ = Trim(v); }

void TVortaFormats::Assign(const TObject& source) {
  const auto* f = dynamic_cast<const TVortaFormats*>(&source);
  // Only a TVortaFormats, or a class derived from it, can be a source; anything else raises
  // EAssignError.
  if (!f) throw EAssignError(Format("Cannot assign a %s to a %s", {source.ClassName(), ClassName()}));
  // Going through the setters means that empty fields of the source become this object's defaults.
  SetIntegerFormat(f->integer_);
  SetFloatFormat(f->float_);
  SetDateFormat(f->date_);
  SetTimeFormat(f->time_);
  SetDateTimeFormat(f->dateTime_);
  SetCurrencyFormat(f->currency_);
  SetBooleanTrue(f->true_);
  SetBooleanFalse(f->false_);
  SetNullString(f->null_);
}

// Strings, booleans and unknown types have no format here and give an empty string.
std::string TVortaFormats::FormatForColType(TVortaColType type) const {
  switch (type) {
    case ectInteger: case ectLargeInt: return integer_;
    case ectFloat: return float_;
    case ectCurrency: return currency_;
    case ectDate: return date_;
    case ectTime: return time_;
    case ectDateTime: return dateTime_;
    default: return std::string();
  }
}

const TClassInfo& TVortaFormats::StaticClassInfo() {
  // The class info is built once, on the first call, by a static initialiser.
  static const TClassInfo info = [] {
    TClassInfo ci("TVortaFormats", &TObject::StaticClassInfo());
    using F = TVortaFormats;
    // Each property pairs a getter that returns a const reference with a setter, so writes through
    // the class info pass through SetOrDefault just like direct calls.
    auto add = [&ci](const char* name, const std::string& (F::*get)() const, void (F::*set)(std::string_view)) {
      ci.Add(MakeProp<F, std::string>(name, TTypeKind::tkString, [get](const F& f) { return (f.*get)(); },
                                      [set](F& f, std::string v) { (f.*set)(v); }));
    };
    add("IntegerFormat", &F::IntegerFormat, &F::SetIntegerFormat);
    add("FloatFormat", &F::FloatFormat, &F::SetFloatFormat);
    add("DateFormat", &F::DateFormat, &F::SetDateFormat);
    add("TimeFormat", &F::TimeFormat, &F::SetTimeFormat);
    add("DateTimeFormat", &F::DateTimeFormat, &F::SetDateTimeFormat);
    add("CurrencyFormat", &F::CurrencyFormat, &F::SetCurrencyFormat);
    add("BooleanTrue", &F::BooleanTrue, &F::SetBooleanTrue);
    add("BooleanFalse", &F::BooleanFalse, &F::SetBooleanFalse);
    add("NullString", &F::NullString, &F::SetNullString);
    return ci;
  }();
  return info;
}

// ----------------------------------------------------------------------------------------------
TVortaColType FieldTypeToColType(const TField* field) {
  // A null field gives ectUnknown.
  if (!field) return ectUnknown;
  switch (field->DataType) {
    // Blobs and memos count as strings, and ftBCD counts as a float rather than as currency.
    case ftString: case ftBlob: case ftMemo: case ftWideString: return ectString;
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: return ectInteger;
    case ftLargeint: return ectLargeInt;
    case ftBoolean: return ectBoolean;
    case ftFloat: case ftBCD: return ectFloat;
    case ftCurrency: return ectCurrency;
    case ftDate: return ectDate;
    case ftTime: return ectTime;
    case ftDateTime: case ftTimeStamp: return ectDateTime;
    default: return ectUnknown;
  }
}

TVortaColType GuessColType(std::string_view text, std::string_view trueText, std::string_view falseText) {
  // Checks run from the narrowest type to the widest and the first that fits wins, so "12" is an
  // integer even though it would also read as a float.
  if (text.empty()) return ectString;
  // The boolean words match regardless of case.
  if (SameText(text, trueText) || SameText(text, falseText)) return ectBoolean;
  int i;
  if (TryStrToInt(text, i)) return ectInteger;
  double d;
  if (TryStrToFloat(text, d)) return ectFloat;
  TDateTime dt;
  if (TryStrToDateTime(text, dt)) {
    int h, n, s, ms;
    DecodeTime(dt, h, n, s, ms);
    // A value with no time of day is a date, even on day 0; a day-0 value with a time, such as 0.5
    // (noon), is a time, and 45000.5 is a date and time.
    if (h == 0 && n == 0 && s == 0 && ms == 0) return ectDate;
    if (dt >= 0 && dt < 1) return ectTime;
    return ectDateTime;
  }
  return ectString;
}

std::string FieldSQLType(const TField* field) {
  if (!field) return "UNKNOWN";
  // The source's own type holds every value the column has.
  if (!field->SQLType.empty()) return field->SQLType;
  switch (field->DataType) {
    // A string field without a positive size has no length to declare and maps to TEXT.
    case ftString: case ftWideString: return field->Size > 0 ? Format("VARCHAR(%d)", {field->Size}) : "TEXT";
    case ftSmallint: case ftInteger: case ftWord: return "INTEGER";
    case ftLargeint: return "BIGINT";
    case ftBoolean: return "BOOLEAN";
    case ftFloat: return "DOUBLE PRECISION";
    // BCD maps to NUMERIC here, while FieldTypeToColType treats it as a float.
    case ftCurrency: case ftBCD: return "NUMERIC";
    case ftDate: return "DATE";
    case ftTime: return "TIME";
    case ftDateTime: case ftTimeStamp: return "TIMESTAMP";
    case ftBlob: case ftGraphic: return "BLOB";
    case ftMemo: case ftFmtMemo: return "TEXT";
    default: return "UNKNOWN";
  }
}

std::string ColTypeSQLType(const TVortaColumn& column) {
  switch (column.ColType) {
    // Booleans are declared as integers.
    case ectInteger: case ectLargeInt: case ectBoolean: return "INTEGER";
    case ectFloat: case ectCurrency: return "DOUBLE PRECISION";
    case ectDate: case ectTime: case ectDateTime: return "DATE";
    // String columns use their width as the character count: a width of 20 gives CHAR(20).
    case ectString: return Format("CHAR(%d)", {column.Width});
    default: return std::string();
  }
}

namespace {
// Date texts the server prints that no day count can hold: infinity, dates before Christ, dates
// after the year 9999 and the end of the day.
bool IsUnconvertibleDateText(std::string_view t) {
  TServerDateText d;
  return ReadServerDateText(t, d) && d.IsBeyondDayCounts();
}
}  // namespace

void AppendFormattedValue(std::string_view text, const std::string& format, TVortaColType colType,
                          std::string& out, TDateTexts dates) {
  // The settings are read once per value, and every branch formats under them.
  const TFormatSettings& fs = FormatSettings();
  switch (colType) {
    case ectInteger:
    case ectLargeInt: {
      // The text is first formatted as the server wrote it. Only when that fails is it parsed into
      // an int64, and text that cannot be read is formatted as 0.
      if (TryAppendFormatNumberText(out, format, text, true, fs)) return;  // the server's digits
      std::int64_t v = 0;
      if (!TryStrToInt64(text, v)) v = 0;
      AppendFormatFloat(out, format, v, fs);
      return;
    }
    case ectFloat:
    case ectCurrency: {
      // Text the pattern cannot take as it stands falls through to a full decimal parse using the
      // locale's decimal separator; if that fails too, EConvertError is raised.
      if (TryAppendFormatNumberText(out, format, text, false, fs)) return;  // "-123.45"
      // Kept from value to value, so that long digit strings are not allocated for each.
      thread_local TDecimal d;
      if (!TryParseDecimal(text, fs.DecimalSeparator, d))
        throw EConvertError(Format("'%s' is not a valid floating point value", {std::string(text)}));
      AppendFormatFloat(out, format, d, fs);
      return;
    }
    case ectDate:
    case ectTime:
    case ectDateTime: {
      // Server mode accepts only the server's date texts; any other text raises EConvertError
      // below.
      if (dates == TDateTexts::Server) {
        if (AppendFormatServerDateTime(out, format, text, fs)) return;
      } else {
        // The other mode tries, in turn, the server form, the locale's date and time reading, and
        // finally dates beyond the day counts, which are copied unformatted.
        if (AppendFormatDateTimeText(out, format, text, fs)) return;  // the server's own form
        TDateTime dt;
        if (TryStrToDateTime(text, dt, fs)) {
          AppendFormatDateTime(out, format, dt, fs);
          return;
        }
        if (IsUnconvertibleDateText(text)) {
          out += text;
          return;
        }
      }
      // Reached only when every attempt for the mode has failed.
      throw EConvertError(Format("'%s' is not a valid date and time", {std::string(text)}));
    }
    case ectString:
    case ectBoolean:
    case ectUnknown:
    default:
      // Strings, booleans and unknown types are appended as they are, and the format is not used.
      out += text;
      return;
  }
}

std::string FormatValue(std::string_view text, const std::string& format, TVortaColType colType,
                        const TNormalizeFunc& normalize, TDateTexts dates) {
  std::string r;
  AppendFormattedValue(text, format, colType, r, dates);
  // When set, normalize receives the whole formatted text; otherwise the text is returned
  // unchanged.
  return normalize ? normalize(r) : r;
}
