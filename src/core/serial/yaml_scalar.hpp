#pragma once
// Plain YAML scalars resolved with the YAML 1.2 core schema: null, booleans, integers (decimal,
// 0o octal, 0x hexadecimal), floats (with .inf and .nan); everything else is a string. Quoted and
// block scalars are always strings and are not resolved.
#include <string_view>

#include "core/serial/read_event.hpp"

namespace corvane::serial {

// The scalar's text stays a view of `text`.
Scalar resolve_plain_scalar(std::string_view text) noexcept;

}  // namespace corvane::serial
