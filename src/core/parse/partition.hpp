#pragma once
// The "auth partition" stanza.
#include <cstdint>
#include <string_view>

#include "core/parse/outcome.hpp"
#include "core/parse/primitives.hpp"

namespace corvane::parse {

struct ParsedPartition {
  std::string_view name;         // as written in the header, not trimmed
  std::string_view description;  // the last "description" value, verbatim
  std::uint16_t rd = 0;          // the last "default-route-domain" value
};

// What ends a partition's name in its header: white space, or the opening brace.
inline constexpr CharSet partition_name_stop{" \t\r\n{"};

class ParseContext;

// One stanza; the rest begins after the white space that follows its closing brace.
ParseResult<ParsedPartition> parse_partition(std::string_view input);
// The same within a larger parse: `input` is a rest of the context's text.
ParseResult<ParsedPartition> parse_partition(std::string_view input, ParseContext& context);

}  // namespace corvane::parse
