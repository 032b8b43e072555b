#pragma once
// A look over TOML text, before it is parsed, for dotted keys with too many parts: each part is
// one more level of nested tables, and the TOML library recurses with that depth.
#include <cstddef>
#include <optional>
#include <string_view>

#include "core/serial/read_event.hpp"

namespace corvane::serial {

// The place of the first dot that makes a key (or table header) longer than `max_parts` parts,
// or nullopt. Strings and comments are passed over; so are values, whose dots (1.5, dates) come
// one at a time between other characters.
std::optional<Position> find_overlong_dotted_key(std::string_view text, std::size_t max_parts) noexcept;

}  // namespace corvane::serial
