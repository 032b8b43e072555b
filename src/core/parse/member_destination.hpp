#pragma once
// A pool member's destination ("/Common/10.0.0.1:80") read with the parser pieces.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/parse/outcome.hpp"

namespace corvane::parse {

struct ParsedMemberDestination {
  std::optional<std::string_view> partition;
  std::string address;  // the four digit runs joined by "."
  std::optional<std::uint16_t> rd;
  std::string_view port;  // up to the next white space
};

// Always an Error on failure.
ParseResult<ParsedMemberDestination> parse_member_destination(std::string_view input);

// The destination's address, for a member's destination IP. The ":port" is optional here: with a
// port, what follows it is not looked at; without one, only white space and an optional "%rd"
// may follow the address. Empty when the text holds no such address.
std::string member_address(std::string_view destination);

}  // namespace corvane::parse
