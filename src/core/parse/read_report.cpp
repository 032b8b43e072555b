#include "core/parse/read_report.hpp"

#include <algorithm>
#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace corvane::parse {

namespace {

#if defined(__SSE2__)
__m128i load(const char* at) noexcept { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }

std::size_t sum_bytes(__m128i counts) noexcept {
  const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
  return static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) + static_cast<std::size_t>(_mm_extract_epi16(sums, 4));
}

// The line feeds in `blocks` blocks of sixty-four bytes of ASCII text, up to the first block that
// holds a carriage return; four vectors a block add at most four to a byte counter.
PositionCounter::FeedCount count_feeds_sse2(const char* at, std::size_t blocks) noexcept {
  const __m128i line_feed = _mm_set1_epi8('\n'), carriage_return = _mm_set1_epi8('\r');
  PositionCounter::FeedCount counted{0, 0};
  while (counted.blocks < blocks) {
    const std::size_t run = std::min<std::size_t>(blocks - counted.blocks, 63);
    __m128i feeds = _mm_setzero_si128();
    std::size_t i = 0;
    for (; i < run; ++i, at += 64) {
      const __m128i a = load(at), b = load(at + 16), c = load(at + 32), d = load(at + 48);
      const __m128i returns = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(a, carriage_return), _mm_cmpeq_epi8(b, carriage_return)),
                                           _mm_or_si128(_mm_cmpeq_epi8(c, carriage_return), _mm_cmpeq_epi8(d, carriage_return)));
      if (_mm_movemask_epi8(returns) != 0) break;
      const __m128i ab = _mm_add_epi8(_mm_cmpeq_epi8(a, line_feed), _mm_cmpeq_epi8(b, line_feed));
      const __m128i cd = _mm_add_epi8(_mm_cmpeq_epi8(c, line_feed), _mm_cmpeq_epi8(d, line_feed));
      feeds = _mm_sub_epi8(feeds, _mm_add_epi8(ab, cd));
    }
    counted.feeds += sum_bytes(feeds);
    counted.blocks += i;
    if (i < run) break;
  }
  return counted;
}

#if defined(__x86_64__)
// The same, thirty-two bytes a vector.
[[gnu::target("avx2")]] PositionCounter::FeedCount count_feeds_avx2(const char* at, std::size_t blocks) noexcept {
  const __m256i line_feed = _mm256_set1_epi8('\n'), carriage_return = _mm256_set1_epi8('\r');
  PositionCounter::FeedCount counted{0, 0};
  while (counted.blocks < blocks) {
    const std::size_t run = std::min<std::size_t>(blocks - counted.blocks, 127);
    __m256i feeds = _mm256_setzero_si256();
    std::size_t i = 0;
    for (; i < run; ++i, at += 64) {
      const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
      const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32));
      const __m256i returns = _mm256_or_si256(_mm256_cmpeq_epi8(a, carriage_return), _mm256_cmpeq_epi8(b, carriage_return));
      if (_mm256_movemask_epi8(returns) != 0) break;
      feeds = _mm256_sub_epi8(feeds, _mm256_add_epi8(_mm256_cmpeq_epi8(a, line_feed), _mm256_cmpeq_epi8(b, line_feed)));
    }
    const __m256i sums = _mm256_sad_epu8(feeds, _mm256_setzero_si256());
    counted.feeds += static_cast<std::size_t>(_mm256_extract_epi64(sums, 0) + _mm256_extract_epi64(sums, 1) +
                                              _mm256_extract_epi64(sums, 2) + _mm256_extract_epi64(sums, 3));
    counted.blocks += i;
    if (i < run) break;
  }
  return counted;
}
#endif

#endif

// None for the plain kernel: the general count then takes every byte.
PositionCounter::FeedCounter feed_counter_of(BlockKernel kernel) noexcept {
  switch (kernel) {
#if defined(__SSE2__)
    case BlockKernel::sse2: return count_feeds_sse2;
#endif
#if defined(__x86_64__)
    case BlockKernel::avx2: return count_feeds_avx2;
#endif
    default: return nullptr;
  }
}

}  // namespace

