#pragma once
// The primitive recognisers. Every character set here is ASCII, so scanning bytes never splits a
// multi-byte character: its bytes are all >= 0x80 and belong to no set.
#include <array>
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

constexpr bool is_space(char c) noexcept { return white_space.contains(c); }

// Zero or more white-space characters; never fails.
ParseResult<std::string_view> space_any(std::string_view input) noexcept;
// One or more white-space characters; "MultiSpace" when there is none.
ParseResult<std::string_view> space_some(std::string_view input) noexcept;
// The exact bytes of `text`; "Tag" when the input is shorter or differs.
ParseResult<std::string_view> literal(std::string_view input, std::string_view text) noexcept;
// As literal, but a input that is a proper beginning of `text` (the empty input included) gives
// Incomplete with the number of missing bytes.
ParseResult<std::string_view> literal_needing_more(std::string_view input, std::string_view text) noexcept;
// One or more characters outside `stop`, as many as there are; "IsNot" when there is none.
ParseResult<std::string_view> token_except(std::string_view input, const CharSet& stop) noexcept;
// One or more characters of `members`, as many as there are; "IsA" when there is none.
ParseResult<std::string_view> token_of(std::string_view input, const CharSet& members) noexcept;
// One or more ASCII digits; "Digit" when there is none.
ParseResult<std::string_view> digits1(std::string_view input) noexcept;
// Exactly the ASCII character `c`; "Char" otherwise.
ParseResult<std::string_view> one_char(std::string_view input, char c) noexcept;

}  // namespace corvane::parse
