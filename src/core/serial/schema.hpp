#pragma once
// The serialized form of a record, declared once: its struct name and an ordered table of fields
// (serialized key, Python attribute, member, omission rule, required on reading). Every writer,
// the field reader, the dict conversion and the Python attributes walk this table; nothing else
// knows a record's keys.
#include <cstddef>
#include <string_view>
#include <tuple>
#include <type_traits>

namespace corvane::serial {

enum class Presence : bool { optional, required };

template <class Record, class Value>
struct Field {
  using record_type = Record;
  using value_type = Value;

  std::string_view key;        // the serialized name
  std::string_view attribute;  // the Python attribute name
  Value Record::*member;
  bool (*omit)(const Value&);  // nullptr: always written
  Presence presence;           // required: reading fails with "missing field" when absent

  const Value& get(const Record& record) const noexcept { return record.*member; }
  Value& get(Record& record) const noexcept { return record.*member; }
  bool written(const Record& record) const { return omit == nullptr || !omit(record.*member); }
};

template <class Record, class Value>
constexpr Field<Record, Value> field(std::string_view key, std::string_view attribute,
                                     Value Record::*member,
                                     bool (*omit)(const std::type_identity_t<Value>&) = nullptr,
                                     Presence presence = Presence::optional) {
  return {key, attribute, member, omit, presence};
}

template <class Record, class Value>
constexpr Field<Record, Value> required(std::string_view key, std::string_view attribute,
                                        Value Record::*member,
                                        bool (*omit)(const std::type_identity_t<Value>&) = nullptr) {
  return {key, attribute, member, omit, Presence::required};
}

// Specialised for every record in record_schemas.hpp with:
//   static constexpr std::string_view name;   the struct name used in reader messages
//   static constexpr auto fields;             a std::tuple of Field, in serialized order
//   static Record read_defaults();            the values a reader gives to absent fields
template <class Record>
struct RecordSchema;

template <class T>
concept SchemaRecord = requires {
  RecordSchema<T>::name;
  RecordSchema<T>::fields;
};

template <SchemaRecord Record>
inline constexpr std::size_t field_count = std::tuple_size_v<std::remove_cvref_t<decltype(RecordSchema<Record>::fields)>>;

// Calls `visit(field)` for every field of Record, in order.
template <SchemaRecord Record, class Visitor>
constexpr void for_each_field(Visitor&& visit) {
  std::apply([&](const auto&... fields) { (visit(fields), ...); }, RecordSchema<Record>::fields);
}

// Calls `visit(field)` in order until one returns false; returns false if any did.
template <SchemaRecord Record, class Visitor>
constexpr bool all_fields(Visitor&& visit) {
  return std::apply([&](const auto&... fields) { return (visit(fields) && ...); }, RecordSchema<Record>::fields);
}

}  // namespace corvane::serial
