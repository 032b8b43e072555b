#pragma once
// Vectors of bytes, one type per instruction set, each with the same few operations, so that a
// classification of bytes is written once as a template over them:
//
//   V::size              the bytes in a vector
//   V::load(at)          the `size` bytes at `at`, at any alignment
//   V::splat(c)          every byte `c`
//   a == b               each byte 0xff where a and b are equal, else 0
//   a | b, a & b         bitwise
//   a + b                bytewise sums, no byte carrying into the next
//   v.bits()             bit i is the top bit of byte i
//   v.byte_sum()         the sum of all the bytes
//
// The AVX2 operations are compiled for AVX2 only (a function that uses them must be too, and only
// runs where the processor has it); a template over these types has every operation inlined into
// the function that instantiates it, which gives that function's instruction set to the whole.
#include <cstddef>
#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace corvane::parse {

// Any processor: eight bytes in a word, byte i of the text in bits 8i to 8i + 7, each operation a
// few word operations on all of them at once.
struct PlainBytes {
  static constexpr std::size_t size = 8;
  static constexpr std::uint64_t ones = 0x0101010101010101;  // 1 in every byte
  static constexpr std::uint64_t tops = ones * 0x80;          // the top bit of every byte
  std::uint64_t bytes;

  static PlainBytes load(const char* at) noexcept {
    std::uint64_t word = 0;  // compilers make this one load where the byte order allows it
    for (std::size_t i = 0; i < size; ++i) word |= std::uint64_t{static_cast<std::uint8_t>(at[i])} << 8 * i;
    return {word};
  }
  static PlainBytes splat(char c) noexcept { return {ones * static_cast<std::uint8_t>(c)}; }
  friend PlainBytes operator==(PlainBytes a, PlainBytes b) noexcept {
    // The top bit of each byte of `low` is set where the byte of `differ` has a bit below it set;
    // a byte is zero where neither that nor its own top bit is. No carry crosses a byte.
    const std::uint64_t differ = a.bytes ^ b.bytes;
    const std::uint64_t low = (differ & ~tops) + ~tops;
    const std::uint64_t equal_tops = ~(low | differ) & tops;
    return {(equal_tops >> 7) * 0xff};
  }
  friend PlainBytes operator|(PlainBytes a, PlainBytes b) noexcept { return {a.bytes | b.bytes}; }
  friend PlainBytes operator&(PlainBytes a, PlainBytes b) noexcept { return {a.bytes & b.bytes}; }
  // A whole-word sum: only sums that stay under 256 in every byte are asked for.
  friend PlainBytes operator+(PlainBytes a, PlainBytes b) noexcept { return {a.bytes + b.bytes}; }
  std::uint64_t byte_sum() const noexcept {
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < size; ++i) sum += bytes >> 8 * i & 0xff;
    return sum;
  }
  std::uint64_t bits() const noexcept {
    // The top bits, moved to the lowest bit of their bytes, gathered into the top byte by a product
    // in which no two of them meet.
    return ((bytes >> 7 & ones) * 0x0102040810204080) >> 56;
  }
};

#if defined(__SSE2__)
struct Sse2Bytes {
  static constexpr std::size_t size = 16;
  __m128i bytes;

  static Sse2Bytes load(const char* at) noexcept {
    return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(at))};
  }
  static Sse2Bytes splat(char c) noexcept { return {_mm_set1_epi8(c)}; }
  friend Sse2Bytes operator==(Sse2Bytes a, Sse2Bytes b) noexcept { return {_mm_cmpeq_epi8(a.bytes, b.bytes)}; }
  friend Sse2Bytes operator|(Sse2Bytes a, Sse2Bytes b) noexcept { return {_mm_or_si128(a.bytes, b.bytes)}; }
  friend Sse2Bytes operator&(Sse2Bytes a, Sse2Bytes b) noexcept { return {_mm_and_si128(a.bytes, b.bytes)}; }
  friend Sse2Bytes operator+(Sse2Bytes a, Sse2Bytes b) noexcept { return {_mm_add_epi8(a.bytes, b.bytes)}; }
  std::uint64_t byte_sum() const noexcept {
    const __m128i sums = _mm_sad_epu8(bytes, _mm_setzero_si128());
    return static_cast<std::uint64_t>(_mm_cvtsi128_si32(sums)) + static_cast<std::uint64_t>(_mm_extract_epi16(sums, 4));
  }
  std::uint64_t bits() const noexcept {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(bytes));
  }
};
#endif

#if defined(__x86_64__)
struct Avx2Bytes {
  static constexpr std::size_t size = 32;
  __m256i bytes;

  [[gnu::target("avx2")]] static Avx2Bytes load(const char* at) noexcept {
    return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at))};
  }
  [[gnu::target("avx2")]] static Avx2Bytes splat(char c) noexcept { return {_mm256_set1_epi8(c)}; }
  [[gnu::target("avx2")]] friend Avx2Bytes operator==(Avx2Bytes a, Avx2Bytes b) noexcept {
    return {_mm256_cmpeq_epi8(a.bytes, b.bytes)};
  }
  [[gnu::target("avx2")]] friend Avx2Bytes operator|(Avx2Bytes a, Avx2Bytes b) noexcept {
    return {_mm256_or_si256(a.bytes, b.bytes)};
  }
  [[gnu::target("avx2")]] friend Avx2Bytes operator&(Avx2Bytes a, Avx2Bytes b) noexcept {
    return {_mm256_and_si256(a.bytes, b.bytes)};
  }
  [[gnu::target("avx2")]] friend Avx2Bytes operator+(Avx2Bytes a, Avx2Bytes b) noexcept {
    return {_mm256_add_epi8(a.bytes, b.bytes)};
  }
  [[gnu::target("avx2")]] std::uint64_t byte_sum() const noexcept {
    const __m256i sums = _mm256_sad_epu8(bytes, _mm256_setzero_si256());
    return static_cast<std::uint64_t>(_mm256_extract_epi64(sums, 0) + _mm256_extract_epi64(sums, 1) +
                                      _mm256_extract_epi64(sums, 2) + _mm256_extract_epi64(sums, 3));
  }
  [[gnu::target("avx2")]] std::uint64_t bits() const noexcept {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(bytes));
  }
};
#endif

}  // namespace corvane::parse
