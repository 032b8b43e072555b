#pragma once
// The "ltm snatpool" stanza. Its keyword and braces report Incomplete when the text ends too
// early, which is how the document parser stops at the end of a text.
#include <optional>
#include <string_view>
#include <vector>

#include "core/parse/outcome.hpp"

namespace corvane::parse {

// Texts are views of the input; the list is owned.
struct ParsedSnatPool {
  std::string_view name;  // trimmed
  std::vector<std::string_view> members;
  std::string_view partition;  // the last "partition" value, verbatim

  // The `partition` field when the name has a partition component (by the path pattern) and the
  // field is not empty; the default otherwise (absent when the default is absent).
  std::optional<std::string_view> partition_or(std::optional<std::string_view> default_partition) const;
};

class ParseContext;

// One stanza; the rest begins after the white space that follows its closing brace.
ParseResult<ParsedSnatPool> parse_snatpool(std::string_view input);
// The same within a larger parse: `input` is a rest of the context's text.
ParseResult<ParsedSnatPool> parse_snatpool(std::string_view input, ParseContext& context);

}  // namespace corvane::parse
