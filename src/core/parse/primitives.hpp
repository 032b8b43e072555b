#pragma once
// The primitive recognisers. Every character set here is ASCII, so scanning bytes never splits a
// multi-byte character: its bytes are all >= 0x80 and belong to no set.
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/parse/outcome.hpp"

namespace corvane::parse {

// A small set of ASCII characters: a table for single bytes, and the members themselves so that a
// scan can compare sixteen bytes at once against each of them.
class CharSet {
 public:
  static constexpr std::size_t max_members = 6;

  template <std::size_t N>
  constexpr explicit CharSet(const char (&members)[N]) {
    static_assert(N >= 2 && N - 1 <= max_members, "one to six members");
    for (std::size_t i = 0; i + 1 < N; ++i) table_[static_cast<unsigned char>(members[i])] = true;
    // Unused places repeat the first member: comparing against it twice changes nothing.
    for (std::size_t i = 0; i < max_members; ++i) members_[i] = members[i + 1 < N ? i : 0];
  }
  constexpr bool contains(char c) const noexcept { return table_[static_cast<unsigned char>(c)]; }

#if defined(__SSE2__)
  // One bit per byte of the sixteen at `at`, set where the byte is a member.
  unsigned members_among_16(const char* at) const noexcept {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    __m128i found = _mm_cmpeq_epi8(chunk, _mm_set1_epi8(members_[0]));
    for (std::size_t i = 1; i < max_members; ++i) {
      found = _mm_or_si128(found, _mm_cmpeq_epi8(chunk, _mm_set1_epi8(members_[i])));
    }
    return static_cast<unsigned>(_mm_movemask_epi8(found));
  }
#endif

 private:
  std::array<bool, 256> table_{};
  std::array<char, max_members> members_{};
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
// Sixteen bytes at a time while that many remain: the spans are mostly indentation and first
// words, and a byte loop paid a mispredicted exit on each of them.
inline std::size_t span_of(std::string_view input, const CharSet& set, bool inside) noexcept {
  std::size_t i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= input.size(); i += 16) {
    const unsigned members = set.members_among_16(input.data() + i);
    const unsigned stops = inside ? ~members & 0xFFFFu : members;
    if (stops != 0) return i + static_cast<std::size_t>(std::countr_zero(stops));
  }
#endif
  return i + span_while(input.substr(i), [&set, inside](char c) { return set.contains(c) == inside; });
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

// The rest of the line: token_except(line_end).
inline ParseResult<std::string_view> rest_of_line_text(std::string_view input) noexcept {
  return token_except(input, line_end);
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
