#include "core/text/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using corvane::text::is_ascii;

// A byte of 0x80 or above at every position of texts around the eight-byte word, and none.
TEST(IsAscii, FindsAHighByteAtEveryPosition) {
  for (std::size_t size = 0; size <= 20; ++size) {
    const std::string plain(size, 'a');
    EXPECT_TRUE(is_ascii(plain)) << size;
    for (std::size_t at = 0; at < size; ++at) {
      for (const char high : {'\x80', '\xC3', '\xFF'}) {
        std::string text = plain;
        text[at] = high;
        EXPECT_FALSE(is_ascii(text)) << size << " " << at;
      }
    }
  }
  EXPECT_TRUE(is_ascii(std::string("\0\x7F", 2)));
}

}  // namespace

namespace {

using corvane::text::is_utf8;

TEST(IsUtf8, TakesWellFormedTextOnly) {
  const std::string valid[] = {"", "plain ascii text, long enough for words", "caf\xC3\xA9", "\xE2\x82\xAC",
                               "\xF0\x9F\x98\x80", "\xF4\x8F\xBF\xBF", std::string("a\0b", 3),
                               "eight ok\xC3\xA9 then more ascii"};
  for (const std::string& text : valid) EXPECT_TRUE(is_utf8(text)) << text;
  const std::string invalid[] = {
      "\x80",              // continuation without a lead
      "caf\xC3",           // cut short at the end
      "\xC3(",             // lead without its continuation
      "\xC0\xAF",          // overlong
      "\xED\xA0\x80",      // surrogate
      "\xF4\x90\x80\x80",  // past U+10FFFF
      "\xFF",
      "sixteen ascii by\xE2\x82",  // cut short after whole words
  };
  for (const std::string& text : invalid) EXPECT_FALSE(is_utf8(text)) << text;
}

// A bad byte at every position around the eight-byte word is found.
TEST(IsUtf8, FindsABadByteAtEveryPosition) {
  for (std::size_t size = 1; size <= 20; ++size) {
    for (std::size_t at = 0; at < size; ++at) {
      std::string text(size, 'a');
      text[at] = '\xFF';
      EXPECT_FALSE(is_utf8(text)) << size << " " << at;
    }
  }
}

}  // namespace
