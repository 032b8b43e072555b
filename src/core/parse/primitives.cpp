/*
 * Each recogniser here reads a prefix of the input and returns the rest together with the text it
 * took, or an error at the input where it failed. All of them measure the prefix with span_while,
 * which counts leading bytes that pass a test, and then cut it off with split.
 */
#include "core/parse/primitives.hpp"

#include <cstddef>

namespace corvane::parse {

namespace {

// Length of the longest prefix whose bytes all satisfy `keep`.
template <class Keep>
std::size_t span_while(std::string_view input, Keep keep) noexcept {
  std::size_t i = 0;
  while (i < input.size() && keep(input[i])) ++i;
  return i;
}

// The value is the first `length` bytes and the rest is what follows; for example split("ab cd",
// 2) gives "ab" and rest " cd".
ParseResult<std::string_view> split(std::string_view input, std::size_t length) noexcept {
  return {input.substr(length), input.substr(0, length)};
}

}  // namespace

ParseResult<std::string_view> space_any(std::string_view input) noexcept {
  return split(input, span_while(input, is_space));
}

ParseResult<std::string_view> space_some(std::string_view input) noexcept {
  const std::size_t length = span_while(input, is_space);
  // An empty span fails instead of giving an empty value, so "x" gives MultiSpace at "x".
  if (length == 0) return error_at(input, ParseErrorKind::MultiSpace);
  return split(input, length);
}

ParseResult<std::string_view> literal(std::string_view input, std::string_view text) noexcept {
  if (!input.starts_with(text)) return error_at(input, ParseErrorKind::Tag);
  return split(input, text.size());
}

ParseResult<std::string_view> literal_needing_more(std::string_view input, std::string_view text) noexcept {
  if (input.size() < text.size()) {
    // A short input that begins `text` asks for the missing bytes: input "ltm" against "ltm pool"
    // gives incomplete(5), and empty input asks for all of `text`.
    if (text.starts_with(input)) return incomplete(text.size() - input.size());
    return error_at(input, ParseErrorKind::Tag);
  }
  return literal(input, text);
}

ParseResult<std::string_view> token_except(std::string_view input, const CharSet& stop) noexcept {
  // The token stops at the first byte in `stop`: with white_space as the stop set, "web {" gives
  // "web" and rest " {".
  const std::size_t length = span_while(input, [&stop](char c) { return !stop.contains(c); });
  if (length == 0) return error_at(input, ParseErrorKind::IsNot);
  return split(input, length);
}

ParseResult<std::string_view> token_of(std::string_view input, const CharSet& members) noexcept {
  const std::size_t length = span_while(input, [&members](char c) { return members.contains(c); });
  if (length == 0) return error_at(input, ParseErrorKind::IsA);
  return split(input, length);
}

ParseResult<std::string_view> digits1(std::string_view input) noexcept {
  const std::size_t length = span_while(input, [](char c) { return c >= '0' && c <= '9'; });
  if (length == 0) return error_at(input, ParseErrorKind::Digit);
  return split(input, length);
}

ParseResult<std::string_view> one_char(std::string_view input, char c) noexcept {
  // Checking empty first keeps front() from being read on empty input.
  if (input.empty() || input.front() != c) return error_at(input, ParseErrorKind::Char);
  return split(input, 1);
}

}  // namespace corvane::parse
