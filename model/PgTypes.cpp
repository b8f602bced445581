/*
 * Maps a server column type, given as an OID and a type modifier, to the data set's field
 * description: field type, size, display width, alignment, text kind and the type's name in SQL.
 * Built-in OIDs are looked up in fixed tables, and any other type is a string named text. The text
 * kind later decides how a value's server text becomes field text: a view where it can be shown as
 * is or trimmed, and a rewritten copy for Number and Money.
 */
#include "PgTypes.h"

namespace {

// Built-in type OIDs (fixed across server versions).
enum : unsigned {
  oidBool = 16, oidBytea = 17, oidName = 19, oidInt8 = 20, oidInt2 = 21, oidInt4 = 23, oidText = 25,
  oidOid = 26, oidXid = 28, oidCid = 29, oidJson = 114, oidXml = 142, oidCidr = 650, oidFloat4 = 700,
  oidFloat8 = 701, oidMoney = 790, oidMacaddr = 829, oidInet = 869, oidBpchar = 1042,
  oidVarchar = 1043, oidDate = 1082, oidTime = 1083, oidTimestamp = 1114, oidTimestamptz = 1184,
  oidInterval = 1186, oidTimetz = 1266, oidNumeric = 1700, oidUuid = 2950, oidJsonb = 3802
};

constexpr int kVarHeader = 4;  // a character type's modifier is its length plus this

// The built-in types' names in SQL, arrays by their element type.
struct TPgTypeName {
  unsigned Oid;
  const char* Name;
  unsigned ArrayOid;
};

// Each entry also names its array type, so this table lists more types than MapPgFieldType maps;
// its default treats the rest as 255-character strings.
constexpr TPgTypeName kTypeNames[] = {
    {oidBool, "boolean", 1000},          {oidBytea, "bytea", 1001},
    {18, "\"char\"", 1002},              {oidName, "name", 1003},
    {oidInt8, "bigint", 1016},           {oidInt2, "smallint", 1005},
    {oidInt4, "integer", 1007},          {oidText, "text", 1009},
    {oidOid, "oid", 1028},               {oidXid, "xid", 1011},
    {oidCid, "cid", 1012},               {oidJson, "json", 199},
    {oidXml, "xml", 143},                {oidCidr, "cidr", 651},
    {oidFloat4, "real", 1021},           {oidFloat8, "double precision", 1022},
    {oidMoney, "money", 791},            {oidMacaddr, "macaddr", 1040},
    {774, "macaddr8", 775},              {oidInet, "inet", 1041},
    {oidBpchar, "character", 1014},      {oidVarchar, "character varying", 1015},
    {oidDate, "date", 1182},             {oidTime, "time", 1183},
    {oidTimestamp, "timestamp", 1115},   {oidTimestamptz, "timestamp with time zone", 1185},
    {oidInterval, "interval", 1187},     {oidTimetz, "time with time zone", 1270},
    {oidNumeric, "numeric", 1231},       {oidUuid, "uuid", 2951},
    {oidJsonb, "jsonb", 3807},           {1560, "bit", 1561},
    {1562, "bit varying", 1563},         {600, "point", 1017},
    {601, "lseg", 1018},                 {602, "path", 1019},
    {603, "box", 1020},                  {604, "polygon", 1027},
    {628, "line", 629},                  {718, "circle", 719},
    {3614, "tsvector", 3643},            {3615, "tsquery", 3645},
    {3220, "pg_lsn", 3221},              {4072, "jsonpath", 4073},
    {3904, "int4range", 3905},           {3906, "numrange", 3907},
    {3908, "tsrange", 3909},             {3910, "tstzrange", 3911},
    {3912, "daterange", 3913},           {3926, "int8range", 3927},
};

// The type modifier's part of a type's name ("(20)", "(10,2)", "(3)"), empty when none.
std::string TypeModifierText(unsigned oid, int typmod) {
  if (typmod < 0) return {};
  switch (oid) {
    case oidBpchar:
    case oidVarchar:
      // varchar(20) has typmod 24, giving "(20)".
      return typmod >= 4 ? "(" + std::to_string(typmod - 4) + ")" : std::string();
    case oidNumeric: {
      if (typmod < 4) return {};
      // A numeric modifier packs precision into the high 16 bits and scale into the low 11 bits,
      // plus the header. numeric(10,2) is (10 << 16 | 2) + 4 = 655366, so t = 655362 gives 10 and
      // 2.
      const int t = typmod - 4;
      // Sign-extends the 11-bit scale: a scale of -2, held as 2046, gives (2046 ^ 1024) - 1024 =
      // -2.
      const int scale = ((t & 0x7FF) ^ 1024) - 1024;
      return "(" + std::to_string((t >> 16) & 0xFFFF) + "," + std::to_string(scale) + ")";
    }
    case oidTime:
    case oidTimetz:
    case oidTimestamp:
    case oidTimestamptz:
    // Here the modifier is used as it stands, with no header: timestamp(3) has typmod 3.
    case 1560:
    case 1562:
      return "(" + std::to_string(typmod) + ")";
    default:
      return {};
  }
}

// An interval's fields and precision: " year to month", "(3)", " day to second(3)".
std::string IntervalModifierText(int typmod) {
  if (typmod < 0) return {};
  enum : int { Month = 1 << 1, Year = 1 << 2, Day = 1 << 3, Hour = 1 << 10, Minute = 1 << 11, Second = 1 << 12 };
  // Field bits sit in the high half and precision in the low half, where 0xFFFF means none.
  // interval day to second(3) has fields 8|1024|2048|4096 = 7176 and precision 3.
  const int fields = (typmod >> 16) & 0x7FFF, precision = typmod & 0xFFFF;
  struct { int Mask; const char* Text; } const kFields[] = {
      {Year, " year"}, {Month, " month"}, {Day, " day"}, {Hour, " hour"}, {Minute, " minute"},
      {Second, " second"}, {Year | Month, " year to month"}, {Day | Hour, " day to hour"},
      {Day | Hour | Minute, " day to minute"}, {Day | Hour | Minute | Second, " day to second"},
      {Hour | Minute, " hour to minute"}, {Hour | Minute | Second, " hour to second"},
      {Minute | Second, " minute to second"}};
  std::string r;
  // Only an exact mask match names the fields; a combination not in the table adds no field text.
  for (const auto& f : kFields)
    if (f.Mask == fields) r = f.Text;
  if (precision != 0xFFFF) r += "(" + std::to_string(precision) + ")";
  return r;
}

// The name of a built-in type with its modifier, "[]" after an array's; "text" for every other
// type (user types do not exist where a script is loaded, and text holds the server's text of
// any value).
std::string SQLTypeName(unsigned oid, int typmod) {
  for (const TPgTypeName& t : kTypeNames) {
    // An array type matches through its element's entry and uses the element's modifier: OID 1015
    // with typmod 24 gives "character varying(20)[]".
    const bool array = t.ArrayOid == oid;
    if (t.Oid != oid && !array) continue;
    std::string name;
    if (t.Oid == oidInterval) {
      name = std::string(t.Name) + IntervalModifierText(typmod);
    } else if (t.Oid == oidBpchar && typmod < kVarHeader) {
      name = "bpchar";  // "character" alone would be character(1)
    } else {
      std::string base = t.Name, mod = TypeModifierText(t.Oid, typmod);
      // The zone goes after the precision: "timestamp(3) with time zone".
      const std::size_t zone = base.find(" with time zone");
      if (zone != std::string::npos && !mod.empty()) base.insert(zone, mod);
      else base += mod;
      name = base;
    }
    return array ? name + "[]" : name;
  }
  return "text";
}

constexpr int kUnknownSize = 255;

// Most types are left-justified Plain text, so those are the defaults.
TPgFieldInfo Info(TFieldType t, int size, int width, TAlignment a = taLeftJustify,
                  TPgTextKind k = TPgTextKind::Plain) {
  TPgFieldInfo i;
  i.DataType = t;
  i.Size = size;
  i.DisplayWidth = width;
  i.Alignment = a;
  i.TextKind = k;
  return i;
}

}  // namespace

