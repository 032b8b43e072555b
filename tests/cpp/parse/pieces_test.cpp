/*
 * Tests the mid-level pieces that block parsers are built from: keyword lines, skipped lines, line
 * lists, word blocks, list items, bracketed lists and pair blocks. Tables compare the rendered
 * outcome, either ok with the unread rest or the error text, and check values only on success.
 * Each skip_ variant must give the same outcome as its collecting twin, and a shared ParseContext
 * must not change any outcome across repeated retries.
 */
#include "core/parse/pieces.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/parse/parse_context.hpp"
#include "test_support.hpp"

namespace corvane::parse {
namespace {

using testing::error_text;
using testing::outcome_of;
using K = ParseErrorKind;
using Items = std::vector<std::string_view>;

std::string err(std::string_view input, K kind) { return "Error(" + error_text(input, kind) + ")"; }

// Leading white space is skipped, and the key must be followed by spaces or tabs, so a newline or
// a longer word fails IsA. At least one byte must come before the line end, the value keeps its
// trailing spaces, and the line end stays unread.
TEST(KeyValueLine, TakesTheRestOfTheLineVerbatim) {
  const struct {
    std::string_view input;
    std::string_view value;  // empty when failing
    std::string expected;
  } cases[] = {
      {"  description  web front  \nnext", "web front  ", "ok rest=\nnext"},
      {"description \"a b\"\r\n", "\"a b\"", "ok rest=\r\n"},
      {"description\tx", "x", "ok rest="},
      {"descriptions x", "", err("s x", K::IsA)},
      {"description\n x", "", err("\n x", K::IsA)},
      {"description  \nx", "", err("\nx", K::IsNot)},
      {"description ", "", err("", K::IsNot)},
      {"Description x", "", err("Description x", K::Tag)},
  };
  for (const auto& c : cases) {
    auto r = key_value_line(c.input, "description");
    EXPECT_EQ(outcome_of(r), c.expected) << c.input;
    if (r.ok()) {
      EXPECT_EQ(r.value(), c.value) << c.input;
    }
  }
}

// The piece stops before either brace and keeps a space before it, as in rules then {. Trailing
// white space, including the next line's indent, is consumed, and an empty piece fails IsNot.
TEST(SkippedLine, TakesALinePieceWithoutBraces) {
  const struct {
    std::string_view input;
    std::string_view value;
    std::string expected;
  } cases[] = {
      {"  rate-limit disabled\n  next", "rate-limit disabled", "ok rest=next"},
      {"rules {", "rules ", "ok rest={"},
      {"a}b", "a", "ok rest=}b"},
      {"  {x", "", err("{x", K::IsNot)},
      {" \n ", "", err("", K::IsNot)},
  };
  for (const auto& c : cases) {
    auto r = skipped_line(c.input);
    EXPECT_EQ(outcome_of(r), c.expected) << c.input;
    if (r.ok()) {
      EXPECT_EQ(r.value(), c.value) << c.input;
    }
  }
}

// An item may hold spaces and an opening brace and ends at a tab, CR, LF or closing brace. The
// separator after the last item stays in rest.
TEST(LineList, ItemsRunToTabLineEndOrClosingBrace) {
  auto r = line_list("a b {\n\tc\td\r\n}");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value(), (Items{"a b {", "c", "d"}));
  EXPECT_EQ(r.rest(), "\r\n}");
}

// Lines end at the first closing brace even when a nested line opens a block, so the outer brace
// stays unread. An item touching the brace, or running to the end, fails SeparatedList, while a
// line end with no brace after it fails Tag.
TEST(WordBlock, EndsAtTheFirstClosingBrace) {
  const struct {
    std::string_view input;
    std::string_view word;
    Items lines;
    std::string expected;
  } cases[] = {
      {"metadata {\n  a 1\n  b {\n}\n}", "metadata", {"a 1", "b {"}, "ok rest=\n}"},
      {" x {   }y", "x", {}, "ok rest=y"},
      {"x {}", "x", {}, "ok rest="},
      {"x { a }", "", {}, err("}", K::SeparatedList)},  // the line item touches the brace
      {"x {\n a", "", {}, err("", K::SeparatedList)},
      {"x {\n a\n", "", {}, err("", K::Tag)},
      {"x { a \t\n", "", {}, err("", K::Tag)},
      {"x { a  ", "", {}, err("", K::SeparatedList)},  // trailing spaces belong to the item
      {"x y {", "", {}, err("y {", K::Tag)},
      {"{ }", "", {}, err("}", K::Tag)},
      {"  ", "", {}, err("", K::IsNot)},
  };
  for (const auto& c : cases) {
    auto r = word_block(c.input);
    EXPECT_EQ(outcome_of(r), c.expected) << c.input;
    EXPECT_EQ(outcome_of(skip_word_block(c.input)), c.expected) << c.input;
    if (r.ok()) {
      EXPECT_EQ(r.value().word, c.word) << c.input;
      EXPECT_EQ(r.value().lines, c.lines) << c.input;
    }
  }
}

// The sixteen-byte look and the byte-by-byte definition agree, on short tails and long ones.
TEST(FirstWord, IsTheTextUpToWhiteSpaceAndTellsWhetherItsFirstBraceOpens) {
  // The fixed seed makes every run check the same 20000 texts, up to 40 bytes each. 'a' is listed
  // twice, so word bytes come up more often than braces or white space.
  std::mt19937 random(11);
  const char pieces[] = {'a', 'a', '-', '{', '}', ' ', '\n', '\t'};
  std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
  std::uniform_int_distribution<int> length(0, 40);
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    for (int i = length(random); i > 0; --i) text += pieces[piece(random)];
    std::size_t word = 0;
    while (word < text.size() && !white_space.contains(text[word])) ++word;
    // Reference answer: the first brace opens only if it follows at least one byte and comes
    // before any white space or closing brace.
    std::size_t brace_free = 0;
    while (brace_free < text.size() && !word_or_brace_stop.contains(text[brace_free])) ++brace_free;
    const bool holds_brace = brace_free > 0 && brace_free < text.size() && text[brace_free] == '{';
    const FirstWord found = first_word(text);
    ASSERT_EQ(found.length, word) << text;
    ASSERT_EQ(found.holds_brace, holds_brace) << text;
  }
}

