#include "core/parse/brace_index.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "core/parse/parse_context.hpp"

namespace corvane::parse {
namespace {

// The index, built once, answers for every opening brace what counting from that brace finds.
TEST(BraceIndex, AnswersAsCountingFromEachBrace) {
  std::mt19937 random(7);
  const char pieces[] = {'{', '}', 'a', ' ', '\n'};
  std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
  std::uniform_int_distribution<int> length(0, 60);
  for (int round = 0; round < 5000; ++round) {
    std::string text;
    for (int i = length(random); i > 0; --i) text += pieces[piece(random)];
    const BraceIndex index(text);
    // A context counts braces until it has looked at as many bytes as the text holds, then indexes.
    ParseContext context(text);
    for (std::size_t at = 0; at < text.size(); ++at) {
      if (text[at] != '{') continue;
      const std::string_view from_brace = std::string_view(text).substr(at);
      const auto counted = scan_nested_block_end(from_brace);
      const auto indexed = index.nested_block_end(at);
      ASSERT_EQ(indexed, counted ? std::optional<std::size_t>(at + *counted) : std::nullopt) << text << " @" << at;
      ASSERT_EQ(context.nested_block_end(from_brace), counted) << text << " @" << at;
      const auto bounded = scan_nested_block_end(from_brace, at % 7);
      if (bounded.settled) {
        ASSERT_EQ(bounded.end, counted) << text << " @" << at;
      }
    }
  }
}

TEST(BraceIndex, ABlockCountsOnlyWhenItsBodyHoldsABlockFirst) {
  const struct {
    std::string_view text;
    std::optional<std::size_t> end;
  } cases[] = {
      {"{ a { b } }", 10},
      {"{ { } { { } } }x", 14},
      {"{ a } { }", std::nullopt},    // the first brace of the body closes it
      {"{ } }", std::nullopt},
      {"{ { }", std::nullopt},        // never balances
      {"{ \"}\" { } }", std::nullopt},  // quotes are not special
      {"{", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(scan_nested_block_end(c.text), c.end) << c.text;
    EXPECT_EQ(BraceIndex(c.text).nested_block_end(0), c.end) << c.text;
  }
}

}  // namespace
}  // namespace corvane::parse
