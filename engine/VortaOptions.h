// The options of a format, each declared once: a format's options are a plain struct of its
// exporter's, and one list of descriptors names, for each member, the section and key an option
// template keeps it under, the export item's published property that holds it, the values it
// allows and how the wizard's shared item of several items takes it. Its default is the member's
// value in a default-made struct. The template reader and writer, the export item, its merge and
// the wizard's edits go through the list.
#pragma once
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "VortaGraphics.h"  // TColor
#include "text.h"            // SameText

enum class TOptionKind : std::uint8_t {
  Bool,
  Integer,  // a whole number in Lo .. Hi
  Float,    // a number with decimals in Lo .. Hi
  Char,
  Text,
  Ordinal,  // an enumeration by ordinal, 0 .. Hi
  Color,
};

// How the wizard's shared item of several selected items takes an option from the first of them.
enum class TOptionMerge : std::uint8_t {
  Compare,         // its value where all agree, else the zero of its kind
  CompareAnyCase,  // the same, texts compared without regard to case
  Copy,            // its value, not compared
  Keep,            // its value where all agree, else the shared item keeps its own
  None,            // not taken: the shared item keeps its own
};

// An option's value, whatever its kind: ordinals and colours travel as int.
using TOptionValue = std::variant<bool, int, double, char, std::string>;

template <class O>
struct TOptionDescriptor {
  using TGet = TOptionValue (*)(const O&);
  using TSet = void (*)(O&, const TOptionValue&);

  const char* Section;
  const char* Key;
  const char* Property;  // the export item's published property
  TOptionKind Kind;
  double Lo = 0, Hi = 0;  // numbers: the values the option allows; an ordinal: its highest
  TOptionMerge Merge = TOptionMerge::Compare;
  TGet GetValue;  // the member's value (see TMemberOf)
  TSet SetValue;  // a value of another kind than the option's raises std::bad_variant_access
  std::string_view Member;  // which member it is (TMemberOf's Name: addresses do not compare in every build's constants)
  bool AnyCase = false;  // a text: a value that differs only in letter case is the same value
  bool FirstOnly = false;  // a text of which the item takes only the first character from the wizard and a template

  // The same descriptor, its texts compared without regard to case when they are set.
  constexpr TOptionDescriptor IgnoringCase() const {
    TOptionDescriptor d = *this;
    d.AnyCase = true;
    return d;
  }
  // The same descriptor, a text whose first character only the item takes from the wizard and a
  // template (the exporter takes no more).
  constexpr TOptionDescriptor FirstCharacterOnly() const {
    TOptionDescriptor d = *this;
    d.FirstOnly = true;
    return d;
  }
  // What the item takes of a value the wizard shows or a template holds.
  TOptionValue Taken(const TOptionValue& v) const {
    if (const std::string* t = std::get_if<std::string>(&v); FirstOnly && t) return t->substr(0, 1);
    return v;
  }

  // An ordinal's number of values (0 for other kinds).
  constexpr int Count() const { return Kind == TOptionKind::Ordinal ? static_cast<int>(Hi) + 1 : 0; }
  constexpr bool IsFloat() const { return Kind == TOptionKind::Float; }
  constexpr bool IsNumber() const { return Kind == TOptionKind::Integer || Kind == TOptionKind::Float; }
  TOptionValue Value(const O& o) const { return GetValue(o); }
  void Assign(O& o, const TOptionValue& v) const { SetValue(o, v); }
  // Whether v is the member's value already (a setter then changes nothing).
  bool Holds(const O& o, const TOptionValue& v) const {
    const TOptionValue current = GetValue(o);
    if (AnyCase && std::holds_alternative<std::string>(v) && std::holds_alternative<std::string>(current))
      return SameText(std::get<std::string>(current), std::get<std::string>(v));
    return current == v;
  }
  // The number of an Integer, Float, Ordinal or Color option.
  double Get(const O& o) const {
    const TOptionValue v = GetValue(o);
    if (const double* d = std::get_if<double>(&v)) return *d;
    return std::get<int>(v);
  }
  void Set(O& o, double v) const { SetValue(o, NumberValue(v)); }
  // A number as the value of this Integer, Float, Ordinal or Color option.
  constexpr TOptionValue NumberValue(double v) const {
    return IsFloat() ? TOptionValue(v) : TOptionValue(static_cast<int>(v));
  }
  TOptionValue Default() const {
    static const O defaults{};
    return Value(defaults);
  }
};

