// The numeric options of a format, each declared once: a format's options are a plain struct of its
// exporter's, and one list of descriptors names, for each member, the section and key an option
// template keeps it under, the export item's published property that holds it and the values it
// allows. Its default is the member's value in a default-made struct. The template reader and
// writer, the export item, its merge and the wizard's edits go through the list.
#pragma once
#include <span>
#include <stdexcept>

template <class O>
struct TOptionDescriptor {
  const char* Section;
  const char* Key;
  const char* Property;  // the export item's published property
  int O::*IntMember = nullptr;       // a whole number, or
  double O::*FloatMember = nullptr;  // a number with decimals
  double Lo, Hi;                     // the values the option allows

  constexpr TOptionDescriptor(const char* section, const char* key, const char* property, int O::*member, double lo,
                              double hi)
      : Section(section), Key(key), Property(property), IntMember(member), Lo(lo), Hi(hi) {}
  constexpr TOptionDescriptor(const char* section, const char* key, const char* property, double O::*member,
                              double lo, double hi)
      : Section(section), Key(key), Property(property), FloatMember(member), Lo(lo), Hi(hi) {}

  constexpr bool IsFloat() const { return FloatMember != nullptr; }
  constexpr double Get(const O& o) const { return IsFloat() ? o.*FloatMember : o.*IntMember; }
  constexpr void Set(O& o, double v) const {
    if (IsFloat()) o.*FloatMember = v;
    else o.*IntMember = static_cast<int>(v);
  }
  double Default() const {
    static const O defaults{};
    return Get(defaults);
  }
  constexpr bool Is(int O::*member) const { return IntMember == member; }
  constexpr bool Is(double O::*member) const { return FloatMember == member; }
};

// The descriptor of a member among its struct's (O::Options(), a span of descriptors).
template <class O, class V>
constexpr const TOptionDescriptor<O>& OptionOf(V O::*member) {
  for (const TOptionDescriptor<O>& d : O::Options())
    if (d.Is(member)) return d;
  throw std::logic_error("an option without a descriptor");
}
