#pragma once
// The JSON reader: RapidJSON's SAX reader, in its iterative mode (no recursion with the input's
// depth), turns the text into events for the field reader.
#include <optional>
#include <string>
#include <string_view>

#include "core/serial/field_reader.hpp"

namespace corvane::serial {

// Feeds the JSON text to `reader`. nullopt on success; otherwise the error text, which ends in
// " at line L column C" (1-based; C is the column of the last byte read).
std::optional<std::string> read_json(std::string_view text, FieldReader& reader);

}  // namespace corvane::serial
