#pragma once
// The YAML reader: libyaml's event parser turns the text into events for the field reader.
// Plain scalars are resolved with the YAML 1.2 core schema; quoted and block scalars are strings.
// Aliases replay the nodes they name within a budget, and repeated mapping keys are refused.
#include <optional>
#include <string>
#include <string_view>

#include "core/serial/field_reader.hpp"

namespace corvane::serial {

// Feeds the YAML text to `reader`. nullopt on success; otherwise the error text, followed by
// " at line L column C" where the place is known. The text must hold one document; an empty
// text (no document) reads as null. Characters outside YAML's printable set are refused.
std::optional<std::string> read_yaml(std::string_view text, FieldReader& reader);

}  // namespace corvane::serial
