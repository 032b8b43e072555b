#pragma once
// The classes of the bytes in a block of sixty-four, as bit masks: what the line skipper reads its
// text by. Several kernels compute them, one for each instruction set the build knows; the widest
// the processor runs is the default, and each can be asked for by name, so that all of them are
// checked against the plain one wherever the tests run.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace corvane::parse {

inline constexpr std::size_t block_size = 64;

// Bit i describes byte i of a block.
struct BlockMasks {
  std::uint64_t white;          // space, tab, line feed, carriage return
  std::uint64_t line_end;       // line feed, carriage return
  std::uint64_t opening_brace;  // "{"
  // The first of two bytes that begin a kept keyword (kept_keywords.hpp): where one may begin.
  std::uint64_t stanza_letter;
};

// Reads the sixty-four bytes at `at` and the one after them (the stanza letters need it).
using BlockClassifier = BlockMasks (*)(const char* at) noexcept;

enum class BlockKernel { plain, sse2, avx2 };

// The kernels this processor runs, narrowest first; plain is always one of them.
std::span<const BlockKernel> runnable_kernels() noexcept;

// The classifier of `kernel`; nullptr when it is not one of runnable_kernels().
BlockClassifier classifier_of(BlockKernel kernel) noexcept;

// The widest of runnable_kernels().
BlockKernel widest_kernel() noexcept;

// The classifier of the widest of runnable_kernels(), chosen on first use.
BlockClassifier default_classifier() noexcept;

// The bytes among the `size` at `at` that are the first byte of a kept keyword, as bits.
std::uint64_t kept_first_letters_in(const char* at, std::size_t size) noexcept;

// The masks of the last `size` bytes of a text (one to sixty-four) by `classify`, as if spaces
// followed them: nothing after the text is read, and spaces begin no line. The first byte of every
// kept keyword counts as a stanza letter whatever follows: near the end a beginning of a keyword
// may be enough for a stanza to answer. Inline, as the skipper's block loop ran slower with a call
// here.
inline BlockMasks classify_last(BlockClassifier classify, const char* at, std::size_t size) noexcept {
  char padded[block_size + 1];
  std::memset(padded, ' ', sizeof padded);
  std::memcpy(padded, at, size);
  BlockMasks masks = classify(padded);
  masks.stanza_letter |= kept_first_letters_in(padded, size);
  return masks;
}

}  // namespace corvane::parse
