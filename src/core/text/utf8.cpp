/*
 * Decodes and encodes UTF-8 one scalar value at a time. decode_at reads the lead byte to learn the
 * sequence length and its payload bits, then folds in six bits per continuation byte. It rejects
 * overlong, surrogate and out-of-range results. Every failure reports invalid_code_point with
 * length 1, so callers always advance. is_utf8 walks a whole text with it, and append_utf8 encodes
 * in the other direction.
 */
#include "core/text/utf8.hpp"

namespace corvane::text {

namespace {
// Continuation bytes have the form 10xxxxxx.
bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }
}  // namespace

Decoded decode_at(std::string_view text, std::size_t pos) noexcept {
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  char32_t value = 0;
  // minimum is the smallest value that needs this length. For example, C0 80 decodes to 0, below
  // 0x80, and is rejected as overlong.
  char32_t minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    // A continuation byte or 0xF8..0xFF cannot start a sequence.
    return {invalid_code_point, 1};
  }
  // A truncated sequence at the end is refused before any byte past the end is read.
  if (text.size() - pos < length) return {invalid_code_point, 1};
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[pos + i]);
    if (!is_continuation(byte)) return {invalid_code_point, 1};
    // Worked example: for E2 82 AC, value goes 0x2 → 0x82 → 0x20AC.
    value = (value << 6) | (byte & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not scalar values.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return {invalid_code_point, 1};
  }
  return {value, length};
}

bool is_utf8(std::string_view text) noexcept {
  std::size_t at = 0;
  while (at < text.size()) {
    // ASCII runs, the common case, eight bytes at a time.
    if (at + 8 <= text.size() && is_ascii(text.substr(at, 8))) {
      at += 8;
      continue;
    }
    const Decoded decoded = decode_at(text, at);
    if (decoded.code_point == invalid_code_point) return false;
    at += decoded.length;
  }
  return true;
}

void append_utf8(std::string& out, char32_t code_point) {
  // Each branch uses the shortest length for the value. For example, 0xE9 gives C3 A9.
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

}  // namespace corvane::text
