/*
 * Tests parse_snatpool on whole stanzas: the members and partition it reads, and where it fails or
 * asks for more input. It also tests how ParsedSnatPool::partition_or chooses a partition.
 * Outcomes are compared as the strings outcome_of and error_text build, so each EXPECT_EQ shows
 * both sides whole.
 */
#include "core/parse/snatpool.hpp"

#include <gtest/gtest.h>

#include <string>

#include "test_support.hpp"

namespace corvane::parse {
namespace {

using testing::error_text;
using testing::outcome_of;
using K = ParseErrorKind;
using Items = std::vector<std::string_view>;

// Wraps the error's debug text in "Error(...)", the form the expected failures take, as against
// "Incomplete(...)".
std::string err(std::string_view input, K kind) { return "Error(" + error_text(input, kind) + ")"; }

TEST(SnatPool, ReadsMembersAndPartition) {
  const struct {
    std::string_view input;
    Items members;
    std::string_view partition;
  } cases[] = {
      {"ltm snatpool /Common/sp {\n    members {\n        /Common/10.0.0.1\n        /Common/10.0.0.2\n    }\n}",
       {"/Common/10.0.0.1", "/Common/10.0.0.2"}, ""},
      {"ltm snatpool /Common/sp { members { a } }", {"a"}, ""},
      {"ltm snatpool/Common/sp {\n members{ a }\n partition Common\n}", {"a"}, "Common"},
      {"ltm snatpool sp { members { a } members { b c } }", {"b", "c"}, ""},
      {"ltm snatpool sp { }", {}, ""},
  };
  // The fourth case shows that a later members block replaces an earlier one: "a" followed by "b
  // c" leaves b and c.
  for (const auto& c : cases) {
    auto r = parse_snatpool(c.input);
    ASSERT_TRUE(r.ok()) << c.input << "\n" << outcome_of(r);
    EXPECT_EQ(r.value().members, c.members) << c.input;
    EXPECT_EQ(r.value().partition, c.partition) << c.input;
  }
}

TEST(SnatPool, FailsOrNeedsMoreWhereTheGrammarStops) {
  const struct {
    std::string_view input;
    // Incomplete(Size(n)) counts the bytes still wanted. Empty input wants the 12 of "ltm
    // snatpool", and "ltm snat" already holds 8 of them, so it wants 4.
    std::string expected;
  } cases[] = {
      {"ltm snat", "Incomplete(Size(4))"},
      {"", "Incomplete(Size(12))"},
      {"ltm snatpool /Common/sp", "Incomplete(Size(1))"},
      {"ltm snatpool /Common/sp {\n members { a }\n", "Incomplete(Size(1))"},
      {"ltm snatpool sp{", "Incomplete(Size(1))"},
      {"ltm snatpool sp{ }", err("}", K::Tag)},
      {"ltm snatpool ", err("", K::IsNot)},
      {"ltm snatpool sp x", err("x", K::Tag)},
      {"ltm snatpool /Common/sp { members { a}}", err("members { a}}", K::Tag)},
      {"ltm snatpool sp {\n description x\n}", err("description x\n}", K::Tag)},
      {"ltm pool x", err("ltm pool x", K::Tag)},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome_of(parse_snatpool(c.input)), c.expected) << c.input;
}

TEST(SnatPool, PartitionNeedsAPartitionInTheNameAndANonEmptyField) {
  const struct {
    std::string_view name;
    std::string_view field;
    std::optional<std::string_view> fallback;
    std::optional<std::string_view> expected;
  } cases[] = {
      {"/Common/sp", "Common", std::nullopt, "Common"},
      {"/Common/sp", "Other", std::nullopt, "Other"},
      {"sp", "Common", std::nullopt, std::nullopt},
      {"/Common/sp", "", std::nullopt, std::nullopt},
      {"sp", "Field", "Dflt", "Field"},  // a default counts as a known partition
      {"sp", "", "Dflt", "Dflt"},
      {"//x", "Field", std::nullopt, std::nullopt},
  };
  // Only name and partition are set, so partition_or decides from those and the fallback. A
  // non-empty field wins when the name starts with a partition or a fallback exists. An empty
  // field gives the fallback, and "//x" gives nothing.
  for (const auto& c : cases) {
    ParsedSnatPool pool;
    pool.name = c.name;
    pool.partition = c.field;
    EXPECT_EQ(pool.partition_or(c.fallback), c.expected) << c.name << " " << c.field;
  }
}

}  // namespace
}  // namespace corvane::parse
