/*
 * Tests parse_uint16 through a helper that renders a success as its number and a failure as
 * describe's text, so one table covers all three failure outcomes: empty, invalid digit and too
 * large.
 */
#include "core/parse/number.hpp"

#include <gtest/gtest.h>

#include <string>

namespace corvane::parse {
namespace {

std::string convert(std::string_view text) {
  const Uint16Conversion result = parse_uint16(text);
  return result.ok ? std::to_string(result.value) : std::string(describe(result.error));
}

// One leading plus and leading zeros are accepted, and any other non-digit byte is an invalid
// digit. In 70000x the invalid digit wins over too large even though the digits before it already
// overflow.
TEST(ParseUint16, HasThreeFailureOutcomes) {
  const struct {
    std::string_view text;
    std::string expected;
  } cases[] = {
      {"+7", "7"},          {"007", "7"},           {"0", "0"},
      {"65535", "65535"},   {"65536", "too large"}, {"99999999999", "too large"},
      {"", "empty"},        {"+", "invalid digit"}, {"-1", "invalid digit"},
      {"5 ", "invalid digit"}, {"abc", "invalid digit"}, {"++1", "invalid digit"},
      {"\xD9\xA3", "invalid digit"},  // an Arabic-Indic digit is not ASCII
      {"70000x", "invalid digit"},
  };
  for (const auto& c : cases) EXPECT_EQ(convert(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace corvane::parse
