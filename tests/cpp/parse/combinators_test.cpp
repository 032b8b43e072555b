/*
 * Tests the parser combinators first_of, optional, repeat0, repeat1, separated and Sequence. The
 * checks cover how each passes on Error, Incomplete and Failure outcomes and where it leaves the
 * input. The small parsers at the top supply each behaviour: a, b and word match text, nothing
 * always succeeds, needs_more reports Incomplete on a prefix of "abc", and fatal always fails.
 * outcome_of renders a result as text, which is compared with error_text of the remaining input
 * and the error kind.
 */
#include "core/parse/combinators.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/parse/primitives.hpp"
#include "test_support.hpp"

namespace corvane::parse {
namespace {

using testing::error_text;
using testing::outcome_of;
using K = ParseErrorKind;
using Items = std::vector<std::string_view>;

const auto word = [](std::string_view in) { return token_except(in, white_space); };
const auto a = [](std::string_view in) { return literal(in, "a"); };
const auto b = [](std::string_view in) { return literal(in, "b"); };
const auto nothing = [](std::string_view in) { return space_any(in); };  // succeeds, may consume nothing
// Given "ab", it asks for one more byte, Size(1). Given "a", it asks for two.
const auto needs_more = [](std::string_view in) { return literal_needing_more(in, "abc"); };
// A Failure, unlike an Error, is not a cue to try the next alternative.
const auto fatal = [](std::string_view in) -> ParseResult<std::string_view> { return failure_at(in, K::Digit); };

TEST(FirstOf, ReturnsTheLastAlternativesErrorUnchanged) {
  const std::string_view in = "xyz";
  const auto digits = [](std::string_view at) { return digits1(at); };
  auto r = first_of(in, a, b, digits);
  // digits1 is the last alternative, so its Digit error at the start of "xyz" comes back as it is.
  EXPECT_EQ(outcome_of(r), "Error(" + error_text(in, K::Digit) + ")");
  EXPECT_EQ(first_of(in, a, word).value(), "xyz");
}

TEST(FirstOf, StopsAtIncompleteOrFailureWithoutTryingLaterAlternatives) {
  // word would match "ab", but the Incomplete from needs_more ends the choice first.
  EXPECT_EQ(outcome_of(first_of(std::string_view("ab"), needs_more, word)), "Incomplete(Size(1))");
  const std::string_view in = "q";
  EXPECT_EQ(outcome_of(first_of(in, fatal, word)), "Failure(" + error_text(in, K::Digit) + ")");
}

TEST(Optional, AbsentOnErrorKeepsInputButPassesOtherFailures) {
  const std::string_view in = "xa";
  auto r = optional(in, a);
  ASSERT_TRUE(r.ok());
  EXPECT_FALSE(r.value().has_value());
  // On an error, the rest begins at the same byte as the input, so nothing is consumed.
  EXPECT_EQ(r.rest().data(), in.data());
  EXPECT_EQ(*optional(std::string_view("ax"), a).value(), "a");
  EXPECT_EQ(outcome_of(optional(std::string_view("a"), needs_more)), "Incomplete(Size(2))");
}

TEST(Repeat, EndsOnErrorAndRejectsEmptyProgress) {
  const std::string_view in = "aab";
  auto zero = repeat0(in, a);
  ASSERT_TRUE(zero.ok());
  EXPECT_EQ(zero.value(), (Items{"a", "a"}));
  EXPECT_EQ(zero.rest(), "b");
  EXPECT_TRUE(repeat0(std::string_view("b"), a).value().empty());

  // nothing succeeds on "aab" without consuming anything, which counts as no progress and gives
  // Many0 at the start.
  EXPECT_EQ(outcome_of(repeat0(in, nothing)), "Error(" + error_text(in, K::Many0) + ")");
  // The no-progress check uses the position before the attempt that consumed nothing.
  const std::string_view spaced = "a b";
  const auto a_then_space = [](std::string_view at) { return first_of(at, a, nothing); };
  // Tracing "a b": a takes "a", then nothing takes " ", then nothing takes zero bytes at "b". The
  // error is therefore placed at "b", not at the start.
  EXPECT_EQ(outcome_of(repeat0(spaced, a_then_space)), "Error(" + error_text("b", K::Many0) + ")");

  // With no first match, repeat1 returns the item's own Tag error.
  EXPECT_EQ(outcome_of(repeat1(std::string_view("b"), a)), "Error(" + error_text("b", K::Tag) + ")");
  EXPECT_EQ(outcome_of(repeat1(spaced, a_then_space)), "Error(" + error_text("b", K::Many1) + ")");
  // A first attempt that consumes nothing is accepted; only later ones count as no progress.
  EXPECT_EQ(outcome_of(repeat1(std::string_view("b"), nothing)), "Error(" + error_text("b", K::Many1) + ")");
}

TEST(Repeat, PassesIncompleteAndDropsKeptValues) {
  // "abc" matches and is kept, then "ab" needs one more byte. The whole repeat becomes Incomplete,
  // and the kept value is discarded.
  EXPECT_EQ(outcome_of(repeat0(std::string_view("abcab"), needs_more)), "Incomplete(Size(1))");
}

TEST(Separated, FollowsTheSeparatorRules) {
  const struct {
    std::string_view input;
    Items items;
    std::string_view rest;  // when ok
    bool ok;
  } cases[] = {
      {"", {}, "", true},
      {"}", {}, "}", true},
      {"a b c\n", {"a", "b", "c"}, "\n", true},  // the trailing separator is not consumed
      {"a b }", {"a", "b"}, " }", true},  // nor when the item after it fails
  };
  // An item stops at white space or a closing brace.
  const auto item = [](std::string_view in) { return token_except(in, CharSet{" \t\r\n}"}); };
  for (const auto& c : cases) {
    auto r = separated(c.input, space_any, item);
    ASSERT_EQ(r.ok(), c.ok) << c.input;
    EXPECT_EQ(r.value(), c.items) << c.input;
    EXPECT_EQ(r.rest(), c.rest) << c.input;
  }
  // A separator that takes nothing after an item fails the list right after that item, at a
  // brace or at the end of the input.
  const std::string_view tight = "a b}";
  // After "b", space_any takes nothing at "}" and the item then fails, which is a SeparatedList
  // error. In the case "a b }", by contrast, the separator took a space, so the list ends cleanly
  // before it.
  EXPECT_EQ(outcome_of(separated(tight, space_any, item)), "Error(" + error_text("}", K::SeparatedList) + ")");
  EXPECT_EQ(outcome_of(separated(std::string_view("a b"), space_any, item)),
            "Error(" + error_text("", K::SeparatedList) + ")");
  // A separator that must take something just ends the list.
  auto strict = separated(tight, space_some, item);
  ASSERT_TRUE(strict.ok());
  EXPECT_EQ(strict.rest(), "}");
}

TEST(Separated, PassesIncompleteFromItemOrSeparator) {
  EXPECT_EQ(outcome_of(separated(std::string_view("ab"), space_any, needs_more)), "Incomplete(Size(1))");
  const auto sep = [](std::string_view in) { return literal_needing_more(in, ",,"); };
  // After "a", the separator sees "," and needs one more byte to complete ",,".
  EXPECT_EQ(outcome_of(separated(std::string_view("a,"), sep, a)), "Incomplete(Size(1))");
}

TEST(Sequence, KeepsTheFirstFailureUnchangedAndSkipsLaterSteps) {
  const std::string_view in = "ab c";
  // Each call runs a parser on the input left by the previous step and returns its value as an
  // optional. After the first failure, later calls are skipped.
  Sequence s{in};
  EXPECT_EQ(*s(literal, "a"), "a");
  EXPECT_FALSE(s(space_some).has_value());
  EXPECT_FALSE(s(literal, "b").has_value());  // not applied after the failure
  ASSERT_FALSE(s.ok());
  // space_some fails at "b c", one byte in, and that first error is kept unchanged.
  EXPECT_EQ(s.failure(), error_at(in.substr(1), K::MultiSpace));
}

}  // namespace
}  // namespace corvane::parse