// A member M of an options struct, read and set as an option's value (enumerations as their
// ordinals).
template <auto M>
struct TMemberOf;
template <class O, class V, V O::*M>
struct TMemberOf<M> {
  using Owner = O;
  using Stored = std::conditional_t<std::is_enum_v<V>, int, V>;
  // A text naming M (the signature spells the template argument out).
  static constexpr std::string_view Name() { return __PRETTY_FUNCTION__; }
  static TOptionValue Get(const O& o) { return static_cast<Stored>(o.*M); }
  static void Set(O& o, const TOptionValue& v) { o.*M = static_cast<V>(std::get<Stored>(v)); }
  static constexpr TOptionKind Kind() {
    if constexpr (std::is_same_v<V, bool>) return TOptionKind::Bool;
    else if constexpr (std::is_same_v<V, char>) return TOptionKind::Char;
    else if constexpr (std::is_same_v<V, std::string>) return TOptionKind::Text;
    else if constexpr (std::is_same_v<V, double>) return TOptionKind::Float;
    else if constexpr (std::is_enum_v<V>) return TOptionKind::Ordinal;
    else return TOptionKind::Integer;
  }
};

// The descriptor of a flag, a character or a text M.
template <auto M>
constexpr TOptionDescriptor<typename TMemberOf<M>::Owner> Option(const char* section, const char* key,
                                                                  const char* property,
                                                                  TOptionMerge merge = TOptionMerge::Compare) {
  using T = TMemberOf<M>;
  return {section, key, property, T::Kind(), 0, 0, merge, &T::Get, &T::Set, T::Name()};
}
// The descriptor of a number M allowed from lo to hi.
template <auto M>
constexpr TOptionDescriptor<typename TMemberOf<M>::Owner> Option(const char* section, const char* key,
                                                                  const char* property, double lo, double hi,
                                                                  TOptionMerge merge = TOptionMerge::Compare) {
  using T = TMemberOf<M>;
  return {section, key, property, T::Kind(), lo, hi, merge, &T::Get, &T::Set, T::Name()};
}
// The descriptor of an enumeration M of `count` values.
template <auto M>
constexpr TOptionDescriptor<typename TMemberOf<M>::Owner> OrdinalOption(const char* section, const char* key,
                                                                         const char* property, int count,
                                                                         TOptionMerge merge = TOptionMerge::Compare) {
  using T = TMemberOf<M>;
  return {section, key, property, TOptionKind::Ordinal, 0, static_cast<double>(count - 1), merge, &T::Get, &T::Set, T::Name()};
}
// The descriptor of a colour M (a TColor, which is a whole number).
template <auto M>
constexpr TOptionDescriptor<typename TMemberOf<M>::Owner> ColorOption(const char* section, const char* key,
                                                                       const char* property,
                                                                       TOptionMerge merge = TOptionMerge::Compare) {
  using T = TMemberOf<M>;
  return {section, key, property, TOptionKind::Color, 0, 0, merge, &T::Get, &T::Set, T::Name()};
}

// The descriptor of a member among its struct's (O::Options(), a span of descriptors):
// OptionOf<&O::Member>().
template <auto M>
constexpr const TOptionDescriptor<typename TMemberOf<M>::Owner>& OptionOf() {
  using O = typename TMemberOf<M>::Owner;
  for (const TOptionDescriptor<O>& d : O::Options())
    if (d.Member == TMemberOf<M>::Name()) return d;
  throw std::logic_error("an option without a descriptor");
}
