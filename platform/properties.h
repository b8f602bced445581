// The run-time property table: per class, the published properties by name, each with a kind,
// a getter and a setter. A class's table inherits the entries of its base class; names are found
// without regard to case.
//
// Values travel as std::any holding:
//   tkInteger, tkEnumeration: int        tkInt64: std::int64_t      tkBool: bool
//   tkChar: char                          tkFloat: double            tkString: std::string
//   tkClass: a pointer to the object (e.g. TStringList*, TDataSet*)
//   tkMethod: the event's std::function type
#pragma once
#include <any>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "stringlist.h"

enum class TTypeKind { tkInteger, tkInt64, tkEnumeration, tkBool, tkChar, tkFloat, tkString, tkClass, tkMethod };

class TObject;

struct TPropInfo {
  std::string Name;
  TTypeKind Kind;
  std::function<std::any(const TObject&)> Get;
  std::function<void(TObject&, const std::any&)> Set;  // empty for a read-only property
};

class TClassInfo {
public:
  TClassInfo(std::string className, const TClassInfo* parent);
  const std::string& ClassName() const { return name_; }
  const TClassInfo* Parent() const { return parent_; }
  TClassInfo& Add(TPropInfo prop);
  // Own entries first, then the base class's.
  const TPropInfo* FindProp(std::string_view name) const;
  // Every published property, the base class's first, each in declaration order.
  std::vector<const TPropInfo*> Props() const;
  bool InheritsFrom(const TClassInfo& other) const;

private:
  std::string name_;
  const TClassInfo* parent_;
  std::vector<TPropInfo> props_;
};

// The root of classes with published properties.
class TObject {
public:
  virtual ~TObject() = default;
  static const TClassInfo& StaticClassInfo();
  virtual const TClassInfo& ClassInfo() const { return StaticClassInfo(); }
  const std::string& ClassName() const { return ClassInfo().ClassName(); }
};

// Builds a property entry from two lambdas: get(const C&) -> value, set(C&, value).
template <class C, class V, class G, class S>
TPropInfo MakeProp(std::string name, TTypeKind kind, G get, S set) {
  TPropInfo p{std::move(name), kind, nullptr, nullptr};
  p.Get = [get](const TObject& o) { return std::any(static_cast<V>(get(static_cast<const C&>(o)))); };
  p.Set = [set](TObject& o, const std::any& v) { set(static_cast<C&>(o), std::any_cast<V>(v)); };
  return p;
}

// A property over a data member; V is the type the value travels as (e.g. int for an enumeration).
template <class C, class V, class M>
TPropInfo MemberProp(const char* name, TTypeKind kind, M C::*member) {
  return MakeProp<C, V>(
      name, kind, [member](const C& o) { return static_cast<V>(o.*member); },
      [member](C& o, V value) { o.*member = static_cast<M>(value); });
}

// A string list member: the getter hands out the object's own list, the setter copies the lines.
template <class C>
TPropInfo ListMemberProp(const char* name, TStringList C::*member) {
  return MakeProp<C, TStringList*>(
      name, TTypeKind::tkClass, [member](const C& o) { return const_cast<TStringList*>(&(o.*member)); },
      [member](C& o, TStringList* value) {
        if (value) (o.*member).Assign(*value); else (o.*member).Clear();
      });
}

// An event member (a std::function).
template <class C, class E>
TPropInfo EventMemberProp(const char* name, E C::*member) {
  return MemberProp<C, E>(name, TTypeKind::tkMethod, member);
}

const TPropInfo* GetPropInfo(const TObject& obj, std::string_view name);
bool IsPublishedProp(const TObject& obj, std::string_view name);
// Exception "Unknown property: \"%s\"" when obj does not publish name; std::bad_any_cast
// when T is not the property's value type.
std::any GetPropValue(const TObject& obj, std::string_view name);
void SetPropValue(TObject& obj, std::string_view name, const std::any& value);
template <class T> T GetProp(const TObject& obj, std::string_view name) {
  return std::any_cast<T>(GetPropValue(obj, name));
}
