#pragma once
// Vectors of bytes, one type per instruction set, each with the same few operations, so that a
// classification of bytes is written once as a template over them:
//
//   V::size              the bytes in a vector
//   V::load(at)          the `size` bytes at `at`, at any alignment
//   V::splat(c)          every byte `c`
//   a == b               each byte 0xff where a and b are equal, else 0
//   a | b, a & b         bitwise
//   v.bits()             bit i is the top bit of byte i
//
// The AVX2 operations are compiled for AVX2 only (a function that uses them must be too, and only
// runs where the processor has it); a template over these types has every operation inlined into
// the function that instantiates it, which gives that function's instruction set to the whole.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace corvane::parse {

// Any processor: sixteen bytes, each operation a loop over them.
struct PlainBytes {
  static constexpr std::size_t size = 16;
  std::array<std::uint8_t, size> bytes;

  static PlainBytes load(const char* at) noexcept {
    PlainBytes v;
    std::memcpy(v.bytes.data(), at, size);
    return v;
  }
  static PlainBytes splat(char c) noexcept {
    PlainBytes v;
    v.bytes.fill(static_cast<std::uint8_t>(c));
    return v;
  }
  friend PlainBytes operator==(const PlainBytes& a, const PlainBytes& b) noexcept {
    PlainBytes v;
    for (std::size_t i = 0; i < size; ++i) v.bytes[i] = a.bytes[i] == b.bytes[i] ? 0xff : 0;
    return v;
  }
  friend PlainBytes operator|(const PlainBytes& a, const PlainBytes& b) noexcept {
    PlainBytes v;
    for (std::size_t i = 0; i < size; ++i) v.bytes[i] = a.bytes[i] | b.bytes[i];
    return v;
  }
  friend PlainBytes operator&(const PlainBytes& a, const PlainBytes& b) noexcept {
    PlainBytes v;
    for (std::size_t i = 0; i < size; ++i) v.bytes[i] = a.bytes[i] & b.bytes[i];
    return v;
  }
  std::uint64_t bits() const noexcept {
    std::uint64_t found = 0;
    for (std::size_t i = 0; i < size; ++i) found |= std::uint64_t{bytes[i]} >> 7 << i;
    return found;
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
  [[gnu::target("avx2")]] std::uint64_t bits() const noexcept {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(bytes));
  }
};
#endif

}  // namespace corvane::parse
