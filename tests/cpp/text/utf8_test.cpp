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
