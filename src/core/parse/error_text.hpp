#pragma once
// The texts of parse errors: the debug form of a ParseError, and the display and debug forms of
// a ParseFailure.
#include <string>
#include <string_view>

#include "core/parse/outcome.hpp"

namespace corvane::parse {

// "Tag", "IsNot", "IsA", "SeparatedList", "Many0", "Many1", "Digit", "MultiSpace" or "Char".
std::string_view kind_name(ParseErrorKind kind) noexcept;

// Error { input: "<debug-quoted input>", code: <kind> }
std::string debug_text(const ParseError& error);

// "Parsing Error: ...", "Parsing Failure: ...", "Parsing requires N bytes/chars" or
// "Parsing requires more data".
std::string display_text(const ParseFailure& failure);

// "Error(...)", "Failure(...)", "Incomplete(Size(N))" or "Incomplete(Unknown)".
std::string debug_text(const ParseFailure& failure);

}  // namespace corvane::parse
