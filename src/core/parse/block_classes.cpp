/*
 * Computes the per-byte class masks of 64-byte blocks from one template, `classify_with`, built
 * once for each byte-vector type the build has: plain words, SSE2 and AVX2. The tables of keyword
 * beginnings it compares against are derived at compile time from `kept_keywords`. `classifier_of`
 * and `runnable_kernels` pick the kernels this processor can run, and `default_classifier` keeps
 * the widest of them.
 */
#include "core/parse/block_classes.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "core/parse/byte_vectors.hpp"
#include "core/parse/kept_keywords.hpp"

namespace corvane::parse {

namespace {

// The stanza-letter mask matches the first two bytes of each keyword, so a keyword of one byte
// would have no second byte to compare.
static_assert(std::ranges::all_of(kept_keywords, [](const KeptKeyword& keyword) { return keyword.text.size() >= 2; }),
              "a stanza letter is told by the byte after it");

// Whether no kept keyword before the one at `index` begins with its first `length` bytes.
template <std::size_t length>
constexpr bool begins_anew(std::size_t index) noexcept {
  const std::string_view beginning = kept_keywords[index].text.substr(0, length);
  return std::none_of(kept_keywords.begin(), kept_keywords.begin() + index,
                      [beginning](const KeptKeyword& keyword) { return keyword.text.starts_with(beginning); });
}

// The distinct beginnings of `length` bytes of the kept keywords: each is looked for once however
// many keywords share it.
template <std::size_t length>
constexpr auto kept_beginnings() noexcept {
  // Counted in a constexpr lambda so the count can size the array below. For example, with
  // keywords "abc" and "abd", the two-byte beginning "ab" is counted once.
  constexpr std::size_t count = [] {
    std::size_t found = 0;
    for (std::size_t index = 0; index < kept_keywords.size(); ++index) found += begins_anew<length>(index) ? 1 : 0;
    return found;
  }();
  std::array<std::string_view, count> beginnings;
  std::size_t next = 0;
  for (std::size_t index = 0; index < kept_keywords.size(); ++index) {
    if (begins_anew<length>(index)) beginnings[next++] = kept_keywords[index].text.substr(0, length);
  }
  return beginnings;
}

constexpr auto stanza_letter_pairs = kept_beginnings<2>();
constexpr auto stanza_first_letters = kept_beginnings<1>();

// The masks of the sixty-four bytes at `at`, V::size bytes at a time. Always inlined, and free of
// lambdas, so that all of it is compiled for the instruction set of the kernel that calls it.
template <class V>
[[gnu::always_inline]] inline BlockMasks classify_with(const char* at) noexcept {
  BlockMasks masks{};
  for (std::size_t offset = 0; offset < block_size; offset += V::size) {
    const V bytes = V::load(at + offset);
    // Reading from offset + 1 makes the last load of a block take byte 64, the byte after it, so
    // callers must have that byte readable.
    const V next = V::load(at + offset + 1);
    const V line_end = (bytes == V::splat('\n')) | (bytes == V::splat('\r'));
    const V white = line_end | (bytes == V::splat(' ')) | (bytes == V::splat('\t'));
    V letter = V::splat(0);
    for (const std::string_view pair : stanza_letter_pairs) {
      letter = letter | ((bytes == V::splat(pair[0])) & (next == V::splat(pair[1])));
    }
    // Each vector's V::size bits go in at its offset; with SSE2, the vector at offset 16 fills
    // bits 16 to 31.
    masks.white |= white.bits() << offset;
    masks.line_end |= line_end.bits() << offset;
    masks.opening_brace |= (bytes == V::splat('{')).bits() << offset;
    masks.stanza_letter |= letter.bits() << offset;
  }
  return masks;
}

BlockMasks classify_plain(const char* at) noexcept { return classify_with<PlainBytes>(at); }

#if defined(__SSE2__)
BlockMasks classify_sse2(const char* at) noexcept { return classify_with<Sse2Bytes>(at); }
#endif

#if defined(__x86_64__)
// Compiled for AVX2 whatever the build's own target is; `classifier_of` hands it out only after
// the processor check.
[[gnu::target("avx2")]] BlockMasks classify_avx2(const char* at) noexcept { return classify_with<Avx2Bytes>(at); }
#endif

}  // namespace

BlockClassifier classifier_of(BlockKernel kernel) noexcept {
  switch (kernel) {
    case BlockKernel::plain:
      return classify_plain;
    case BlockKernel::sse2:
#if defined(__SSE2__)
      return classify_sse2;
#else
      return nullptr;
#endif
    case BlockKernel::avx2:
#if defined(__x86_64__)
      return __builtin_cpu_supports("avx2") ? classify_avx2 : nullptr;
#else
      return nullptr;
#endif
  }
  return nullptr;
}

std::span<const BlockKernel> runnable_kernels() noexcept {
  struct Kernels {
    std::array<BlockKernel, 3> kernels;
    std::size_t count;
  };
  // Built on first call in the order plain, sse2, avx2, so the span lists the narrowest kernel
  // first and `back()` is the widest.
  static const Kernels runnable = [] {
    Kernels found{};
    for (const BlockKernel kernel : {BlockKernel::plain, BlockKernel::sse2, BlockKernel::avx2}) {
      if (classifier_of(kernel) != nullptr) found.kernels[found.count++] = kernel;
    }
    return found;
  }();
  return {runnable.kernels.data(), runnable.count};
}

// Never empty, since `classifier_of` always returns a classifier for plain.
BlockKernel widest_kernel() noexcept { return runnable_kernels().back(); }

BlockClassifier default_classifier() noexcept {
  static const BlockClassifier chosen = classifier_of(widest_kernel());
  return chosen;
}

// `size` must be at most 64, since byte i sets bit i of the result.
std::uint64_t kept_first_letters_in(const char* at, std::size_t size) noexcept {
  std::uint64_t found = 0;
  for (std::size_t i = 0; i < size; ++i) {
    for (const std::string_view letter : stanza_first_letters) {
      if (at[i] == letter[0]) found |= std::uint64_t{1} << i;
    }
  }
  return found;
}

}  // namespace corvane::parse
