/*
 * Resolves a plain scalar's text by trying forms in a fixed order, and the first match wins: the
 * null and boolean words, signed decimal digits, unsigned 0o and 0x integers, the .inf and .nan
 * words, then the decimal float grammar. Anything else is a string. Integers keep sign and
 * magnitude apart, with the magnitude empty past 64 bits, and floats saturate rather than fail.
 * Each result's text is a view of the input.
 */
#include "core/serial/yaml_scalar.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

namespace corvane::serial {
namespace {

bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

bool all_of(std::string_view text, bool (*accept)(char)) noexcept {
  for (char c : text) {
    if (!accept(c)) return false;
  }
  return true;
}

bool one_of(std::string_view text, std::initializer_list<std::string_view> words) noexcept {
  for (std::string_view word : words) {
    if (text == word) return true;
  }
  return false;
}

// [-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?
bool is_decimal_float(std::string_view text) noexcept {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  const std::size_t whole_start = i;
  while (i < text.size() && is_digit(text[i])) ++i;
  const bool has_whole = i > whole_start;
  bool has_fraction = false;
  if (i < text.size() && text[i] == '.') {
    ++i;
    const std::size_t fraction_start = i;
    while (i < text.size() && is_digit(text[i])) ++i;
    has_fraction = i > fraction_start;
  }
  // A sign or point alone ("-", ".", "+.") is rejected, because one side of the point needs a
  // digit.
  if (!has_whole && !has_fraction) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    const std::size_t exponent_start = i;
    while (i < text.size() && is_digit(text[i])) ++i;
    // An exponent marker needs digits, so "1e" and "1e+" are rejected.
    if (i == exponent_start) return false;
  }
  return i == text.size();
}

// Accumulates digits of `base`; nullopt in the magnitude when it does not fit in 64 bits.
std::optional<std::uint64_t> magnitude_of(std::string_view digits, int base) noexcept {
  std::uint64_t value = 0;
  // The digits arrive without a sign. For example, 18446744073709551616 (2^64) gives
  // result_out_of_range, so there is no magnitude.
  const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  if (result.ec != std::errc{}) return std::nullopt;
  return value;
}

Scalar integer(std::string_view text, bool negative, std::string_view digits, int base) noexcept {
  Scalar scalar;
  scalar.kind = ScalarKind::integer;
  scalar.text = text;
  scalar.negative = negative;
  scalar.magnitude = magnitude_of(digits, base);
  return scalar;
}

Scalar floating(std::string_view text, double value) noexcept {
  Scalar scalar;
  scalar.kind = ScalarKind::floating;
  scalar.text = text;
  scalar.floating = value;
  return scalar;
}

// The value of a text is_decimal_float accepted. Beyond double's range it is infinity (or zero
// for a tiny magnitude): the schema's float has no range of its own.
double decimal_float_value(std::string_view text) noexcept {
  // from_chars rejects a leading '+' for doubles, so either sign is stripped here and put back by
  // negation.
  const bool negative = text.front() == '-';
  const std::string_view digits = negative || text.front() == '+' ? text.substr(1) : text;
  double value = 0.0;
  if (std::from_chars(digits.data(), digits.data() + digits.size(), value).ec == std::errc{}) {
    return negative ? -value : value;
  }
  // Out of range: the decimal order of the first significant digit decides which way.
  const std::size_t exponent_at = std::min(digits.find_first_of("eE"), digits.size());
  const std::string_view mantissa = digits.substr(0, exponent_at);
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  const std::size_t first = mantissa.find_first_of("123456789");
  const bool exponent_negative = exponent_at + 1 < digits.size() && digits[exponent_at + 1] == '-';
  // This is the power of ten of the first nonzero digit: "123.4" gives 3-0-1 = 2, and "0.001"
  // gives -(4-1) = -3. After the exponent is added, "1e400" reaches 400 (infinity) and
  // "0.001e-400" reaches -403 (zero).
  std::int64_t order = first < point ? static_cast<std::int64_t>(point - first - 1) : -static_cast<std::int64_t>(first - point);
  std::int64_t exponent = 0;
  // Clamping the start keeps substr from throwing when there is no exponent, and the exponent's
  // own sign is skipped by the digit test.
  for (char c : digits.substr(std::min(exponent_at + 1, digits.size()))) {
    // The cap keeps a long exponent from overflowing int64 while staying far past any order that
    // could still be in range.
    if (is_digit(c)) exponent = std::min<std::int64_t>(exponent * 10 + (c - '0'), 1'000'000'000);
  }
  order += exponent_negative ? -exponent : exponent;
  const double magnitude = order > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  return negative ? -magnitude : magnitude;
}

}  // namespace

Scalar resolve_plain_scalar(std::string_view text) noexcept {
  Scalar scalar;
  scalar.text = text;
  // After this check the text is never empty, so the later tests may read front().
  if (one_of(text, {"", "~", "null", "Null", "NULL"})) return scalar;
  if (one_of(text, {"true", "True", "TRUE", "false", "False", "FALSE"})) {
    scalar.kind = ScalarKind::boolean;
    scalar.boolean = text.front() == 't' || text.front() == 'T';
    return scalar;
  }
  // Only the decimal form takes a sign, so "-0x10" and "+0o7" fit no integer form and end up as
  // strings.
  const bool signed_text = text.front() == '-' || text.front() == '+';
  const std::string_view unsigned_text = signed_text ? text.substr(1) : text;
  if (!unsigned_text.empty() && all_of(unsigned_text, is_digit)) {
    return integer(text, text.front() == '-', unsigned_text, 10);
  }
  if (text.size() > 2 && text.starts_with("0o") && all_of(text.substr(2), [](char c) { return c >= '0' && c <= '7'; })) {
    return integer(text, false, text.substr(2), 8);
  }
  const auto is_hex = [](char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
  if (text.size() > 2 && text.starts_with("0x") && all_of(text.substr(2), is_hex)) {
    return integer(text, false, text.substr(2), 16);
  }
  // Infinity takes either sign, but the NaN words are matched against the whole text, so "-.nan"
  // is a string.
  if (one_of(unsigned_text, {".inf", ".Inf", ".INF"})) {
    const double infinity = std::numeric_limits<double>::infinity();
    return floating(text, text.front() == '-' ? -infinity : infinity);
  }
  if (one_of(text, {".nan", ".NaN", ".NAN"})) return floating(text, std::numeric_limits<double>::quiet_NaN());
  // Texts such as "1e3", "1." and ".5" fail every integer form and arrive here, so "1e3" is a
  // float.
  if (is_decimal_float(text)) return floating(text, decimal_float_value(text));
  scalar.kind = ScalarKind::string;
  return scalar;
}

}  // namespace corvane::serial
