#pragma once
// How each field of a record's field table appears as a Python attribute. Free of Python: it says
// which C++ value a written Python value is converted to and how that value is stored; the
// binding supplies the conversion itself (attributes.hpp).
//
// By default a field is readable, and writable with a value of its own kind that replaces it. A
// class whose attribute differs specialises AttributeRule for that member, for example:
//
//   template <>
//   struct AttributeRule<&model::Virtual::name> : DefaultRule<&model::Virtual::name> {
//     using Input = std::string;  // a str, not an LtmPath object
//     static void store(model::Virtual& record, std::string&& text);  // also sets `partition`
//   };
//
// The specialisation must be visible where the class's attribute table is built.
#include <cstddef>
#include <string_view>
#include <tuple>
#include <utility>

#include "core/serial/schema.hpp"

namespace corvane::python {

template <class Member>
struct MemberTraits;
template <class Record, class Value>
struct MemberTraits<Value Record::*> {
  using record_type = Record;
  using value_type = Value;
};

template <auto Member>
struct DefaultRule {
  using Record = typename MemberTraits<decltype(Member)>::record_type;
  using Value = typename MemberTraits<decltype(Member)>::value_type;

  static constexpr bool readable = true;
  // The C++ value a written Python value is converted to before `store` runs.
  using Input = Value;
  // Called only after the new value has been fully converted, so a refused value never leaves a
  // field half changed.
  static void store(Record& record, Input&& value) { record.*Member = std::move(value); }
};

template <auto Member>
struct AttributeRule : DefaultRule<Member> {};

// The attribute of field I of Record's field table: its name and its rule.
template <serial::SchemaRecord Record, std::size_t I>
struct FieldAttribute {
  static constexpr const auto& field = std::get<I>(serial::RecordSchema<Record>::fields);
  using Rule = AttributeRule<field.member>;
  static constexpr std::string_view name = field.attribute;
  // Attribute names are handed to the interpreter as C strings: the table's names are literals.
  static_assert(name.data()[name.size()] == '\0');
};

}  // namespace corvane::python
