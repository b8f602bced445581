/*
 * Keeps each class's property entries and finds them by name along the chain of parent tables, so
 * a derived entry hides a base entry of the same name. GetPropValue and SetPropValue go through
 * that lookup and throw an Exception for an unknown name or a missing getter or setter.
 */
#include "properties.h"

#include "exceptions.h"
#include "format.h"
#include "text.h"

TClassInfo::TClassInfo(std::string className, const TClassInfo* parent)
    : name_(std::move(className)), parent_(parent) {}

TClassInfo& TClassInfo::Add(TPropInfo prop) {
  // FindProp and Props return pointers into props_, so adding entries after handing those out can
  // invalidate them when the vector reallocates.
  props_.push_back(std::move(prop));
  return *this;
}

const TPropInfo* TClassInfo::FindProp(std::string_view name) const {
  for (const TClassInfo* c = this; c; c = c->parent_)
    for (const auto& p : c->props_)
      if (SameText(p.Name, name)) return &p;
  return nullptr;
}

std::vector<const TPropInfo*> TClassInfo::Props() const {
  std::vector<const TPropInfo*> out;
  // Recursion puts the root class's entries first; a name redefined in a derived class appears
  // twice.
  if (parent_) out = parent_->Props();
  for (const auto& p : props_) out.push_back(&p);
  return out;
}

bool TClassInfo::InheritsFrom(const TClassInfo& other) const {
  for (const TClassInfo* c = this; c; c = c->parent_)
    if (c == &other) return true;
  return false;
}

const TClassInfo& TObject::StaticClassInfo() {
  static const TClassInfo info("TObject", nullptr);
  return info;
}

const TPropInfo* GetPropInfo(const TObject& obj, std::string_view name) { return obj.ClassInfo().FindProp(name); }

bool IsPublishedProp(const TObject& obj, std::string_view name) { return GetPropInfo(obj, name) != nullptr; }

std::any GetPropValue(const TObject& obj, std::string_view name) {
  const TPropInfo* p = GetPropInfo(obj, name);
  // A property without a getter is reported as unknown here.
  if (!p || !p->Get) throw Exception(Format("Unknown property: \"%s\"", {std::string(name)}));
  return p->Get(obj);
}

void SetPropValue(TObject& obj, std::string_view name, const std::any& value) {
  const TPropInfo* p = GetPropInfo(obj, name);
  if (!p) throw Exception(Format("Unknown property: \"%s\"", {std::string(name)}));
  if (!p->Set) throw Exception(Format("Property %s is read-only", {std::string(name)}));
  p->Set(obj, value);
}
