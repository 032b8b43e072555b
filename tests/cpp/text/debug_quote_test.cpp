#include "core/text/debug_quote.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace {

TEST(DebugQuote, EscapesAsParseErrorsShowTheirInput) {
  const struct {
    std::string_view input;
    std::string_view expected;
  } cases[] = {
      {"hello", R"("hello")"},
      {"", R"("")"},
      {"a\tb\r\nc", R"("a\tb\r\nc")"},
      {"say \"hi\" \\ 'ok'", R"("say \"hi\" \\ 'ok'")"},
      {std::string_view("\0x", 2), R"("\0x")"},
      {"\x01\x1F\x7F", R"("\u{1}\u{1f}\u{7f}")"},
      {"\xC3\xA9t\xC3\xA9", "\"\xC3\xA9t\xC3\xA9\""},      // letters stand as they are
      {"e\xCC\x81", R"("e\u{301}")"},                       // combining acute accent
      {"\xE0\xA6\xBE", R"("\u{9be}")"},                     // spacing mark that extends a grapheme
      {"\xE2\x80\x8C\xE2\x80\x8D", R"("\u{200c}\u{200d}")"},  // ZWNJ extends; ZWJ is a format char
      {"\xF0\x9F\x8F\xBB", "\"\xF0\x9F\x8F\xBB\""},          // emoji modifier: printable, not extending
      {"\xC2\xA0\xE3\x80\x80 ", R"("\u{a0}\u{3000} ")"},     // only U+0020 of the spaces is printable
      {"\xE2\x80\xA8\xEF\xBF\xBF", R"("\u{2028}\u{ffff}")"},  // line separator, unassigned
  };
  for (const auto& c : cases) EXPECT_EQ(corvane::text::debug_quoted(c.input), c.expected) << c.input;
}

TEST(DebugQuote, InvalidBytesBecomeReplacementEscapes) {
  EXPECT_EQ(corvane::text::debug_quoted("a\xFF" "b"), R"("a\u{fffd}b")");
}

}  // namespace
