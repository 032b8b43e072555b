#pragma once
// Decimal conversion of a property value to an unsigned 16-bit number.
#include <cstdint>
#include <string_view>

namespace corvane::parse {

enum class NumberError : std::uint8_t { Empty, InvalidDigit, TooLarge };

struct Uint16Conversion {
  bool ok;
  std::uint16_t value;  // when ok
  NumberError error;    // when not ok
};

// An optional "+" then ASCII digits (leading zeros allowed), at most 65535. Never "-".
Uint16Conversion parse_uint16(std::string_view text) noexcept;

// "empty", "invalid digit" or "too large".
std::string_view describe(NumberError error) noexcept;

}  // namespace corvane::parse
