#pragma once
// TOML in the plain layout: each table's own key/value lines first, in field order, then its
// nested tables depth-first, "[a.b]" for a record and "[[a.b]]" for each item of a list of
// records, a blank line before every header but a first line. Lists of plain values, pairs and
// empty lists (of records too) are inline arrays; absent optional values are left out.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/serial/write_walk.hpp"

namespace corvane::serial {

// Appends `text` as a TOML basic string: between double quotes, with \" \\ \b \t \n \f \r and
// \u00XX for the other control characters and U+007F.
void append_toml_string(std::string& out, std::string_view text);

namespace toml_layout {

template <class Value>
inline constexpr bool is_record_list = false;
template <SchemaRecord Item>
inline constexpr bool is_record_list<model::List<Item>> = true;

template <class Value>
void append_inline(std::string& out, const Value& value) {
  if constexpr (is_text<Value>) {
    append_toml_string(out, text_of(value));
  } else if constexpr (std::is_same_v<Value, std::uint16_t>) {
    append_decimal(out, value);
  } else if constexpr (std::is_same_v<Value, bool>) {
    out.append(value ? std::string_view("true") : std::string_view("false"));
  } else if constexpr (std::is_same_v<Value, std::optional<model::Text>>) {
    append_toml_string(out, *value);  // callers leave absent values out
  } else if constexpr (is_record_list<Value>) {
    out.append("[]");  // a list of records with items is written as tables
  } else if constexpr (is_list<Value>) {
    out.push_back('[');
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (i != 0) out.append(", ");
      append_inline(out, value[i]);
    }
    out.push_back(']');
  } else if constexpr (is_pair<Value>) {
    out.push_back('[');
    append_inline(out, value.first);
    out.append(", ");
    append_inline(out, value.second);
    out.push_back(']');
  } else {
    static_assert(unknown_field_kind<Value>, "a field kind the TOML writer does not know");
  }
}

inline void append_header(std::string& out, std::string_view path, bool array_item) {
  if (!out.empty()) out.push_back('\n');
  out.append(array_item ? "[[" : "[");
  out.append(path);
  out.append(array_item ? "]]\n" : "]\n");
}

// Writes the lines of `record`'s table, then its nested tables; `path` is the dotted header
// path of the table (empty for the root) and is restored before returning.
template <SchemaRecord Record>
void append_table(std::string& out, std::string& path, const Record& record) {
  for_each_written(record, [&](std::string_view key, const auto& value) {
    using Value = std::remove_cvref_t<decltype(value)>;
    // Nested records and lists of records with items are tables, written after the lines.
    if constexpr (SchemaRecord<Value>) {
      return;
    } else {
      if constexpr (std::is_same_v<Value, std::optional<model::Text>>) {
        if (!value) return;
      }
      if constexpr (is_record_list<Value>) {
        if (!value.empty()) return;
      }
      out.append(key);
      out.append(" = ");
      append_inline(out, value);
      out.push_back('\n');
    }
  });
  for_each_written(record, [&](std::string_view key, const auto& value) {
    using Value = std::remove_cvref_t<decltype(value)>;
    if constexpr (SchemaRecord<Value> || is_record_list<Value>) {
      const std::size_t parent_size = path.size();
      if (!path.empty()) path.push_back('.');
      path.append(key);
      if constexpr (SchemaRecord<Value>) {
        append_header(out, path, false);
        append_table(out, path, value);
      } else {
        for (const auto& item : value) {
          append_header(out, path, true);
          append_table(out, path, item);
        }
      }
      path.resize(parent_size);
    }
  });
}

}  // namespace toml_layout

template <SchemaRecord Record>
std::string to_toml(const Record& record) {
  std::string out;
  std::string path;
  toml_layout::append_table(out, path, record);
  return out;
}

}  // namespace corvane::serial
