/*
 * Checks how parse errors become text: the name of each error kind, the debug form of an error,
 * which quotes and escapes its input, and the display and debug forms of each failure variant.
 * Each test walks a table of cases and compares the produced string with the expected one,
 * printing the input when they differ.
 */
#include "core/parse/error_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace corvane::parse {
namespace {

using K = ParseErrorKind;

// kind_name gives the bare enumerator spelling, the same word the debug forms print after code:.
TEST(ErrorText, KindNames) {
  const std::pair<K, std::string_view> names[] = {
      {K::Tag, "Tag"},         {K::IsNot, "IsNot"},         {K::IsA, "IsA"},
      {K::SeparatedList, "SeparatedList"}, {K::Many0, "Many0"}, {K::Many1, "Many1"},
      {K::Digit, "Digit"},     {K::MultiSpace, "MultiSpace"}, {K::Char, "Char"},
  };
  for (const auto& [kind, name] : names) EXPECT_EQ(kind_name(kind), name);
}

TEST(ErrorText, DebugFormQuotesTheInput) {
  const struct {
    std::string_view input;
    std::string expected;
  } cases[] = {
      {"hello", R"(Error { input: "hello", code: Tag })"},
      {"", R"(Error { input: "", code: Tag })"},
      {"}\n\tx", R"(Error { input: "}\n\tx", code: Tag })"},
      {"a \"b\" \\ 'c'\r", R"(Error { input: "a \"b\" \\ 'c'\r", code: Tag })"},
      {"caf\xC3\xA9", "Error { input: \"caf\xC3\xA9\", code: Tag }"},
      {"e\xCC\x81", R"(Error { input: "e\u{301}", code: Tag })"},
      {"\x01", R"(Error { input: "\u{1}", code: Tag })"},
  };
  for (const auto& c : cases) EXPECT_EQ(debug_text(ParseError{c.input, K::Tag}), c.expected) << c.input;
}

// Error and Failure wrap the same inner debug form behind different prefixes; Incomplete reports a
// byte count, or Unknown when none is given.
TEST(ErrorText, DisplayAndDebugFormsOfEveryVariant) {
  const std::string_view input = "{\n";
  const struct {
    ParseFailure failure;
    std::string display;
    std::string debug;
  } cases[] = {
      {error_at(input, K::MultiSpace), R"(Parsing Error: Error { input: "{\n", code: MultiSpace })",
       R"(Error(Error { input: "{\n", code: MultiSpace }))"},
      {failure_at(input, K::Char), R"(Parsing Failure: Error { input: "{\n", code: Char })",
       R"(Failure(Error { input: "{\n", code: Char }))"},
      {incomplete(4), "Parsing requires 4 bytes/chars", "Incomplete(Size(4))"},
      {incomplete(std::nullopt), "Parsing requires more data", "Incomplete(Unknown)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(display_text(c.failure), c.display);
    EXPECT_EQ(debug_text(c.failure), c.debug);
  }
}

}  // namespace
}  // namespace corvane::parse
