#include "core/serial/json_writer.hpp"

#include <array>
#include <cstdint>
#include <cstring>

namespace corvane::serial {
namespace {

// For each byte: 0 when it stands as is, else the letter of its escape ('u' for \u00xx).
constexpr std::array<char, 256> escapes = [] {
  std::array<char, 256> table{};
  for (int c = 0; c < 0x20; ++c) table[c] = 'u';
  table['\b'] = 'b';
  table['\t'] = 't';
  table['\n'] = 'n';
  table['\f'] = 'f';
  table['\r'] = 'r';
  table['"'] = '"';
  table['\\'] = '\\';
  return table;
}();

// True when one of the eight bytes at `bytes` is below 0x20, a quote or a backslash (the
// classic test for a zero byte, applied to the word, to the word xor '"' and xor '\\').
bool word_needs_escape(const char* bytes) noexcept {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  constexpr std::uint64_t ones = 0x0101010101010101;
  constexpr std::uint64_t highs = 0x8080808080808080;
  const auto has_zero = [](std::uint64_t x) { return (x - ones) & ~x & highs; };
  const std::uint64_t below_space = (word - ones * 0x20) & ~word & highs;
  return (below_space | has_zero(word ^ (ones * '"')) | has_zero(word ^ (ones * '\\'))) != 0;
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  out.push_back('"');
  const char* const data = text.data();
  const std::size_t size = text.size();
  std::size_t run = 0;  // start of the bytes not yet copied
  std::size_t i = 0;
  while (i < size) {
    // Most texts need no escape at all: skip eight bytes at a time while none of them does.
    if (i + 8 <= size && !word_needs_escape(data + i)) {
      i += 8;
      continue;
    }
    const auto byte = static_cast<unsigned char>(data[i]);
    const char escape = escapes[byte];
    ++i;
    if (escape == 0) continue;
    out.append(data + run, i - 1 - run);
    run = i;
    if (escape == 'u') {
      const char sequence[] = {'\\', 'u', '0', '0', hex[byte >> 4], hex[byte & 0xF]};
      out.append(sequence, sizeof sequence);
    } else {
      const char sequence[] = {'\\', escape};
      out.append(sequence, sizeof sequence);
    }
  }
  out.append(data + run, size - run);
  out.push_back('"');
}

}  // namespace corvane::serial
