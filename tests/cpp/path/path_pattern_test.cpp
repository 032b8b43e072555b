#include "core/path/path_pattern.hpp"

#include <gtest/gtest.h>
#include <time.h>
#include <utf8proc.h>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "core/text/utf8.hpp"
#include "core/text/white_space.hpp"

namespace {

using corvane::path::match_path;
using corvane::path::match_path_with_engine;
using corvane::path::PathGroups;
using std::nullopt;
using Group = std::optional<std::string_view>;

std::string utf8(char32_t code_point) {
  std::string out;
  corvane::text::append_utf8(out, code_point);
  return out;
}

struct Expected {
  Group partition;
  std::string_view name;
  Group rd;
  Group port;
  Group svc;
};

// The pattern's readings, including every case where more than one reading fits and the
// preference order decides.
TEST(PathPattern, ReadsTheGroups) {
  const struct {
    std::string_view text;
    std::optional<Expected> expected;  // nullopt: no match
  } cases[] = {
      {"/Common/vs1", Expected{"Common", "vs1", nullopt, nullopt, nullopt}},
      {"vs1", Expected{nullopt, "vs1", nullopt, nullopt, nullopt}},
      {"Common/vs1", Expected{"Common", "vs1", nullopt, nullopt, nullopt}},
      {"/Common/10.1.1.1%2:443", Expected{"Common", "10.1.1.1", "2", "443", nullopt}},
      {"/Common/10.1.1.1:https", Expected{"Common", "10.1.1.1", nullopt, nullopt, "https"}},
      {"/P/n:any", Expected{"P", "n", nullopt, nullopt, "any"}},
      {"10.1.1.1:80", Expected{nullopt, "10.1.1.1", nullopt, "80", nullopt}},
      {"/Common/10.1.1.1%2", Expected{"Common", "10.1.1.1", "2", nullopt, nullopt}},
      {"", nullopt},
      {"/Common/app.app/vs1", Expected{"Common", "app.app", nullopt, nullopt, "/vs1"}},
      {"a/b/c", Expected{"a", "b", nullopt, nullopt, "/c"}},
      {"/Common/", Expected{nullopt, "Common", nullopt, nullopt, "/"}},
      {"Common/Common/vs1", Expected{"Common", "Common", nullopt, nullopt, "/vs1"}},
      {"Common//vs1", Expected{"Common", "vs1", nullopt, nullopt, nullopt}},
      {"//Common/vs1", nullopt},
      {"/Common/a%b", Expected{"Common", "a", nullopt, nullopt, "%b"}},
      {"/Common/vs1:", Expected{"Common", "vs1", nullopt, nullopt, ":"}},
      {"/Common/vs1%2:", Expected{"Common", "vs1", "2", nullopt, nullopt}},
      {"/Common/vs1:443x", Expected{"Common", "vs1", nullopt, nullopt, "443x"}},
      {"/Common/2001:db8::1.80", Expected{"Common", "2001", nullopt, nullopt, "db8::1.80"}},
      {"a b", nullopt},
      // White space anywhere, a final line break included, is never matched.
      {"/Common/vs1\n", nullopt},
      {"\n/Common/vs1", nullopt},
      {"/Common/vs1:a b", nullopt},
      {"vs1\xC2\xA0", nullopt},  // U+00A0
      {"//x", nullopt},
      {"/", nullopt},
      {"%1", nullopt},
      {":80", nullopt},
      {"x/", Expected{nullopt, "x", nullopt, nullopt, "/"}},
      {"a\\b", Expected{nullopt, "a", nullopt, nullopt, "\\b"}},
      {"/Common/vs1%2%3", Expected{"Common", "vs1", "2", nullopt, "%3"}},
      {"/Common/vs1%2:443:x", Expected{"Common", "vs1", "2", nullopt, "443:x"}},
      {"/Common/vs1%2::443", Expected{"Common", "vs1", "2", "443", nullopt}},
      {"/Common/vs1%2:::443", Expected{"Common", "vs1", "2", nullopt, ":443"}},
      {"/Common/vs1%65536:70000", Expected{"Common", "vs1", "65536", "70000", nullopt}},
      {"/Common/vs1%x:80", Expected{"Common", "vs1", nullopt, nullopt, "%x:80"}},
      {"/Common/vs1::80", Expected{"Common", "vs1", nullopt, nullopt, ":80"}},
      // Digits are path characters, so a name made of digits keeps them.
      {"/Common/443", Expected{"Common", "443", nullopt, nullopt, nullopt}},
      // Any Unicode decimal digit is a digit (U+0663 ARABIC-INDIC DIGIT THREE); other numeric
      // characters are not (U+00B2 SUPERSCRIPT TWO, U+2161 ROMAN NUMERAL TWO).
      {"vs1:\xD9\xA3", Expected{nullopt, "vs1", nullopt, "\xD9\xA3", nullopt}},
      {"vs1%\xD9\xA3", Expected{nullopt, "vs1", "\xD9\xA3", nullopt, nullopt}},
      {"vs1:\xC2\xB2", Expected{nullopt, "vs1", nullopt, nullopt, "\xC2\xB2"}},
      {"vs1%\xE2\x85\xA1", Expected{nullopt, "vs1", nullopt, nullopt, "%\xE2\x85\xA1"}},
      // Non-ASCII path characters, and NUL, which the pattern treats like any letter.
      {"/\xC3\x89t\xC3\xA9/\xE6\x9C\x8D",
       Expected{"\xC3\x89t\xC3\xA9", "\xE6\x9C\x8D", nullopt, nullopt, nullopt}},
      {std::string_view("a\0b", 3),
       Expected{nullopt, std::string_view("a\0b", 3), nullopt, nullopt, nullopt}},
      // Not UTF-8: no match rather than an engine error.
      {"vs1\xFF", nullopt},
      {"/Common/\xC3", nullopt},
  };
  for (const auto& c : cases) {
    const std::optional<PathGroups> groups = match_path(c.text);
    ASSERT_EQ(groups.has_value(), c.expected.has_value()) << c.text;
    if (!groups) continue;
    EXPECT_EQ(groups->partition, c.expected->partition) << c.text;
    EXPECT_EQ(groups->name, c.expected->name) << c.text;
    EXPECT_EQ(groups->rd, c.expected->rd) << c.text;
    EXPECT_EQ(groups->port, c.expected->port) << c.text;
    EXPECT_EQ(groups->svc, c.expected->svc) << c.text;
  }
}

// Every code point alone: a path character is exactly one that is neither "/", "\", ":", "%"
// nor one of the 25 White_Space characters (U+180E and U+200B, for instance, are path characters).
TEST(PathPattern, PathCharactersExcludeExactlyTheSeparatorsAndWhiteSpace) {
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;  // surrogates have no UTF-8 form
    const std::string text = utf8(c);
    const bool path_character = !corvane::text::is_white_space(c) && c != U'/' && c != U'\\' &&
                                c != U':' && c != U'%';
    const std::optional<PathGroups> groups = match_path(text);
    ASSERT_EQ(groups.has_value(), path_character) << "U+" << std::hex << static_cast<unsigned>(c);
    if (groups) {
      ASSERT_EQ(groups->name, text);
    }
  }
}

