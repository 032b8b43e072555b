#pragma once
// The primitive recognisers. Every character set here is ASCII, so scanning bytes never splits a
// multi-byte character: its bytes are all >= 0x80 and belong to no set.
#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "core/parse/outcome.hpp"

namespace corvane::parse {

// A set of ASCII characters, tested by table lookup.
class CharSet {
 public:
  constexpr explicit CharSet(std::string_view members) {
    for (char c : members) table_[static_cast<unsigned char>(c)] = true;
  }
  constexpr bool contains(char c) const noexcept { return table_[static_cast<unsigned char>(c)]; }

 private:
  std::array<bool, 256> table_{};
};

// The recognisers' white space: exactly space, tab, line feed and carriage return.
inline constexpr CharSet white_space{" \t\n\r"};
inline constexpr CharSet blanks{" \t"};
inline constexpr CharSet line_end{"\r\n"};

namespace detail {

// Length of the longest prefix whose bytes all satisfy `keep`.
template <class Keep>
inline std::size_t span_while(std::string_view input, Keep keep) noexcept {
  std::size_t i = 0;
  while (i < input.size() && keep(input[i])) ++i;
  return i;
}

// Length of the longest prefix whose bytes are all inside `set` (`inside`) or all outside it.
inline std::size_t span_of(std::string_view input, const CharSet& set, bool inside) noexcept {
  return span_while(input, [&set, inside](char c) { return set.contains(c) == inside; });
}

inline ParseResult<std::string_view> split(std::string_view input, std::size_t length) noexcept {
  return {input.substr(length), input.substr(0, length)};
}

}  // namespace detail

// The recognisers are defined here so that every caller can inline them: they run at nearly every
// byte of a document, and a call per primitive cost more than the scanning itself.

// Zero or more white-space characters; never fails.
inline ParseResult<std::string_view> space_any(std::string_view input) noexcept {
  return detail::split(input, detail::span_of(input, white_space, true));
}

// One or more white-space characters; "MultiSpace" when there is none.
inline ParseResult<std::string_view> space_some(std::string_view input) noexcept {
  const std::size_t length = detail::span_of(input, white_space, true);
  if (length == 0) return error_at(input, ParseErrorKind::MultiSpace);
  return detail::split(input, length);
}

// The exact bytes of `text`; "Tag" when the input is shorter or differs.
inline ParseResult<std::string_view> literal(std::string_view input, std::string_view text) noexcept {
  if (!input.starts_with(text)) return error_at(input, ParseErrorKind::Tag);
  return detail::split(input, text.size());
}

// As literal, but a input that is a proper beginning of `text` (the empty input included) gives
// Incomplete with the number of missing bytes.
inline ParseResult<std::string_view> literal_needing_more(std::string_view input, std::string_view text) noexcept {
  if (input.size() < text.size()) {
    if (text.starts_with(input)) return incomplete(text.size() - input.size());
    return error_at(input, ParseErrorKind::Tag);
  }
  return literal(input, text);
}

// One or more characters outside `stop`, as many as there are; "IsNot" when there is none.
inline ParseResult<std::string_view> token_except(std::string_view input, const CharSet& stop) noexcept {
  const std::size_t length = detail::span_of(input, stop, false);
  if (length == 0) return error_at(input, ParseErrorKind::IsNot);
  return detail::split(input, length);
}

// token_except(line_end): the rest of the line. Two memchr scans in place of a byte loop, since
// most of a document's bytes are in lines read or skipped this way.
inline ParseResult<std::string_view> rest_of_line_text(std::string_view input) noexcept {
  if (input.empty()) return error_at(input, ParseErrorKind::IsNot);
  const void* lf = std::memchr(input.data(), '\n', input.size());
  std::size_t length = lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - input.data()) : input.size();
  const void* cr = std::memchr(input.data(), '\r', length);
  if (cr != nullptr) length = static_cast<std::size_t>(static_cast<const char*>(cr) - input.data());
  if (length == 0) return error_at(input, ParseErrorKind::IsNot);
  return detail::split(input, length);
}

// One or more characters of `members`, as many as there are; "IsA" when there is none.
inline ParseResult<std::string_view> token_of(std::string_view input, const CharSet& members) noexcept {
  const std::size_t length = detail::span_of(input, members, true);
  if (length == 0) return error_at(input, ParseErrorKind::IsA);
  return detail::split(input, length);
}

// One or more ASCII digits; "Digit" when there is none.
inline ParseResult<std::string_view> digits1(std::string_view input) noexcept {
  const std::size_t length = detail::span_while(input, [](char c) { return c >= '0' && c <= '9'; });
  if (length == 0) return error_at(input, ParseErrorKind::Digit);
  return detail::split(input, length);
}

// Exactly the ASCII character `c`; "Char" otherwise.
inline ParseResult<std::string_view> one_char(std::string_view input, char c) noexcept {
  if (input.empty() || input.front() != c) return error_at(input, ParseErrorKind::Char);
  return detail::split(input, 1);
}

}  // namespace corvane::parse
