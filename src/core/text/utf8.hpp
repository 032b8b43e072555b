#pragma once
// Walking UTF-8 text one Unicode scalar value at a time.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace corvane::text {

// One decoded character and the number of bytes it took.
struct Decoded {
  char32_t code_point;
  std::size_t length;
};

// Sentinel for a byte sequence that is not well-formed UTF-8. Python strings always encode to
// valid UTF-8, but the core also serves fuzzers and C++ callers, so a bad byte decodes as this
// value with length 1 instead of reading past the end.
inline constexpr char32_t invalid_code_point = 0xFFFFFFFF;

// True when every byte is below 0x80: such text is valid UTF-8, one byte per character. Eight bytes
// at a time, as most texts asked are short and a byte loop would dominate their cost.
inline bool is_ascii(std::string_view text) noexcept {
  std::uint64_t any = 0;
  std::size_t at = 0;
  for (; at + 8 <= text.size(); at += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + at, 8);
    any |= word;
  }
  for (; at < text.size(); ++at) any |= static_cast<unsigned char>(text[at]);
  return (any & 0x8080808080808080u) == 0;
}

// Decodes the character that starts at `text[pos]`; `pos` must be < text.size().
Decoded decode_at(std::string_view text, std::size_t pos) noexcept;

// True when the whole text is well-formed UTF-8 (no overlong form, surrogate or value past
// U+10FFFF): what a Python str encodes to.
bool is_utf8(std::string_view text) noexcept;

// Appends the UTF-8 encoding of `code_point` (a Unicode scalar value) to `out`.
void append_utf8(std::string& out, char32_t code_point);

}  // namespace corvane::text
