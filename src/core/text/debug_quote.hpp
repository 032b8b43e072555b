#pragma once
// Debug quoting of text, as shown in parse-error messages and object texts: the text between
// double quotes with \t \r \n \\ \" \0 escapes, and \u{hex} for every other control character,
// every non-printable character and every grapheme-extending character.
#include <string>
#include <string_view>

namespace corvane::text {

void append_debug_quoted(std::string& out, std::string_view text);

inline std::string debug_quoted(std::string_view text) {
  std::string out;
  append_debug_quoted(out, text);
  return out;
}

}  // namespace corvane::text
