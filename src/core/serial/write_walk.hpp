#pragma once
// The walk every writer shares: the written fields of a record in table order, and the value
// kinds a field can hold. Tree-shaped formats (JSON, YAML) consume the walk as a stream of
// events; TOML and CSV ask for the kind of each value and lay the fields out themselves.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/path/ltm_path.hpp"
#include "core/serial/record_schemas.hpp"
#include "core/serial/schema.hpp"

namespace corvane::serial {

// Calls `visit(key, value)` for every field of `record` that its omission rule keeps, in order.
template <SchemaRecord Record, class Visitor>
void for_each_written(const Record& record, Visitor&& visit) {
  for_each_field<Record>([&](const auto& field) {
    if (field.written(record)) visit(field.key, field.get(record));
  });
}

template <class T>
inline constexpr bool is_list = false;
template <class Item>
inline constexpr bool is_list<model::List<Item>> = true;

template <class T>
inline constexpr bool is_pair = false;
template <class First, class Second>
inline constexpr bool is_pair<std::pair<First, Second>> = true;

// False for every type. Each walk over the value kinds ends in a static_assert on it, so a field
// of a kind that walk does not handle stops the build there instead of being skipped.
template <class Value>
inline constexpr bool unknown_field_kind = false;

// Text and object paths are both written as a string.
template <class T>
inline constexpr bool is_text = std::is_same_v<T, model::Text> || std::is_same_v<T, path::LtmPath>;

inline std::string_view text_of(const model::Text& text) noexcept { return text; }
inline std::string_view text_of(const path::LtmPath& path) noexcept { return path.val(); }

// Integers are written in decimal by every format.
inline void append_decimal(std::string& out, std::uint16_t value) {
  char digits[5];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

// The events of a tree-shaped writer. An Emitter provides:
//   begin_record(), key(std::string_view), end_record(),
//   begin_list(std::size_t size), end_list(),
//   text(std::string_view), integer(std::uint16_t), flag(bool), null().
template <class Emitter, SchemaRecord Record>
void emit_record(Emitter& out, const Record& record);

template <class Emitter, class Value>
void emit_value(Emitter& out, const Value& value) {
  if constexpr (is_text<Value>) {
    out.text(text_of(value));
  } else if constexpr (std::is_same_v<Value, std::uint16_t>) {
    out.integer(value);
  } else if constexpr (std::is_same_v<Value, bool>) {
    out.flag(value);
  } else if constexpr (std::is_same_v<Value, std::optional<model::Text>>) {
    if (value) {
      out.text(*value);
    } else {
      out.null();
    }
  } else if constexpr (is_list<Value>) {
    out.begin_list(value.size());
    for (const auto& item : value) emit_value(out, item);
    out.end_list();
  } else if constexpr (is_pair<Value>) {
    out.begin_list(2);
    emit_value(out, value.first);
    emit_value(out, value.second);
    out.end_list();
  } else if constexpr (SchemaRecord<Value>) {
    emit_record(out, value);
  } else {
    static_assert(unknown_field_kind<Value>, "a field kind the JSON and YAML writers do not know");
  }
}

template <class Emitter, SchemaRecord Record>
void emit_record(Emitter& out, const Record& record) {
  out.begin_record();
  for_each_written(record, [&](std::string_view key, const auto& value) {
    out.key(key);
    emit_value(out, value);
  });
  out.end_record();
}

}  // namespace corvane::serial