// Size stays 0 for types with no length to report. The text kind chosen here selects the
// conversion in PgFieldTextView and AppendPgFieldText.
static TPgFieldInfo MapPgFieldType(unsigned oid, int typmod) {
  switch (oid) {
    case oidBool: return Info(ftBoolean, 0, 5, taLeftJustify, TPgTextKind::Boolean);
    case oidInt2: return Info(ftSmallint, 0, 6, taRightJustify);
    case oidInt4: return Info(ftInteger, 0, 11, taRightJustify);
    case oidInt8:
    case oidOid:
    case oidXid:
    // oid, xid and cid are unsigned 32-bit values on the server, so they need a 64-bit field.
    case oidCid: return Info(ftLargeint, 0, 20, taRightJustify);
    case oidFloat4:
    case oidFloat8: return Info(ftFloat, 0, 10, taRightJustify, TPgTextKind::Number);
    case oidNumeric: return Info(ftBCD, 0, 10, taRightJustify, TPgTextKind::Number);
    case oidMoney: return Info(ftCurrency, 0, 10, taRightJustify, TPgTextKind::Money);
    case oidDate: return Info(ftDate, 0, 10);
    case oidTime:
    case oidTimetz: return Info(ftTime, 0, 8);
    case oidTimestamp:
    case oidTimestamptz: return Info(ftDateTime, 0, 19);
    case oidVarchar:
    case oidBpchar:
      // Only a declared length gives a fixed-size string: varchar(20) becomes ftString of size 20,
      // while an unbounded one (typmod -1) becomes a memo.
      if (typmod >= kVarHeader) {
        int n = typmod - kVarHeader;
        // character(n) values lose the blanks that pad them to n characters.
        return Info(ftString, n, n, taLeftJustify, oid == oidBpchar ? TPgTextKind::Padded : TPgTextKind::Plain);
      }
      return Info(ftMemo, 0, 20);
    case oidText:
    case oidJson:
    case oidJsonb:
    case oidXml: return Info(ftMemo, 0, 20);
    case oidBytea: return Info(ftBlob, 0, 20);
    // Sizes fit the longest text of each type, such as 36 for a uuid's 32 hex digits and 4
    // hyphens.
    case oidName: return Info(ftString, 63, 63);
    case oidUuid: return Info(ftString, 36, 36);
    case oidInet:
    case oidCidr: return Info(ftString, 43, 43);
    case oidMacaddr: return Info(ftString, 17, 17);
    default: return Info(ftString, kUnknownSize, 20);
  }
}