// A quoted item needs its closing quote on the same line and at least one byte inside. Otherwise
// the item is a bare token, quote included, ending at white space or a closing brace.
TEST(ListItem, QuotedTextOrElseABareToken) {
  const struct {
    std::string_view input;
    std::string_view value;
    std::string_view rest;
  } cases[] = {
      {"\"a b\" c", "a b", " c"},
      {"\"\" c", "\"\"", " c"},            // empty quotes: a bare token
      {"\"a b\nc\"", "\"a", " b\nc\""},    // no closing quote on the line
      {"\"a}\"", "a}", ""},                 // a quoted brace is text
      {"ab}", "ab", "}"},
  };
  for (const auto& c : cases) {
    auto r = list_item(c.input);
    ASSERT_TRUE(r.ok()) << c.input;
    EXPECT_EQ(r.value(), c.value) << c.input;
    EXPECT_EQ(r.rest(), c.rest) << c.input;
  }
}

// Every item must be followed by white space before the closing brace. A touching item fails
// SeparatedList there, and items followed by white space but no brace fail Tag at the end.
TEST(BracketedList, NeedsWhiteSpaceAfterEveryItem) {
  const struct {
    std::string_view input;
    Items items;
    std::string expected;
  } cases[] = {
      {"{ \"a b\" c }", {"a b", "c"}, "ok rest="},
      {" {\n  /Common/r1\n  /Common/r2\n}\n next", {"/Common/r1", "/Common/r2"}, "ok rest=next"},
      {"{}", {}, "ok rest="},
      {"{ \"a}\" }x", {"a}"}, "ok rest=x"},
      {"{ a}", {}, err("}", K::SeparatedList)},
      {"{ a", {}, err("", K::SeparatedList)},
      {"{ \"a\"b }", {}, err("b }", K::SeparatedList)},
      {"{ a\n", {}, err("", K::Tag)},
      {"{ a { b", {}, err("", K::SeparatedList)},
      {"x", {}, err("x", K::Tag)},
  };
  for (const auto& c : cases) {
    auto r = bracketed_list(c.input);
    EXPECT_EQ(outcome_of(r), c.expected) << c.input;
    EXPECT_EQ(outcome_of(skip_bracketed_list(c.input)), c.expected) << c.input;
    if (r.ok()) {
      EXPECT_EQ(r.value(), c.items) << c.input;
    }
  }
}

// The last pair may touch the brace, and an empty block needs no space after the keyword. White
// space before the keyword is not skipped, so a leading space fails Tag at the start.
TEST(PairBlock, PairsOnOneLineEachTheLastMayTouchTheBrace) {
  auto r = pair_block("fqdn {\n  name a.example\n  autopopulate enabled}", "fqdn");
  ASSERT_TRUE(r.ok()) << outcome_of(r);
  EXPECT_EQ(r.value(), (std::vector<Pair>{{"name", "a.example"}, {"autopopulate", "enabled"}}));
  EXPECT_EQ(r.rest(), "");

  EXPECT_EQ(outcome_of(pair_block("fqdn{}x", "fqdn")), "ok rest=x");
  // A key without its value on the line ends the pairs; the brace test then fails there.
  EXPECT_EQ(outcome_of(pair_block("fqdn {\n name\n a }", "fqdn")), err("name\n a }", K::Tag));
  EXPECT_EQ(outcome_of(pair_block(" fqdn { }", "fqdn")), err(" fqdn { }", K::Tag));
}

// The memo must give every retry the outcome a fresh scan would: same kind, same position.
TEST(ChainMemo, RetriesFromLaterLinesShareTheFirstOutcome) {
  const std::string text =
      "a {\n"
      "b { c\n"
      "  d {\n"
      "\"q}\" {\n"
      "e }\n"
      "f {\n"
      "g";
  std::vector<std::string> fresh;
  std::vector<std::string> fresh_lists;
  std::vector<std::size_t> starts;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (at == 0 || text[at - 1] == '\n') starts.push_back(at);
  }
  const std::string_view whole = text;
  for (std::size_t at : starts) {
    fresh.push_back(outcome_of(skip_word_block(whole.substr(at))));
    fresh_lists.push_back(outcome_of(skip_bracketed_list(whole.substr(at))));
  }
  // One context serves all four readers over two rounds, so later calls can meet entries stored by
  // earlier ones from the same or a different reader.
  ParseContext context(whole);
  for (int round = 0; round < 2; ++round) {
    for (std::size_t i = 0; i < starts.size(); ++i) {
      const std::string_view in = whole.substr(starts[i]);
      EXPECT_EQ(outcome_of(skip_word_block(in, &context)), fresh[i]) << in;
      EXPECT_EQ(outcome_of(word_block(in, &context)), fresh[i]) << in;
      EXPECT_EQ(outcome_of(skip_bracketed_list(in, &context)), fresh_lists[i]) << in;
      EXPECT_EQ(outcome_of(bracketed_list(in, &context)), fresh_lists[i]) << in;
    }
  }
}

}  // namespace
}  // namespace corvane::parse
