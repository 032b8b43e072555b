#include "core/parse/read_report.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include "core/parse/byte_vectors.hpp"

namespace corvane::parse {

namespace {

using Counts = PositionCounter::Counts;

// The counters below read blocks of sixty-four bytes V::size bytes at a time: each byte of a
// counter vector counts the matches at its place in the vectors, and the counters are added up
// before a byte could reach 256, after this many blocks. They are always inlined into the kernel
// that instantiates them, so that all of it is compiled for that kernel's instruction set.
template <class V>
inline constexpr std::size_t blocks_per_run = 255 / (block_size / V::size);

// The first `size` bytes of a block, as a mask a vector at offset `offset` loads: 0xff for each.
alignas(64) constexpr auto prefix_masks = [] {
  std::array<char, 2 * block_size> masks{};
  for (std::size_t i = 0; i < block_size; ++i) masks[i] = static_cast<char>(0xff);
  return masks;
}();
template <class V>
[[gnu::always_inline]] inline V prefix_mask(std::size_t size, std::size_t offset) noexcept {
  return V::load(prefix_masks.data() + block_size - size + offset);
}

// The line feeds and carriage returns of the block at `at`, of its first `taken` bytes when a mask
// is given (`Masked`), as byte counters of 0 or 1 and as a vector that is not zero when it holds
// a carriage return.
template <class V, bool Masked>
[[gnu::always_inline]] inline void block_line_feeds(const char* at, std::size_t taken, V& feeds, V& returns) noexcept {
  for (std::size_t offset = 0; offset < block_size; offset += V::size) {
    const V bytes = V::load(at + offset);
    V line_feed = bytes == V::splat('\n'), carriage_return = bytes == V::splat('\r');
    if constexpr (Masked) {
      const V in = prefix_mask<V>(taken, offset);
      line_feed = line_feed & in;
      carriage_return = carriage_return & in;
    }
    feeds = feeds + (line_feed & V::splat(1));
    returns = returns | carriage_return;
  }
}

// The line feeds of the `size` bytes of ASCII text at `at`, up to the first block that holds a
// carriage return (`bytes` in the result: those counted). A last part of a block is counted
// through a mask; the whole of its block, and the byte after it, must be in the text.
template <class V>
[[gnu::always_inline]] inline Counts count_line_feeds(const char* at, std::size_t size) noexcept {
  Counts counted{};
  const std::size_t whole = size / block_size * block_size;
  while (counted.bytes < whole) {
    const std::size_t run = std::min((whole - counted.bytes) / block_size, blocks_per_run<V>);
    V feeds = V::splat(0);
    std::size_t i = 0;
    for (; i < run; ++i, at += block_size) {
      V block_feeds = V::splat(0), returns = V::splat(0);
      block_line_feeds<V, false>(at, block_size, block_feeds, returns);
      if (returns.bits() != 0) break;
      feeds = feeds + block_feeds;
    }
    counted.lines += feeds.byte_sum();
    counted.bytes += i * block_size;
    if (i < run) return counted;
  }
  if (const std::size_t taken = size - whole; taken > 0) {
    V feeds = V::splat(0), returns = V::splat(0);
    block_line_feeds<V, true>(at, taken, feeds, returns);
    if (returns.bits() != 0) return counted;
    counted.lines += feeds.byte_sum();
    counted.bytes += taken;
  }
  return counted;
}

// The line ends and UTF-8 continuation bytes of the `size` bytes at `at`: line feeds and carriage
// returns, less the carriage returns a line feed follows. As for count_line_feeds, the whole of
// the last block, and the byte after it, must be in the text.
template <class V>
[[gnu::always_inline]] inline Counts count_every_byte(const char* at, std::size_t size) noexcept {
  Counts counted{};
  while (counted.bytes < size) {
    V ends = V::splat(0), pairs = V::splat(0), continued = V::splat(0);
    for (std::size_t i = 0; i < blocks_per_run<V> && counted.bytes < size; ++i) {
      const std::size_t taken = std::min(size - counted.bytes, block_size);
      for (std::size_t offset = 0; offset < block_size; offset += V::size) {
        const V bytes = V::load(at + offset), next = V::load(at + offset + 1);
        const V in = (taken == block_size ? V::splat(static_cast<char>(0xff)) : prefix_mask<V>(taken, offset)) &
                     V::splat(1);
        const V carriage_return = bytes == V::splat('\r');
        ends = ends + ((carriage_return | (bytes == V::splat('\n'))) & in);
        pairs = pairs + (carriage_return & (next == V::splat('\n')) & in);
        continued = continued + (((bytes & V::splat(static_cast<char>(0xC0))) == V::splat(static_cast<char>(0x80))) & in);
      }
      counted.bytes += taken;
      at += taken;
    }
    counted.lines += ends.byte_sum() - pairs.byte_sum();
    counted.continuations += continued.byte_sum();
  }
  return counted;
}

template <class V>
Counts feeds_with(const char* at, std::size_t size) noexcept {
  return count_line_feeds<V>(at, size);
}
template <class V>
Counts every_byte_with(const char* at, std::size_t size) noexcept {
  return count_every_byte<V>(at, size);
}

#if defined(__x86_64__)
[[gnu::target("avx2")]] Counts feeds_avx2(const char* at, std::size_t size) noexcept {
  return count_line_feeds<Avx2Bytes>(at, size);
}
[[gnu::target("avx2")]] Counts every_byte_avx2(const char* at, std::size_t size) noexcept {
  return count_every_byte<Avx2Bytes>(at, size);
}
#endif

PositionCounter::Kernels kernels_of(BlockKernel kernel) noexcept {
  switch (kernel) {
#if defined(__SSE2__)
    case BlockKernel::sse2: return {feeds_with<Sse2Bytes>, every_byte_with<Sse2Bytes>};
#endif
#if defined(__x86_64__)
    case BlockKernel::avx2: return {feeds_avx2, every_byte_avx2};
#endif
    default: return {feeds_with<PlainBytes>, every_byte_with<PlainBytes>};
  }
}

}  // namespace

PositionCounter::PositionCounter(std::string_view text, bool ascii, BlockKernel kernel) noexcept
    : start_(text.data()),
      at_(text.data()),
      end_(text.data() + text.size()),
      ascii_(ascii),
      kernels_(kernels_of(kernel)) {}

PositionCounter::PositionCounter(std::string_view text, const char* place, TextPosition position) noexcept
    : start_(place - position.character),
      at_(place),
      end_(text.data() + text.size()),
      ascii_(false),
      kernels_(kernels_of(widest_kernel())),
      line_(position.line) {}

TextPosition PositionCounter::advance_to(const char* place) noexcept {
  // The kernels read whole blocks and the byte after them: they take the bytes up to `place` when
  // its block and that byte are in the text, the whole blocks before it otherwise.
  const auto countable = [&]() -> std::size_t {
    if (place <= at_) return 0;
    const std::size_t wanted = static_cast<std::size_t>(place - at_);
    const std::size_t readable = static_cast<std::size_t>(end_ - at_);
    if ((wanted + block_size - 1) / block_size * block_size < readable) return wanted;
    return (readable - 1) / block_size * block_size;
  };
  // Most texts are ASCII with line feeds alone: until a carriage return is met, only line feeds
  // are counted.
  if (ascii_ && !carriage_returns_) {
    if (const std::size_t size = countable(); size > 0) {
      const Counts counted = kernels_.line_feeds(at_, size);
      line_ += counted.lines;
      at_ += counted.bytes;
      carriage_returns_ = counted.bytes < size;
    }
  }
  if (const std::size_t size = countable(); size > 0) {
    const Counts counted = kernels_.every_byte(at_, size);
    line_ += counted.lines;
    continuations_ += counted.continuations;
    at_ += counted.bytes;
  }
  for (; at_ < place; ++at_) {
    const char c = *at_;
    line_ += c == '\n' || (c == '\r' && (at_ + 1 == end_ || at_[1] != '\n'));
    continuations_ += (static_cast<unsigned char>(c) & 0xC0) == 0x80;
  }
  return {line_, static_cast<std::size_t>(at_ - start_) - continuations_};
}

void ReadReport::number_refused_lines() noexcept {
  // Each refused line lies within its stanza, after its header: counted from there.
  std::size_t r = 0;
  while (r < refused.size()) {
    const std::size_t s = refused[r].stanza;
    PositionCounter counter(text_, stanzas[s].at, stanzas[s].header);
    for (; r < refused.size() && refused[r].stanza == s; ++r) refused[r].line = counter.advance_to(refused[r].at).line;
  }
}

}  // namespace corvane::parse