TPgFieldInfo MapPgType(unsigned oid, int typmod) {
  TPgFieldInfo info = MapPgFieldType(oid, typmod);
  info.SQLType = SQLTypeName(oid, typmod);
  return info;
}

// True when the field text is value itself, a part of it or a literal, so out can view it. False
// for kinds that need a rewritten copy, which the caller then builds.
bool PgFieldTextView(TPgTextKind kind, std::string_view value, char decimalSeparator, std::string_view& out) {
  switch (kind) {
    case TPgTextKind::Plain:
      out = value;
      return true;
    case TPgTextKind::Boolean:
      out = value == "t" ? std::string_view("True") : value == "f" ? std::string_view("False") : value;
      return true;
    case TPgTextKind::Number:
      // Another separator means the text must be copied and changed, so no view can serve it.
      if (decimalSeparator != '.') return false;
      out = value;
      return true;
    case TPgTextKind::Padded: {
      std::size_t n = value.size();
      while (n > 0 && value[n - 1] == ' ') --n;
      out = value.substr(0, n);
      return true;
    }
    case TPgTextKind::Money:
    case TPgTextKind::StyledDate:
      return false;
  }
  return false;
}

void AppendPgFieldText(TPgTextKind kind, std::string_view value, char decimalSeparator, std::string& out) {
  std::string_view view;
  // Number under another separator and Money are rewritten below.
  if (PgFieldTextView(kind, value, decimalSeparator, view)) {
    out.append(view);
    return;
  }
  if (kind == TPgTextKind::Number) {
    // Only the appended part is scanned, so text already in out keeps its dots: "1.5" with ','
    // becomes "1,5".
    std::size_t start = out.size();
    out.append(value);
    for (std::size_t i = start; i < out.size(); ++i)
      if (out[i] == '.') out[i] = decimalSeparator;
    return;
  }
  // Money.
  for (char c : value) {
    if ((c >= '0' && c <= '9') || c == '-')
      out.push_back(c);
    else if (c == '.')
      out.push_back(decimalSeparator);
  }
}

std::string PgFieldText(TPgTextKind kind, std::string_view value, char decimalSeparator) {
  std::string out;
  out.reserve(value.size() + 2);
  AppendPgFieldText(kind, value, decimalSeparator, out);
  return out;
}
