#pragma once
// Reading a record from JSON, YAML or TOML text: the format's reader feeds the one field reader,
// which starts from the record's read defaults. A failed read returns the error text and no
// record.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/serial/field_reader.hpp"
#include "core/serial/json_events.hpp"
#include "core/serial/toml_events.hpp"
#include "core/serial/yaml_events.hpp"

namespace corvane::serial {

template <SchemaRecord R>
ReadResult<R> read_record(std::string_view text,
                          std::optional<std::string> (*read)(std::string_view, FieldReader&)) {
  R record = RecordSchema<R>::read_defaults();
  FieldReader reader(record);
  if (auto error = read(text, reader)) return {std::nullopt, std::move(*error)};
  return {std::move(record), {}};
}

template <SchemaRecord R>
ReadResult<R> from_json(std::string_view text) {
  return read_record<R>(text, &read_json);
}

template <SchemaRecord R>
ReadResult<R> from_yaml(std::string_view text) {
  return read_record<R>(text, &read_yaml);
}

template <SchemaRecord R>
ReadResult<R> from_toml(std::string_view text) {
  return read_record<R>(text, &read_toml);
}

}  // namespace corvane::serial
