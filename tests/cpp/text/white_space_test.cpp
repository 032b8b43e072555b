#include "core/text/white_space.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace {

using corvane::text::is_blank;
using corvane::text::is_white_space;
using corvane::text::trim;

// trim (and is_blank) remove the whole Unicode White_Space set, which is wider than the parser's four
// white-space characters.
TEST(Trim, RemovesUnicodeWhiteSpaceAtBothEnds) {
  const struct {
    std::string_view input;
    std::string_view expected;
  } cases[] = {
      {"", ""},
      {"  /Common/vs1\n", "/Common/vs1"},
      {"\xC2\xA0x\x0B", "x"},                    // U+00A0 before, vertical tab after
      {"\xE3\x80\x80 a b \xE2\x80\xA9", "a b"},  // U+3000, U+2029; inner space kept
      {"\xC2\x85\xE1\x9A\x80x\xE2\x80\xAF", "x"},  // U+0085, U+1680, U+202F
      {"\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},        // U+200B is not White_Space
      {" \t\r\n\f\x0B", ""},
      {"\xC3\xA9", "\xC3\xA9"},                  // a multi-byte letter is not cut
      {"a", "a"},
      {"x\xC2\xA0", "x"},                       // one end plain, the other White_Space
      {"\xE2\x80\xA8x", "x"},
      {"x\x1F", "x\x1F"},                       // a control character that is not White_Space
      {"\xE2\x80\xA8 \xC2\xA0", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trim(c.input), c.expected) << c.input;
    EXPECT_EQ(is_blank(c.input), c.expected.empty()) << c.input;
  }
}

TEST(Trim, ReturnsAViewOfTheSameBytes) {
  const std::string_view text = "  abc  ";
  EXPECT_EQ(trim(text).data(), text.data() + 2);
}

TEST(WhiteSpace, HasExactlyTheTwentyFiveCharacters) {
  int count = 0;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) count += is_white_space(c) ? 1 : 0;
  EXPECT_EQ(count, 25);
  EXPECT_FALSE(is_white_space(0x180E));  // Mongolian vowel separator: no longer White_Space
}

}  // namespace
