/*
 * Checks the style yaml_text_style picks for a text. Any text that a YAML 1.2 or YAML 1.1 reader
 * would resolve to null, a boolean, a number, a timestamp, a merge key or a value key gets single
 * quotes. Text that every reader keeps as the same string stays plain. Line breaks choose between
 * a literal block and double quotes. Text that is unsafe only for structural reasons, such as a
 * leading space or ": ", is left plain, since the emitter quotes it on its own analysis.
 */
#include "core/serial/yaml_scalar_style.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace corvane::serial {
namespace {

using Style = YamlScalarStyle;

// Every entry must come back single quoted, including the empty text, because readers take an
// empty plain scalar for null.
TEST(YamlScalarStyle, SingleQuotesWhatAYaml12OrYaml11ReaderTakesForAnotherKind) {
  const std::string_view other_kinds[] = {
      "",                                                        // null
      "~", "null", "Null", "NULL",                               // null
      "true", "True", "FALSE", "yes", "Yes", "NO", "on", "Off",  // booleans
      "y", "Y", "n", "N", "tRuE",                                // YAML 1.1 single letters, any case
      "0", "42", "-1", "+1", "017", "089", "1_000", "0b101", "-0b1", "0o17", "0x1F", "+0x_1f",  // integers
      "1.5", "-1.5", ".5", "1.", "1e3", "1E-3", "+1.5e+3", "6.8523015e+5", "1_000.5",           // floats
      "12:30", "1:20:30", "-190:20:30.15",                       // base 60
      ".inf", "-.Inf", "+.INF", ".nan", ".NaN",                  // infinity, not-a-number
      "2024-01-01", "2001-12-14t21:59:43.10-05:00", "2001-12-14 21:59:43.10 -5", "2001-12-15T02:59:43.1Z",
      "=", "<<",                                                 // value key, merge key
  };
  for (const auto text : other_kinds) EXPECT_EQ(yaml_text_style(text), Style::single_quoted) << text;
}

// Near misses must not be taken for numbers: "12:60" has a second part above 59, "0x" and "1e"
// lack digits, "0b2" has a non-binary digit, and addresses or "1.2.3" have too many dots for a
// float.
TEST(YamlScalarStyle, LeavesPlainWhatEveryReaderTakesForTheSameText) {
  const std::string_view texts[] = {
      "P",         "/Common/vs1", "10.1.1.1",  "255.255.255.255", "0.0.0.0/0", "2001:db8::1", "1.2.3",
      "12:60",     "0x",          "0b2",       "1e",              "nulls",     "yesterday",   "on-off",
      "round-robin", "Common",    ".",         "-",               "v1.0",      "2024-01",     "caf\xC3\xA9",
      // not plain-safe, but left for the emitter to quote on its own analysis
      " lead",     "a: b",        "- x",       "#c",
  };
  for (const auto text : texts) EXPECT_EQ(yaml_text_style(text), Style::plain) << text;
}

// A line feed alone gives a literal block, even after "42". U+0085, U+2028 or U+2029 anywhere
// forces double quotes, and that wins over literal when mixed with "\n".
TEST(YamlScalarStyle, LineBreaksChooseLiteralOrDoubleQuotes) {
  const struct {
    std::string_view text;
    Style expected;
  } cases[] = {
      {"a\nb", Style::literal},
      {"\n", Style::literal},
      {"42\n", Style::literal},
      {"nel\xC2\x85", Style::double_quoted},
      {"a\xE2\x80\xA8" "b", Style::double_quoted},
      {"a\nb\xE2\x80\xA9", Style::double_quoted},
      {"\xE2\x80\xAA", Style::plain},  // U+202A is no line break
      {"\xC2", Style::plain},           // a cut sequence is not U+0085
  };
  for (const auto& c : cases) EXPECT_EQ(yaml_text_style(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace corvane::serial