// Sixteen bytes at a time where the processor has SSE2: each byte's matches are summed in byte
// counters, added up before they could overflow. Most texts are ASCII with line feeds alone: until
// a carriage return is met, only line feeds are counted.
PositionCounter::PositionCounter(std::string_view text, bool ascii, BlockKernel kernel) noexcept
    : start_(text.data()),
      at_(text.data()),
      end_(text.data() + text.size()),
      ascii_(ascii),
      feed_counter_(feed_counter_of(kernel)) {}

PositionCounter::PositionCounter(std::string_view text, const char* place, TextPosition position) noexcept
    : start_(place - position.character),
      at_(place),
      end_(text.data() + text.size()),
      ascii_(false),
      line_(position.line) {}

TextPosition PositionCounter::advance_to(const char* place) noexcept {
#if defined(__SSE2__)
  // Whole vectors while the byte after the vector (a line feed after a carriage return) is in
  // the text.
  const std::ptrdiff_t span = std::min(place, end_ - 1) - at_;
  if (span >= 64 && ascii_ && !carriage_returns_ && feed_counter_ != nullptr) {
    // Where the blocks hold a carriage return after all, the rest is counted the general way.
    carriage_returns_ = !count_line_feeds(static_cast<std::size_t>(span) / 64);
  }
  const std::ptrdiff_t rest = std::min(place, end_ - 1) - at_;
  if (rest >= 16) count_vectors(static_cast<std::size_t>(rest) / 16);
#endif
  for (; at_ < place; ++at_) {
    const char c = *at_;
    line_ += c == '\n' || (c == '\r' && (at_ + 1 == end_ || at_[1] != '\n'));
    continuations_ += (static_cast<unsigned char>(c) & 0xC0) == 0x80;
  }
  return {line_, static_cast<std::size_t>(at_ - start_) - continuations_};
}

#if defined(__SSE2__)
// Counts the line feeds of `blocks` blocks of sixty-four bytes of ASCII text, while they hold no
// carriage return; false, with the block that holds one not counted, when one does.
bool PositionCounter::count_line_feeds(std::size_t blocks) noexcept {
  const FeedCount counted = feed_counter_(at_, blocks);
  line_ += counted.feeds;
  at_ += counted.blocks * 64;
  return counted.blocks == blocks;
}

// `vectors` vectors of sixteen bytes, the byte after them in the text.
void PositionCounter::count_vectors(std::size_t vectors) noexcept {
  const __m128i line_feed = _mm_set1_epi8('\n'), carriage_return = _mm_set1_epi8('\r');
  const __m128i top_two = _mm_set1_epi8(static_cast<char>(0xC0)), continuation = _mm_set1_epi8(static_cast<char>(0x80));
  while (vectors > 0) {
    const std::size_t run = std::min<std::size_t>(vectors, 255);
    __m128i breaks = _mm_setzero_si128(), continued = _mm_setzero_si128();
    for (std::size_t i = 0; i < run; ++i, at_ += 16) {
      const __m128i here = load(at_), next = load(at_ + 1);
      // A carriage return followed by a line feed is one break, counted at the line feed.
      const __m128i lone_cr = _mm_andnot_si128(_mm_cmpeq_epi8(next, line_feed), _mm_cmpeq_epi8(here, carriage_return));
      breaks = _mm_sub_epi8(breaks, _mm_or_si128(_mm_cmpeq_epi8(here, line_feed), lone_cr));
      continued = _mm_sub_epi8(continued, _mm_cmpeq_epi8(_mm_and_si128(here, top_two), continuation));
    }
    line_ += sum_bytes(breaks);
    continuations_ += sum_bytes(continued);
    vectors -= run;
  }
}
#endif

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
