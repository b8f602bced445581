// Helpers of the template, style and colour template file tests: a scratch folder, items with
// fields, file text, and the change notices an item sends.
#pragma once
#include <gtest/gtest.h>

#include <any>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dataset.h"
#include "properties.h"
#include "streams.h"
#include "tbClasses.h"

namespace template_test {

// A folder of its own for each test, removed afterwards.
class TScratchDir {
public:
  TScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "jobs-tpl-XXXXXX").string();
    char* made = ::mkdtemp(pattern.data());
    if (!made) throw std::runtime_error("mkdtemp failed");
    path_ = made;
  }
  ~TScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  const std::string& Path() const { return path_; }

private:
  std::string path_;
};

inline std::string FileText(const std::string& fileName) { return ReadFileText(fileName); }

inline void WriteText(const std::string& fileName, const std::string& text) { WriteFileAtomic(fileName, text); }

// Appends the data set's fields to the item, as the item does when it loads its fields.
inline void AddFields(TExportTable& item, TMemDataSet& ds) {
  for (int i = 0; i < ds.FieldCount(); ++i) item.AddField(ds.Fields(i));
}

// The fields of the test items: id integer, name string(20), price float, born date, Note memo.
inline void DefineFields(TMemDataSet& ds) {
  ds.AddFieldDef("id", ftInteger);
  ds.AddFieldDef("name", ftString, 20);
  ds.AddFieldDef("price", ftFloat);
  ds.AddFieldDef("born", ftDate);
  ds.AddFieldDef("Note", ftMemo);
}

// Records the property names an item reports through OnChangeEx.
struct TChangeLog {
  std::vector<std::string> Names;
  void Attach(TExportTable& item) {
    item.OnChangeEx = [this](TExportTable*, const std::string& name) { Names.push_back(name); };
  }
  int Count(const std::string& name) const {
    int n = 0;
    for (const auto& s : Names) n += s == name;
    return n;
  }
};

// A published scalar property as text, for comparisons by name.
inline std::string PropText(const TObject& o, const std::string& name) {
  const TPropInfo* p = GetPropInfo(o, name);
  if (!p) return "<unknown " + name + ">";
  std::any v = p->Get(o);
  switch (p->Kind) {
    case TTypeKind::tkInteger:
    case TTypeKind::tkEnumeration: return std::to_string(std::any_cast<int>(v));
    case TTypeKind::tkInt64: return std::to_string(std::any_cast<std::int64_t>(v));
    case TTypeKind::tkBool: return std::any_cast<bool>(v) ? "true" : "false";
    case TTypeKind::tkChar: return std::string(1, std::any_cast<char>(v));
    case TTypeKind::tkFloat: return std::to_string(std::any_cast<double>(v));
    case TTypeKind::tkString: return std::any_cast<std::string>(v);
    default: return "<object " + name + ">";
  }
}

}  // namespace template_test
