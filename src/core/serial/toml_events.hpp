#pragma once
// The TOML reader: toml++ parses the text into a tree, which is walked in document order (the
// library's tables are sorted maps, so each table's entries are ordered by their place in the
// text) as events for the field reader.
#include <optional>
#include <string>
#include <string_view>

#include "core/serial/field_reader.hpp"

namespace corvane::serial {

// Feeds the TOML text to `reader`. nullopt on success; otherwise a report:
//   TOML parse error at line L, column C
//     |
//   L | <the line>
//     |     ^
//   <message>
// Field-reader errors point at the table or value they concern.
std::optional<std::string> read_toml(std::string_view text, FieldReader& reader);

// The report above for a message at `at`.
std::string toml_report(std::string_view text, Position at, std::string_view message);

}  // namespace corvane::serial
