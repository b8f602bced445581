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
constexpr int kUnknownSize = 255;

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

TPgFieldInfo MapPgType(unsigned oid, int typmod) {
  switch (oid) {
    case oidBool: return Info(ftBoolean, 0, 5, taLeftJustify, TPgTextKind::Boolean);
    case oidInt2: return Info(ftSmallint, 0, 6, taRightJustify);
    case oidInt4: return Info(ftInteger, 0, 11, taRightJustify);
    case oidInt8:
    case oidOid:
    case oidXid:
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
      if (typmod >= kVarHeader) {
        int n = typmod - kVarHeader;
        return Info(ftString, n, n);
      }
      return Info(ftMemo, 0, 20);
    case oidText:
    case oidJson:
    case oidJsonb:
    case oidXml: return Info(ftMemo, 0, 20);
    case oidBytea: return Info(ftBlob, 0, 20);
    case oidName: return Info(ftString, 63, 63);
    case oidUuid: return Info(ftString, 36, 36);
    case oidInet:
    case oidCidr: return Info(ftString, 43, 43);
    case oidMacaddr: return Info(ftString, 17, 17);
    default: return Info(ftString, kUnknownSize, 20);
  }
}

void AppendPgFieldText(TPgTextKind kind, std::string_view value, char decimalSeparator, std::string& out) {
  switch (kind) {
    case TPgTextKind::Plain:
      out.append(value);
      return;
    case TPgTextKind::Boolean:
      out.append(value == "t" ? "True" : value == "f" ? "False" : value);
      return;
    case TPgTextKind::Number: {
      std::size_t start = out.size();
      out.append(value);
      if (decimalSeparator != '.') {
        for (std::size_t i = start; i < out.size(); ++i)
          if (out[i] == '.') out[i] = decimalSeparator;
      }
      return;
    }
    case TPgTextKind::Money:
      for (char c : value) {
        if ((c >= '0' && c <= '9') || c == '-')
          out.push_back(c);
        else if (c == '.')
          out.push_back(decimalSeparator);
      }
      return;
  }
}

std::string PgFieldText(TPgTextKind kind, std::string_view value, char decimalSeparator) {
  std::string out;
  out.reserve(value.size() + 2);
  AppendPgFieldText(kind, value, decimalSeparator, out);
  return out;
}
