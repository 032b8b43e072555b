/*
 * Checks every block-classifier kernel the CPU can run, using hand-written blocks, each kept
 * keyword at every position, and random bytes compared against the plain kernel. A classifier
 * reads a block of block_size bytes plus the byte after it. It returns four 64-bit masks, one bit
 * per byte: white space, line ends, opening braces, and stanza letters marking where a pair such
 * as "lt" or "au" begins. classify_last handles a shorter final text, where every position past
 * the text counts as white space. Placed puts each input at the very end of its own allocation, so
 * the sanitizers catch any over-read. describe and escaped render masks and bytes so that
 * mismatches can be read.
 */
#include "core/parse/block_classes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/parse/kept_keywords.hpp"
#include "test_support.hpp"

namespace corvane::parse {
namespace {

using testing::name_of;

// The four masks in one comparable string.
std::string describe(const BlockMasks& masks) {
  // Four labels plus four 16-digit hex numbers come to 110 characters and the terminator, so 128
  // bytes are enough.
  char text[128];
  std::snprintf(text, sizeof text, "white %016llx line_end %016llx opening_brace %016llx stanza_letter %016llx",
                static_cast<unsigned long long>(masks.white), static_cast<unsigned long long>(masks.line_end),
                static_cast<unsigned long long>(masks.opening_brace),
                static_cast<unsigned long long>(masks.stanza_letter));
  return text;
}

// Each position sets one bit, so {0, 15} gives 0x8001. Positions must stay below 64.
std::uint64_t bits_at(const std::vector<int>& positions) {
  std::uint64_t bits = 0;
  for (const int position : positions) bits |= std::uint64_t{1} << position;
  return bits;
}

// The bytes of `text` at the end of their own allocation, so that the sanitizers see any read past
// them; `misalign` bytes before them move them off the allocation's alignment.
class Placed {
 public:
  // The storage holds exactly misalign plus text bytes, with no terminator. A read one byte past
  // the text therefore leaves the allocation.
  Placed(std::string_view text, std::size_t misalign) : storage_(misalign + text.size()) {
    text.copy(storage_.data() + misalign, text.size());
    at_ = storage_.data() + misalign;
  }
  const char* at() const noexcept { return at_; }

