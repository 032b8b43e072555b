// Plain scalars under the YAML 1.2 core schema.
#include "core/serial/yaml_scalar.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string_view>

namespace {

using corvane::serial::resolve_plain_scalar;
using corvane::serial::ScalarKind;

// Only lowercase, Capitalized and UPPERCASE spellings count for null, booleans, .inf and .nan, so
// "nULL" and ".iNf" stay strings. YAML 1.1 forms such as "yes", binary, underscores, base 60 and
// dates are strings under the core schema. A sign is accepted on decimal integers but not on the
// 0x or 0o forms, and a sign before .nan is rejected.
TEST(YamlScalar, KindsOfPlainScalars) {
  const struct {
    std::string_view text;
    ScalarKind kind;
  } cases[] = {
      {"", ScalarKind::null},          {"~", ScalarKind::null},          {"null", ScalarKind::null},
      {"Null", ScalarKind::null},      {"NULL", ScalarKind::null},       {"nULL", ScalarKind::string},
      {"true", ScalarKind::boolean},   {"True", ScalarKind::boolean},    {"FALSE", ScalarKind::boolean},
      {"tRUE", ScalarKind::string},    {"yes", ScalarKind::string},      {"on", ScalarKind::string},
      {"0", ScalarKind::integer},      {"-17", ScalarKind::integer},     {"+5", ScalarKind::integer},
      {"007", ScalarKind::integer},    {"0o17", ScalarKind::integer},    {"0x1F", ScalarKind::integer},
      {"0o", ScalarKind::string},      {"0o8", ScalarKind::string},      {"0x", ScalarKind::string},
      {"0xG", ScalarKind::string},     {"-0x1", ScalarKind::string},     {"0b101", ScalarKind::string},
      {"1_000", ScalarKind::string},   {"12:30", ScalarKind::string},    {"2024-01-02", ScalarKind::string},
      {"1.5", ScalarKind::floating},   {"1e3", ScalarKind::floating},    {"-.5", ScalarKind::floating},
      {"5.", ScalarKind::floating},    {"+1.0E-2", ScalarKind::floating}, {".", ScalarKind::string},
      {"1e", ScalarKind::string},      {"e3", ScalarKind::string},       {"1.2.3", ScalarKind::string},
      {".inf", ScalarKind::floating},  {"-.Inf", ScalarKind::floating},  {"+.INF", ScalarKind::floating},
      {".nan", ScalarKind::floating},  {".NaN", ScalarKind::floating},   {"-.nan", ScalarKind::string},
      {".iNf", ScalarKind::string},    {"inf", ScalarKind::string},      {"10.0.0.1", ScalarKind::string},
      {"-", ScalarKind::string},       {"+", ScalarKind::string},        {"/Common/p", ScalarKind::string},
  };
  for (const auto& c : cases) {
    const auto scalar = resolve_plain_scalar(c.text);
    EXPECT_EQ(scalar.kind, c.kind) << '"' << c.text << '"';
    // Whatever kind is resolved, the scalar keeps its original text unchanged.
    EXPECT_EQ(scalar.text, c.text);
  }
}

TEST(YamlScalar, Values) {
  EXPECT_TRUE(resolve_plain_scalar("True").boolean);
  EXPECT_FALSE(resolve_plain_scalar("false").boolean);

  // An integer is held as a sign plus an unsigned 64-bit magnitude. The magnitude is empty when
  // the value does not fit: 0x10000000000000000 is 2^64, one past 18446744073709551615.
  const struct {
    std::string_view text;
    bool negative;
    std::optional<std::uint64_t> magnitude;
  } integers[] = {
      {"0o17", false, 15},
      {"0x1F", false, 31},
      {"0xffffffffffffffff", false, 18446744073709551615u},
      {"0x10000000000000000", false, std::nullopt},
      {"-65536", true, 65536},
      {"+65535", false, 65535},
      {"99999999999999999999", false, std::nullopt},
  };
  for (const auto& c : integers) {
    const auto scalar = resolve_plain_scalar(c.text);
    EXPECT_EQ(scalar.negative, c.negative) << c.text;
    EXPECT_EQ(scalar.magnitude, c.magnitude) << c.text;
  }

  // Overflow gives infinity with the text's sign and underflow gives zero. A zero mantissa stays
  // zero even with exponent 400. "0.001e309" must give 1e306 rather than infinity, so the exponent
  // alone does not decide overflow.
  const double infinity = std::numeric_limits<double>::infinity();
  const struct {
    std::string_view text;
    double value;
  } floats[] = {
      {"1e3", 1000.0}, {"-.5", -0.5}, {"+1.0E-2", 0.01}, {".Inf", infinity}, {"-.INF", -infinity},
      {"1e400", infinity}, {"-1e400", -infinity}, {"1e-400", 0.0}, {"0.0000e400", 0.0},
      {"0.001e309", 1e306}, {"12345e-330", 0.0},
  };
  for (const auto& c : floats) EXPECT_EQ(resolve_plain_scalar(c.text).floating, c.value) << c.text;
  // NaN never compares equal to itself, so it is checked with std::isnan instead of in the table.
  EXPECT_TRUE(std::isnan(resolve_plain_scalar(".nan").floating));
}

}  // namespace
