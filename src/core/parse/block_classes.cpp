#include "core/parse/block_classes.hpp"

#include <array>
#include <cstring>
#include <string_view>

#include "core/parse/byte_vectors.hpp"

namespace corvane::parse {

namespace {

// The first two bytes of "ltm ..." and "auth partition", the kept stanzas' keywords.
constexpr std::array<std::string_view, 2> stanza_letter_pairs{"lt", "au"};
constexpr std::array<std::string_view, 2> stanza_first_letters{"l", "a"};

// The masks of the sixty-four bytes at `at`, V::size bytes at a time. Always inlined, and free of
// lambdas, so that all of it is compiled for the instruction set of the kernel that calls it.
template <class V>
[[gnu::always_inline]] inline BlockMasks classify_with(const char* at) noexcept {
  BlockMasks masks{};
  for (std::size_t offset = 0; offset < block_size; offset += V::size) {
    const V bytes = V::load(at + offset);
    const V next = V::load(at + offset + 1);
    const V line_end = (bytes == V::splat('\n')) | (bytes == V::splat('\r'));
    const V white = line_end | (bytes == V::splat(' ')) | (bytes == V::splat('\t'));
    V letter = V::splat(0);
    for (const std::string_view pair : stanza_letter_pairs) {
      letter = letter | ((bytes == V::splat(pair[0])) & (next == V::splat(pair[1])));
    }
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
  static const Kernels runnable = [] {
    Kernels found{};
    for (const BlockKernel kernel : {BlockKernel::plain, BlockKernel::sse2, BlockKernel::avx2}) {
      if (classifier_of(kernel) != nullptr) found.kernels[found.count++] = kernel;
    }
    return found;
  }();
  return {runnable.kernels.data(), runnable.count};
}

BlockClassifier default_classifier() noexcept {
  static const BlockClassifier chosen = classifier_of(runnable_kernels().back());
  return chosen;
}

BlockMasks classify_last(BlockClassifier classify, const char* at, std::size_t size) noexcept {
  char padded[block_size + 1];
  std::memset(padded, ' ', sizeof padded);
  std::memcpy(padded, at, size);
  BlockMasks masks = classify(padded);
  for (std::size_t i = 0; i < size; ++i) {
    for (const std::string_view letter : stanza_first_letters) {
      if (padded[i] == letter[0]) masks.stanza_letter |= std::uint64_t{1} << i;
    }
  }
  return masks;
}

}  // namespace corvane::parse
