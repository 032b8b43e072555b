#pragma once
// CSV of one record: a header line of the written fields' names, then one line of their values.
// Fields are separated by ",", quoted only when they hold ",", a quote, CR or LF (quotes doubled),
// and every line ends in "\n". A list, a pair or a nested record among the written fields cannot be
// laid out as columns: writing fails with the first one.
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

// Appends the value of a field that is one column.
template <class Value>
void append_cell(std::string& out, const Value& value) {
  if constexpr (is_text<Value>) {
    append_csv_field(out, text_of(value));
  } else if constexpr (std::is_same_v<Value, std::uint16_t>) {
    append_decimal(out, value);
  } else if constexpr (std::is_same_v<Value, bool>) {
    out.append(value ? std::string_view("true") : std::string_view("false"));
  } else if constexpr (std::is_same_v<Value, std::optional<model::Text>>) {
    if (value) append_csv_field(out, *value);
  } else {
    static_assert(unknown_field_kind<Value>, "a field kind the CSV writer does not know");
  }
}

}  // namespace csv_layout

// The header and the record line are built side by side; the first written field that is not
// one column fails the write.
template <SchemaRecord Record>
CsvResult to_csv(const Record& record) {
  std::string header;
  std::string line;
  std::optional<CsvError> error;
  std::size_t columns = 0;
  for_each_written(record, [&](std::string_view key, const auto& value) {
    using Value = std::remove_cvref_t<decltype(value)>;
    if (error) return;
    if constexpr (is_list<Value> || is_pair<Value>) {
      error = CsvError{std::string(csv_layout::sequence_inside_struct)};
    } else if constexpr (SchemaRecord<Value>) {
      error = csv_layout::record_inside_struct(RecordSchema<Value>::name);
    } else {
      if (columns++ != 0) {
        header.push_back(',');
        line.push_back(',');
      }
      append_csv_field(header, key);
      csv_layout::append_cell(line, value);
    }
  });
  if (error) return std::move(*error);
  // A line holding one empty field would read back as an empty line, that is as no record.
  if (columns == 1 && line.empty()) line = "\"\"";
  std::string out = std::move(header);
  out.push_back('\n');
  out.append(line);
  out.push_back('\n');
  return out;
}

}  // namespace corvane::serial
