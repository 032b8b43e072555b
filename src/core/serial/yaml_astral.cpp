/*
 * Swaps each four-byte UTF-8 character for the marker and two private-use characters before
 * emitting, and turns the emitted document back afterwards; writing literal markers twice keeps
 * the reverse step unambiguous.
 */
#include "core/serial/yaml_astral.hpp"

#include <cstddef>
#include <cstdint>

namespace corvane::serial {

namespace {

constexpr std::string_view marker = "\xEE\x90\x80";  // U+E400
constexpr char32_t half_base = 0xE000;

// Only given values from U+E000 up, so below 0x10000 it writes three bytes and otherwise four.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  }
  out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out += static_cast<char>(0x80 | (c & 0x3F));
}

bool continuation(unsigned char byte) noexcept { return (byte & 0xC0) == 0x80; }

// The three-byte character at `at`, or 0 when there is none.
char32_t three_byte_at(std::string_view text, std::size_t at) noexcept {
  if (at + 3 > text.size()) return 0;
  const auto b0 = static_cast<unsigned char>(text[at]);
  const auto b1 = static_cast<unsigned char>(text[at + 1]);
  const auto b2 = static_cast<unsigned char>(text[at + 2]);
  if ((b0 & 0xF0) != 0xE0 || !continuation(b1) || !continuation(b2)) return 0;
  return (char32_t{b0} & 0x0F) << 12 | (char32_t{b1} & 0x3F) << 6 | (char32_t{b2} & 0x3F);
}

}  // namespace

bool needs_stand_ins(std::string_view text) noexcept {
  for (char c : text) {
    // Any byte from 0xF0 up counts, even one that starts no valid character; with_stand_ins then
    // copies such a byte unchanged.
    if (static_cast<unsigned char>(c) >= 0xF0) return true;
  }
  return text.find(marker) != std::string_view::npos;
}

std::string with_stand_ins(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  for (std::size_t i = 0; i < text.size();) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    if (text.substr(i).starts_with(marker)) {
      out += marker;
      out += marker;
      i += marker.size();
      continue;
    }
    // Only a lead byte of 0xF0 to 0xF4 followed by three continuation bytes is decoded; anything
    // else is copied byte by byte at the end of the loop.
    if (b0 >= 0xF0 && b0 <= 0xF4 && i + 4 <= text.size() && continuation(text[i + 1]) && continuation(text[i + 2]) &&
        continuation(text[i + 3])) {
      const char32_t c = (char32_t{b0} & 0x07) << 18 | (char32_t(static_cast<unsigned char>(text[i + 1])) & 0x3F) << 12 |
                         (char32_t(static_cast<unsigned char>(text[i + 2])) & 0x3F) << 6 |
                         (char32_t(static_cast<unsigned char>(text[i + 3])) & 0x3F);
      if (c >= 0x10000 && c <= 0x10FFFF) {
        // For U+1F600, v is 0xF600, giving the halves U+E03D (v >> 10 is 0x3D) and U+E200 (v &
        // 0x3FF is 0x200).
        const char32_t v = c - 0x10000;
        out += marker;
        append_utf8(out, half_base + (v >> 10));
        append_utf8(out, half_base + (v & 0x3FF));
        i += 4;
        continue;
      }
    }
    out += text[i++];
  }
  return out;
}

void restore_stand_ins(std::string& document) {
  std::size_t at = document.find(marker);
  if (at == std::string::npos) return;
  // Bytes before the first marker are copied at once; a document with no marker was left untouched
  // above.
  std::string out(document, 0, at);
  const std::string_view text = document;
  while (at < text.size()) {
    if (!text.substr(at).starts_with(marker)) {
      out += text[at++];
      continue;
    }
    at += marker.size();
    if (text.substr(at).starts_with(marker)) {
      out += marker;
      at += marker.size();
      continue;
    }
    // three_byte_at gives 0 for a missing or malformed character, which fails the range check
    // below.
    const char32_t high = three_byte_at(text, at);
    const char32_t low = three_byte_at(text, at + 3);
    // Every marker the emitter wrote is one of ours; a document that is not is left as it is.
    if (high < half_base || high >= half_base + 0x400 || low < half_base || low >= half_base + 0x400) {
      // A marker not followed by two halves is copied, and scanning goes on after it.
      out += marker;
      continue;
    }
    append_utf8(out, 0x10000 + ((high - half_base) << 10 | (low - half_base)));
    at += 6;
  }
  document = std::move(out);
}

}  // namespace corvane::serial
