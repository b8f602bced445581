/*
 * Implements the line list: each line is an Item of text plus an integer object (0 unless set).
 * Index checks go through operator[], which throws EListError, and the other members reuse it
 * before touching items_. Name=value access splits a line at its first "=". Searching, sorting and
 * binary search all compare through SameText or CompareText, so Find only works on a list ordered
 * by Sort.
 */
#include "stringlist.h"

#include <algorithm>

#include "exceptions.h"
#include "format.h"
#include "text.h"

TStringList::TStringList(std::initializer_list<std::string> lines) {
  for (const auto& l : lines) items_.push_back({l, 0});
}

const std::string& TStringList::operator[](int i) const {
  if (i < 0 || i >= Count()) throw EListError(Format("List index out of bounds (%d)", {i}));
  return items_[static_cast<std::size_t>(i)].text;
}
void TStringList::SetString(int i, std::string s) {
  (void)(*this)[i];
  items_[static_cast<std::size_t>(i)].text = std::move(s);
}
std::intptr_t TStringList::Objects(int i) const {
  (void)(*this)[i];
  return items_[static_cast<std::size_t>(i)].object;
}
void TStringList::SetObject(int i, std::intptr_t obj) {
  (void)(*this)[i];
  items_[static_cast<std::size_t>(i)].object = obj;
}
int TStringList::Add(std::string s) { return AddObject(std::move(s), 0); }
int TStringList::AddObject(std::string s, std::intptr_t obj) {
  items_.push_back({std::move(s), obj});
  return Count() - 1;
}
void TStringList::Insert(int i, std::string s) {
  // Unlike the other index checks this accepts i == Count(), which appends. With 3 lines, indexes
  // 0 to 3 are valid.
  if (i < 0 || i > Count()) throw EListError(Format("List index out of bounds (%d)", {i}));
  items_.insert(items_.begin() + i, Item{std::move(s), 0});
}
void TStringList::Delete(int i) {
  (void)(*this)[i];
  items_.erase(items_.begin() + i);
}
void TStringList::Clear() { items_.clear(); }
void TStringList::AddStrings(const TStringList& other) {
  items_.insert(items_.end(), other.items_.begin(), other.items_.end());
}
void TStringList::Exchange(int i, int j) {
  (void)(*this)[i];
  (void)(*this)[j];
  std::swap(items_[static_cast<std::size_t>(i)], items_[static_cast<std::size_t>(j)]);
}
void TStringList::Move(int from, int to) {
  // This returns before any bounds check, so Move(5, 5) on an empty list does nothing and does not
  // throw.
  if (from == to) return;
  (void)(*this)[from];
  (void)(*this)[to];
  // The item is moved out before the erase, and to then indexes the shortened list. For a,b,c
  // Move(0, 2): erase gives b,c, and inserting at 2 gives b,c,a.
  Item it = std::move(items_[static_cast<std::size_t>(from)]);
  items_.erase(items_.begin() + from);
  items_.insert(items_.begin() + to, std::move(it));
}
int TStringList::IndexOf(std::string_view s) const {
  for (int i = 0; i < Count(); ++i)
    if (SameText(items_[static_cast<std::size_t>(i)].text, s)) return i;
  return -1;
}
int TStringList::IndexOfName(std::string_view name) const {
  for (int i = 0; i < Count(); ++i) {
    const std::string& t = items_[static_cast<std::size_t>(i)].text;
    // Only the first "=" splits, so "a=b=c" has name "a". A line without "=" never matches, even
    // if its whole text equals name.
    std::size_t eq = t.find('=');
    if (eq != std::string::npos && SameText(std::string_view(t).substr(0, eq), name)) return i;
  }
  return -1;
}
std::string TStringList::Names(int i) const {
  const std::string& t = (*this)[i];
  std::size_t eq = t.find('=');
  return eq == std::string::npos ? t : t.substr(0, eq);
}
std::string TStringList::ValueFromIndex(int i) const {
  const std::string& t = (*this)[i];
  std::size_t eq = t.find('=');
  return eq == std::string::npos ? std::string() : t.substr(eq + 1);
}
std::string TStringList::Values(std::string_view name) const {
  int i = IndexOfName(name);
  return i < 0 ? std::string() : ValueFromIndex(i);
}
void TStringList::SetValue(std::string_view name, std::string_view value) {
  int i = IndexOfName(name);
  // An empty value deletes only the first line with that name; later duplicates stay.
  if (value.empty()) {
    if (i >= 0) Delete(i);
    return;
  }
  // The line is rebuilt with the caller's spelling of name, replacing the old line's case, and its
  // object is kept.
  std::string line = std::string(name) + "=" + std::string(value);
  if (i >= 0) items_[static_cast<std::size_t>(i)].text = std::move(line);
  else Add(std::move(line));
}
void TStringList::Sort() {
  // stable_sort keeps lines that compare equal in their earlier order, and each object moves with
  // its Item.
  std::stable_sort(items_.begin(), items_.end(),
                   [](const Item& a, const Item& b) { return CompareText(a.text, b.text) < 0; });
}
bool TStringList::Find(std::string_view s, int& index) const {
  // lower_bound needs the list ordered by the same comparison Sort uses. index is the first
  // position not less than s, so on a miss it is where s would be inserted.
  auto it = std::lower_bound(items_.begin(), items_.end(), s,
                             [](const Item& a, std::string_view v) { return CompareText(a.text, v) < 0; });
  index = static_cast<int>(it - items_.begin());
  return it != items_.end() && CompareText(it->text, s) == 0;
}
std::string TStringList::Text() const {
  std::string out;
  for (const auto& it : items_) {
    out += it.text;
    out += '\n';
  }
  return out;
}
void TStringList::SetText(std::string_view text) {
  items_.clear();
  std::size_t i = 0, start = 0;
  // For "a\r\nb": the CR at i=1 adds "a", the LF is skipped, start becomes 3, and "b" is added
  // after the loop. "a\n" gives one line, "\n\n" gives two empty lines, and empty text gives no
  // lines.
  while (i < text.size()) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      Add(std::string(text.substr(start, i - start)));
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = i + 1;
    }
    ++i;
  }
  if (start < text.size()) Add(std::string(text.substr(start)));
}
std::string TStringList::Join(std::string_view sep) const {
  std::string out;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (i) out += sep;
    out += items_[i].text;
  }
  return out;
}
// Only texts are compared; two lists whose lines carry different objects are still equal.
bool TStringList::operator==(const TStringList& other) const {
  if (items_.size() != other.items_.size()) return false;
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (items_[i].text != other.items_[i].text) return false;
  return true;
}