double thread_cpu_seconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A long run followed by something that fails the match must cost linear time: with plain
// repeats the engine retries every shorter run and gives up only at its match limit, which takes
// milliseconds even for 10,000 letters. The fastest of a few calls is held to a generous budget
// per byte, far above what a linear scan needs. The budget is in CPU time of this thread, which
// other jobs on a busy machine do not inflate the way they stretch wall-clock time.
TEST(PathPattern, LongInputsAnswerInLinearTime) {
  const std::string letters(10'000, 'a');
  const std::string megabyte(1 << 20, 'a');
  const std::string digits(1 << 20, '7');
  const struct {
    std::string text;
    bool matches;
    std::size_t name_size;
  } cases[] = {
      {letters + " x", false, 0},
      {"p/" + letters + " x", false, 0},
      {"/Common/vs1%" + std::string(10'000, '1') + " x", false, 0},
      {megabyte + " x", false, 0},
      {"/Common/" + megabyte + "%1:443", true, megabyte.size()},
      {megabyte + "/" + megabyte + ":" + megabyte, true, megabyte.size()},
      {"/Common/vs1%" + digits + "x", true, 3},
      {"/Common/vs1:" + digits + "x", true, 3},
      {"/Common/vs1%" + digits + " ", false, 0},
      {std::string(1 << 20, '/'), false, 0},
      {"a" + std::string(1 << 20, ':') + " ", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    double fastest = std::numeric_limits<double>::infinity();
    for (int attempt = 0; attempt < 3; ++attempt) {
      const double start = thread_cpu_seconds();
      const std::optional<PathGroups> groups = match_path(c.text);
      fastest = std::min(fastest, thread_cpu_seconds() - start);
      ASSERT_EQ(groups.has_value(), c.matches);
      if (groups) {
        EXPECT_EQ(groups->name.size(), c.name_size);
      }
    }
    EXPECT_LT(fastest, 100e-9 * static_cast<double>(c.text.size()));
  }
}

// A second reading of the path pattern: plain backtracking over code points, every optional
// part tried present first, greedy repeats longest first, the lazy partition shortest first.
// It shares nothing with the engine, so it checks the possessive rewriting and the classes.
class BacktrackingReading {
 public:
  using Span = std::pair<std::size_t, std::size_t>;  // byte offsets
  struct Groups {
    std::optional<Span> partition;
    Span name;
    std::optional<Span> rd, port, svc;
  };

  explicit BacktrackingReading(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
      const corvane::text::Decoded decoded = corvane::text::decode_at(text, at);
      chars_.push_back(decoded.code_point);
      offsets_.push_back(at);
      at += decoded.length;
    }
    offsets_.push_back(text.size());
    end_ = chars_.size();
  }

  std::optional<Groups> match() {
    for (const bool slash : {true, false}) {
      std::size_t start = 0;
      if (slash && !is(start++, U'/')) continue;
      for (std::size_t stop = start + 1; stop <= end_ && is_path(stop - 1); ++stop) {
        groups_.partition = span(start, stop);
        if (is(stop, U'/') && name_part(stop + 1)) return groups_;
      }
    }
    groups_.partition.reset();
    if (name_part(0)) return groups_;
    return nullopt;
  }

 private:
  using Self = BacktrackingReading;

  bool name_part(std::size_t at) {
    for (const bool slash : {true, false}) {
      std::size_t start = at;
      if (slash && !is(start++, U'/')) continue;
      for (std::size_t stop = longest(start, &Self::is_path); stop > start; --stop) {
        groups_.name = span(start, stop);
        if (route_domain_part(stop)) return true;
      }
    }
    return false;
  }

  bool route_domain_part(std::size_t at) {
    if (is(at, U'%')) {
      for (std::size_t stop = longest(at + 1, &Self::is_digit); stop > at + 1; --stop) {
        groups_.rd = span(at + 1, stop);
        if (is(stop, U':') && port_part(stop + 1)) return true;
        if (port_part(stop)) return true;
      }
    }
    groups_.rd.reset();
    return port_part(at);
  }

  bool port_part(std::size_t at) {
    for (const bool colon : {true, false}) {
      std::size_t start = at;
      if (colon && !is(start++, U':')) continue;
      for (std::size_t stop = longest(start, &Self::is_digit); stop > start; --stop) {
        if (stop != end_) continue;
        groups_.port = span(start, stop);
        groups_.svc.reset();
        return true;
      }
      for (std::size_t stop = longest(start, &Self::is_not_white_space); stop > start; --stop) {
        if (stop != end_) continue;
        groups_.svc = span(start, stop);
        groups_.port.reset();
        return true;
      }
    }
    groups_.port.reset();
    groups_.svc.reset();
    return at == end_;
  }

  std::size_t longest(std::size_t start, bool (Self::*in_class)(std::size_t) const) const {
    std::size_t stop = start;
    while (stop < end_ && (this->*in_class)(stop)) ++stop;
    return stop;
  }
  bool is(std::size_t at, char32_t c) const { return at < end_ && chars_[at] == c; }
  bool is_not_white_space(std::size_t at) const {
    return !corvane::text::is_white_space(chars_[at]);
  }
  bool is_digit(std::size_t at) const {
    return utf8proc_category(static_cast<utf8proc_int32_t>(chars_[at])) == UTF8PROC_CATEGORY_ND;
  }
  bool is_path(std::size_t at) const {
    const char32_t c = chars_[at];
    return is_not_white_space(at) && c != U'/' && c != U'\\' && c != U':' && c != U'%';
  }
  Span span(std::size_t start, std::size_t stop) const { return {offsets_[start], offsets_[stop]}; }

  std::vector<char32_t> chars_;
  std::vector<std::size_t> offsets_;
  std::size_t end_ = 0;
  Groups groups_;
};

TEST(PathPattern, AgreesWithABacktrackingReadingOnRandomTexts) {
  // Weighted towards the characters that decide between readings.
  const std::vector<std::string> alphabet = {
      "/", "/", "/", ":", ":", ":", "%", "%", "a", "a", "b", "1", "2", "0", "\\", " ",
      "\xD9\xA3",      // U+0663, a non-ASCII decimal digit
      "\xC2\xB2",      // U+00B2, numeric but not a decimal digit
      "\xC2\xA0",      // U+00A0, White_Space
      "\xE1\xA0\x8E",  // U+180E, not White_Space
      "\xC3\xA9", "\n"};
  std::mt19937 random(20261212);
  std::uniform_int_distribution<std::size_t> length(0, 12);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  const auto offset = [](std::string_view text, std::optional<std::string_view> group) {
    return group ? std::optional<BacktrackingReading::Span>(
                       {static_cast<std::size_t>(group->data() - text.data()),
                        static_cast<std::size_t>(group->data() - text.data()) + group->size()})
                 : nullopt;
  };
  for (int round = 0; round < 100'000; ++round) {
    std::string text;
    for (std::size_t n = length(random); n > 0; --n) text += alphabet[pick(random)];
    const std::optional<BacktrackingReading::Groups> expected = BacktrackingReading(text).match();
    const std::optional<PathGroups> groups = match_path(text);
    ASSERT_EQ(groups.has_value(), expected.has_value()) << '"' << text << '"';
    if (!groups) continue;
    ASSERT_EQ(offset(text, groups->partition), expected->partition) << '"' << text << '"';
    ASSERT_EQ(offset(text, groups->name), expected->name) << '"' << text << '"';
    ASSERT_EQ(offset(text, groups->rd), expected->rd) << '"' << text << '"';
    ASSERT_EQ(offset(text, groups->port), expected->port) << '"' << text << '"';
    ASSERT_EQ(offset(text, groups->svc), expected->svc) << '"' << text << '"';
  }
}

// ASCII paths are read by hand; the engine must give the same groups on every one of them,
// including the separators, digits, white space and control characters that decide the reading.
TEST(PathPattern, HandReadingOfAsciiAgreesWithTheEngine) {
  const std::string alphabet = "///:::%%%aab120\\ \t\n\r\x0b\x0c\x1f\x7f.-_@[]";
  std::mt19937 random(20261213);
  std::uniform_int_distribution<std::size_t> length(0, 14);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  const auto same = [](std::string_view text, std::optional<std::string_view> a, std::optional<std::string_view> b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || (a->data() - text.data() == b->data() - text.data() && a->size() == b->size());
  };
  for (int round = 0; round < 200'000; ++round) {
    std::string text;
    for (std::size_t n = length(random); n > 0; --n) text += alphabet[pick(random)];
    const std::optional<PathGroups> by_hand = match_path(text);
    const std::optional<PathGroups> by_engine = match_path_with_engine(text);
    ASSERT_EQ(by_hand.has_value(), by_engine.has_value()) << '"' << text << '"';
    if (!by_hand) continue;
    ASSERT_TRUE(same(text, by_hand->partition, by_engine->partition)) << '"' << text << '"';
    ASSERT_TRUE(same(text, by_hand->name, by_engine->name)) << '"' << text << '"';
    ASSERT_TRUE(same(text, by_hand->rd, by_engine->rd)) << '"' << text << '"';
    ASSERT_TRUE(same(text, by_hand->port, by_engine->port)) << '"' << text << '"';
    ASSERT_TRUE(same(text, by_hand->svc, by_engine->svc)) << '"' << text << '"';
  }
}

// Each thread matches with its own match data; a shared block would mix up the groups.
TEST(PathPattern, ThreadsMatchIndependently) {
  const std::vector<std::pair<std::string, std::string>> paths = {
      {"/Common/vs1%2:443", "vs1"},
      {"/P/n:any", "n"},
      {"x/" + std::string(5000, 'y'), std::string(5000, 'y')},
      {"10.1.1.1:80", "10.1.1.1"}};
  std::vector<std::thread> threads;
  std::vector<int> wrong(paths.size(), 0);
  for (std::size_t t = 0; t < paths.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 5'000; ++i) {
        const std::optional<PathGroups> groups = match_path(paths[t].first);
        if (!groups || groups->name != paths[t].second) ++wrong[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (std::size_t t = 0; t < paths.size(); ++t) EXPECT_EQ(wrong[t], 0) << paths[t].first;
}

}  // namespace
