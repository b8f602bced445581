// A list of text lines with an optional object per line and name=value access.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TStringList {
public:
  TStringList() = default;
  TStringList(std::initializer_list<std::string> lines);

  int Count() const { return static_cast<int>(items_.size()); }
  bool Empty() const { return items_.empty(); }
  const std::string& operator[](int i) const;  // EListError outside the list
  const std::string& Strings(int i) const { return (*this)[i]; }
  void SetString(int i, std::string s);
  std::intptr_t Objects(int i) const;
  void SetObject(int i, std::intptr_t obj);

  int Add(std::string s);
  int AddObject(std::string s, std::intptr_t obj);
  void Insert(int i, std::string s);
  void Delete(int i);
  void Clear();
  void Assign(const TStringList& other) { items_ = other.items_; }
  void AddStrings(const TStringList& other);
  void Exchange(int i, int j);
  void Move(int from, int to);

  // Index of the first line equal to s without regard to case, or -1.
  int IndexOf(std::string_view s) const;
  // Index of the first line whose name (the part before the first "=") equals name
  // without regard to case, or -1.
  int IndexOfName(std::string_view name) const;
  // The part before the first "=" (the whole line when it holds none).
  std::string Names(int i) const;
  // Everything after the first "=" (empty when the line holds none).
  std::string ValueFromIndex(int i) const;
  // The value of the first line named name, or empty.
  std::string Values(std::string_view name) const;
  // Sets the value of the line named name; an empty value deletes the line;
  // a name not yet present is appended as name=value.
  void SetValue(std::string_view name, std::string_view value);

  // Sorts without regard to case (stable), keeping each line's object.
  void Sort();
  // Binary search in a list sorted by Sort(); true and its index when found, else the insert position.
  bool Find(std::string_view s, int& index) const;

  // Lines joined, each followed by LF.
  std::string Text() const;
  // Replaces the lines by those of text (split at CR LF, LF or CR; a final line break ends the last line).
  void SetText(std::string_view text);
  // Lines joined with sep, nothing after the last.
  std::string Join(std::string_view sep) const;

  bool operator==(const TStringList& other) const;

  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }
  struct Item {
    std::string text;
    std::intptr_t object = 0;
    bool operator==(const Item&) const = default;
  };

private:
  std::vector<Item> items_;
};
