#pragma once
// The Unicode White_Space property and the operations built on it (trim, blank).
#include <string_view>

namespace corvane::text {

// True for the 25 characters with the Unicode White_Space property: U+0009..U+000D, U+0020,
// U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000.
constexpr bool is_white_space(char32_t c) noexcept {
  if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
  if (c < 0x85) return false;
  return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
         c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The text without its leading and trailing White_Space characters (a view of the same bytes).
std::string_view trim(std::string_view text) noexcept;

// An ASCII byte is a whole character, so it needs no decoding to be told from white space.
constexpr bool is_ascii_non_white(char byte) noexcept {
  const auto value = static_cast<unsigned char>(byte);
  return value < 0x80 && !is_white_space(value);
}

// True when the text is empty after trimming. Inline, as writers ask it of every text they omit
// when blank, and most texts are empty or begin with a plain byte.
inline bool is_blank(std::string_view text) noexcept {
  if (text.empty()) return true;
  if (is_ascii_non_white(text.front())) return false;
  return trim(text).empty();
}

}  // namespace corvane::text