 private:
  std::vector<char> storage_;
  const char* at_;
};

std::string escaped(std::string_view bytes) {
  std::string out = "\"";
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    // Printable ASCII other than quote and backslash is kept as it is. Any other byte becomes
    // \xNN, so a newline shows as \x0a.
    if (byte >= 0x20 && byte < 0x7f && c != '"' && c != '\\') {
      out += c;
    } else {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02x", byte);
      out += code;
    }
  }
  return out + "\"";
}

// runnable_kernels starts with plain, and the default classifier is the last kernel in the list.
TEST(BlockClasses, PlainIsAlwaysRunnableAndTheDefaultIsTheWidest) {
  const auto kernels = runnable_kernels();
  ASSERT_FALSE(kernels.empty());
  EXPECT_EQ(kernels.front(), BlockKernel::plain);
  for (const BlockKernel kernel : kernels) EXPECT_NE(classifier_of(kernel), nullptr) << name_of(kernel);
  EXPECT_EQ(default_classifier(), classifier_of(kernels.back()));
#if defined(__x86_64__)
  // So that no kernel is left out of the tests where all of them can run.
  if (__builtin_cpu_supports("avx2")) {
    // With AVX2 present on x86-64, the list must be exactly these three kernels.
    EXPECT_EQ(std::vector<BlockKernel>(kernels.begin(), kernels.end()),
              (std::vector<BlockKernel>{BlockKernel::plain, BlockKernel::sse2, BlockKernel::avx2}));
  }
#endif
}

struct HandCase {
  const char* what;
  std::string text;  // the block and the byte after it; "x" fills the rest
  std::vector<int> white, line_end, opening_brace, stanza_letter;
};

TEST(BlockClasses, EveryKernelClassifiesHandWrittenBlocks) {
  // In the first case, white space falls at the spaces (3, 8, 10, 19), "\r" (12), "\n" (13) and
  // the tab (14). Line ends are 12 and 13, the brace is at 11, and pairs start at "ltm" (0) and
  // "auth" (15).
  const HandCase cases[] = {
      {"a stanza line", "ltm pool p {\r\n\tauth x}", {3, 8, 10, 12, 13, 14, 19}, {12, 13}, {11}, {0, 15}},
      {"letters in other pairs or cases", "la lu at al tl ua LT AU lT aU",
       {2, 5, 8, 11, 14, 17, 20, 23, 26}, {}, {}, {}},
      {"bytes that differ from a class in the top bit or the lowest",
       "\x8a\x8d\xa0\x89\xfb\xec\xf4\xe1\xf5\v\f\b!z`m{l\xf4" "a\xf5", {}, {}, {16}, {}},
      {"a pair across each sixteen bytes",
       std::string(15, 'x') + "lt" + std::string(14, 'x') + "au" + std::string(14, 'x') + "lt",
       {}, {}, {}, {15, 31, 47}},
      {"a pair ended by the byte after the block", std::string(63, 'x') + "lt", {}, {}, {}, {63}},
      {"a first letter before another byte after the block", std::string(63, 'x') + "lx", {}, {}, {}, {}},
      {"classes in the last byte, none in the byte after", std::string(63, 'x') + "\n{", {63}, {63}, {}, {}},
      {"a brace last, a pair's second letter after", std::string(63, 'x') + "{t", {}, {}, {63}, {}},
  };
  for (const auto& c : cases) {
    std::string block = c.text;
    // Padding with 'x' fills the block and the byte after it. That byte is what completes a pair
    // begun in the block's last byte, as with "lt" at 63.
    block.resize(block_size + 1, 'x');
    const std::string expected = describe({bits_at(c.white), bits_at(c.line_end), bits_at(c.opening_brace),
                                           bits_at(c.stanza_letter)});
    for (const BlockKernel kernel : runnable_kernels()) {
      const Placed placed(block, 0);
      EXPECT_EQ(describe(classifier_of(kernel)(placed.at())), expected) << c.what << ", " << name_of(kernel);
    }
  }
}

TEST(BlockClasses, EveryKernelClassifiesHandWrittenLastBlocks) {
  // What follows the text reads as spaces, and a first letter counts whatever follows it.
  const std::uint64_t spaces_after_8 = ~bits_at({0, 1, 2, 3, 4, 5, 6, 7});
  const HandCase cases[] = {
      {"a first letter last", "x\r\n{ xxl", {1, 2, 4}, {1, 2}, {3}, {7}},
      {"first letters anywhere", "la tl au", {2, 5}, {}, {}, {0, 1, 4, 6}},
      {"second letters only", "tt uu xx", {2, 5}, {}, {}, {}},
  };
  for (const auto& c : cases) {
    // spaces_after_8 is only right for 8-byte texts.
    ASSERT_EQ(c.text.size(), 8u) << c.what;
    const std::string expected = describe({bits_at(c.white) | spaces_after_8, bits_at(c.line_end),
                                           bits_at(c.opening_brace), bits_at(c.stanza_letter)});
    for (const BlockKernel kernel : runnable_kernels()) {
      const Placed placed(c.text, 0);
      EXPECT_EQ(describe(classify_last(classifier_of(kernel), placed.at(), c.text.size())), expected)
          << c.what << ", " << name_of(kernel);
    }
  }
}

// Each kept keyword must be flagged at its first byte by every kernel, at any place a text can
// hold it.
TEST(BlockClasses, EveryKernelFlagsTheBeginningOfEveryKeptKeyword) {
  for (const KeptKeyword& keyword : kept_keywords) {
    for (const BlockKernel kernel : runnable_kernels()) {
      const BlockClassifier classify = classifier_of(kernel);
      // In a block, at every offset, with as much of the keyword as the block and the byte after
      // it hold.
      for (std::size_t offset = 0; offset < block_size; ++offset) {
        std::string block(block_size + 1, 'x');
        block.replace(offset, keyword.text.size(), keyword.text);
        // replace may grow the string when the keyword runs past the end. Cutting back to
        // block_size + 1 leaves only the part the classifier reads.
        block.resize(block_size + 1);
        const Placed placed(block, 0);
        // The keyword's first byte sits at offset, so that bit of stanza_letter must be set.
        EXPECT_TRUE(classify(placed.at()).stanza_letter >> offset & 1)
            << keyword.text << " at " << offset << ", " << name_of(kernel);
      }
      // At the end of a text, by any beginning of it.
      for (std::size_t size = 1; size <= block_size; ++size) {
        for (std::size_t length = 1; length <= std::min(size, keyword.text.size()); ++length) {
          // For size 5 and length 1, the text is "xxxx" followed by the keyword's first letter,
          // and bit 4 must be set even though nothing follows it.
          const std::string text = std::string(size - length, 'x') + std::string(keyword.text.substr(0, length));
          const Placed placed(text, 0);
          EXPECT_TRUE(classify_last(classify, placed.at(), size).stanza_letter >> (size - length) & 1)
              << escaped(text) << ", " << name_of(kernel);
        }
      }
    }
  }
}

// Random bytes that meet each class often: white space, braces, the first two bytes of each kept
// keyword, and now and then any byte at all.
class RandomBytes {
 public:
  // Whitespace and braces are followed by the first two bytes of each kept keyword, so pairs and
  // their parts come up often.
  explicit RandomBytes(unsigned seed) : random_(seed) {
    for (const KeptKeyword& keyword : kept_keywords) common_ += keyword.text.substr(0, 2);
  }

