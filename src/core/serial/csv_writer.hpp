#pragma once
// CSV of one record: a header line of the written fields' names, then one line of their values.
// Fields are separated by ",", quoted only when they hold ",", a quote, CR or LF (quotes doubled),
// and every line ends in "\n". A list or a nested record among the written fields cannot be laid
// out as columns, and the header pass reports it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/serial/write_walk.hpp"

namespace corvane::serial {

// The text of a failed CSV write, exactly as the Python layer raises it (ValueError).
struct CsvError {
  std::string message;
};

using CsvResult = std::variant<std::string, CsvError>;

void append_csv_field(std::string& out, std::string_view field);

namespace csv_layout {

inline constexpr std::string_view sequence_inside_struct =
    "CSV write error: cannot serialize sequence container inside struct when writing headers from structs";

inline CsvError record_inside_struct(std::string_view struct_name) {
  std::string message = "CSV write error: cannot serialize ";
  message.append(struct_name);
  message.append(" container inside struct when writing headers from structs");
  return {std::move(message)};
}

// Appends the header line; the error of the first written field that is not a single value.
template <SchemaRecord Record>
std::optional<CsvError> append_header(std::string& out, const Record& record) {
  std::optional<CsvError> error;
  bool first = true;
  for_each_written(record, [&](std::string_view key, const auto& value) {
    using Value = std::remove_cvref_t<decltype(value)>;
    if (error) return;
    if constexpr (is_list<Value> || is_pair<Value>) {
      error = CsvError{std::string(sequence_inside_struct)};
    } else if constexpr (SchemaRecord<Value>) {
      error = record_inside_struct(RecordSchema<Value>::name);
    } else {
      if (!first) out.push_back(',');
      first = false;
      append_csv_field(out, key);
    }
  });
  out.push_back('\n');
  return error;
}

// Appends the record line; called only after the header pass accepted every field.
template <SchemaRecord Record>
void append_values(std::string& out, const Record& record) {
  const std::size_t line_start = out.size();
  std::size_t fields = 0;
  for_each_written(record, [&](std::string_view, const auto& value) {
    using Value = std::remove_cvref_t<decltype(value)>;
    if (fields++ != 0) out.push_back(',');
    if constexpr (is_text<Value>) {
      append_csv_field(out, text_of(value));
    } else if constexpr (std::is_same_v<Value, std::uint16_t>) {
      append_decimal(out, value);
    } else if constexpr (std::is_same_v<Value, bool>) {
      out.append(value ? std::string_view("true") : std::string_view("false"));
    } else if constexpr (std::is_same_v<Value, std::optional<std::string>>) {
      if (value) append_csv_field(out, *value);
    }
  });
  // A line holding one empty field would read back as an empty line, that is as no record.
  if (fields == 1 && out.size() == line_start) out.append("\"\"");
  out.push_back('\n');
}

}  // namespace csv_layout

template <SchemaRecord Record>
CsvResult to_csv(const Record& record) {
  std::string out;
  if (auto error = csv_layout::append_header(out, record)) return std::move(*error);
  csv_layout::append_values(out, record);
  return out;
}

}  // namespace corvane::serial
