/*
 * Converts decimal text to a 16-bit unsigned value, reports empty text, a non-digit or an excess
 * as an error, and names each error for messages.
 */
#include "core/parse/number.hpp"

namespace corvane::parse {

Uint16Conversion parse_uint16(std::string_view text) noexcept {
  if (text.empty()) return {false, 0, NumberError::Empty};
  if (text.front() == '+') text.remove_prefix(1);
  // A lone "+" counts as an invalid digit, not as empty.
  if (text.empty()) return {false, 0, NumberError::InvalidDigit};
  std::uint32_t value = 0;
  bool too_large = false;
  for (char c : text) {
    if (c < '0' || c > '9') return {false, 0, NumberError::InvalidDigit};
    // Keep reading after an overflow: a later bad character still makes it "invalid digit".
    if (!too_large) {
      value = value * 10 + static_cast<std::uint32_t>(c - '0');
      // value is at most 65535 before each step, so value*10+9 stays well inside 32 bits; "70000"
      // trips this check at its fifth digit.
      too_large = value > 0xFFFF;
    }
  }
  if (too_large) return {false, 0, NumberError::TooLarge};
  return {true, static_cast<std::uint16_t>(value), NumberError::Empty};
}

std::string_view describe(NumberError error) noexcept {
  switch (error) {
    case NumberError::Empty:
      return "empty";
    case NumberError::InvalidDigit:
      return "invalid digit";
    case NumberError::TooLarge:
      return "too large";
  }
  return "";
}

}  // namespace corvane::parse