  std::string text(std::size_t size) {
    std::uniform_int_distribution<std::size_t> common(0, common_.size() - 1);
    std::string out(size, ' ');
    // With probability 0.2 a byte is any value from -128 to 127. Otherwise it is picked evenly
    // from common_.
    for (char& c : out) c = any_byte_(random_) ? static_cast<char>(any_(random_)) : common_[common(random_)];
    return out;
  }
  std::size_t size_between(std::size_t least, std::size_t most) {
    return std::uniform_int_distribution<std::size_t>(least, most)(random_);
  }

 private:
  std::string common_ = " \t\r\n{}";
  std::mt19937 random_;
  std::bernoulli_distribution any_byte_{0.2};
  std::uniform_int_distribution<int> any_{-128, 127};
};

TEST(BlockClasses, EveryKernelClassifiesRandomBlocksAsThePlainOne) {
  // A fixed seed makes each run see the same bytes.
  RandomBytes bytes(20261213);
  const BlockClassifier plain = classifier_of(BlockKernel::plain);
  for (int round = 0; round < 20000; ++round) {
    const std::string block = bytes.text(block_size + 1);
    // Offsets from 0 to 31 move the block's start off the allocation's alignment in every way up
    // to 32 bytes.
    const Placed placed(block, bytes.size_between(0, 31));
    const std::string expected = describe(plain(placed.at()));
    for (const BlockKernel kernel : runnable_kernels()) {
      // ASSERT stops at the first mismatch instead of reporting thousands.
      ASSERT_EQ(describe(classifier_of(kernel)(placed.at())), expected) << escaped(block) << ", " << name_of(kernel);
    }
  }
}

TEST(BlockClasses, EveryKernelClassifiesRandomLastBlocksAsThePlainOne) {
  RandomBytes bytes(1213);
  const BlockClassifier plain = classifier_of(BlockKernel::plain);
  for (int round = 0; round < 20000; ++round) {
    // Final texts run from 1 to block_size bytes, which covers both a one-byte text and a full
    // block.
    const std::string text = bytes.text(bytes.size_between(1, block_size));
    const Placed placed(text, bytes.size_between(0, 31));
    const std::string expected = describe(classify_last(plain, placed.at(), text.size()));
    for (const BlockKernel kernel : runnable_kernels()) {
      ASSERT_EQ(describe(classify_last(classifier_of(kernel), placed.at(), text.size())), expected)
          << escaped(text) << ", " << name_of(kernel);
    }
  }
}

}  // namespace
}  // namespace corvane::parse
