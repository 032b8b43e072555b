/*
 * Tests parse_partition on auth partition blocks: the name, description and default route domain
 * it collects, the text it leaves unread, and where and with which kind it fails. Outcomes are
 * compared as the rendered strings that outcome_of prints.
 */
#include "core/parse/partition.hpp"

#include <gtest/gtest.h>

#include <string>

#include "test_support.hpp"

namespace corvane::parse {
namespace {

using testing::error_text;
using testing::outcome_of;
using K = ParseErrorKind;

// Builds the rendered form of an Error failure at the given input, as outcome_of prints it.
std::string err(std::string_view input, K kind) { return "Error(" + error_text(input, kind) + ")"; }

// A repeated property keeps its last value, so 5 then 7 gives 7. The description keeps trailing
// spaces up to the line end but not the CR. The route domain accepts a leading plus and zeros, and
// white space after the closing brace is consumed before the rest.
TEST(Partition, ReadsNameAndTheLastOfEachProperty) {
  const struct {
    std::string_view input;
    std::string_view name;
    std::string_view description;
    std::uint16_t rd;
    std::string_view rest;
  } cases[] = {
      {"auth partition Common { }", "Common", "", 0, ""},
      {"auth partition Common{ }", "Common", "", 0, ""},
      {"  auth partition\n P {\n default-route-domain 5\n default-route-domain 7\n}\n\nltm x", "P", "", 7, "ltm x"},
      {"auth partition P {\n    description \"Web tier\"  \n    default-route-domain +07\n}", "P",
       "\"Web tier\"  ", 7, ""},
      {"auth partition P {\r\n    description a\r\n}\r\n", "P", "a", 0, ""},
  };
  for (const auto& c : cases) {
    auto r = parse_partition(c.input);
    ASSERT_TRUE(r.ok()) << c.input << "\n" << outcome_of(r);
    EXPECT_EQ(r.value().name, c.name);
    EXPECT_EQ(r.value().description, c.description);
    EXPECT_EQ(r.value().rd, c.rd);
    EXPECT_EQ(r.rest(), c.rest);
  }
}

// The keyword spacing must match exactly, so two spaces fail Tag at the very start, and a name
// must be followed by white space. An unknown property line, or a route domain that does not
// convert or has a trailing space, fails Tag at the start of that line.
TEST(Partition, FailsWhereTheGrammarStops) {
  const struct {
    std::string_view input;
    std::string expected;
  } cases[] = {
      {"auth  partition Common { }", err("auth  partition Common { }", K::Tag)},
      {"auth partition{ }", err("{ }", K::MultiSpace)},
      {"auth partition {", err("{", K::IsNot)},
      {"auth partition A B { }", err("B { }", K::Tag)},
      {"auth partition P {\n tmp-extra x\n}", err("tmp-extra x\n}", K::Tag)},
      {"auth partition P {\n description x\n", err("", K::Tag)},
      {"auth partition P {\n description\n}", err("description\n}", K::Tag)},
      // A route domain that does not convert fails its property like any unreadable line.
      {"auth partition P {\n default-route-domain abc\n}", err("default-route-domain abc\n}", K::Tag)},
      {"auth partition P {\n default-route-domain 70000\n}", err("default-route-domain 70000\n}", K::Tag)},
      {"auth partition P {\n default-route-domain -1\n}", err("default-route-domain -1\n}", K::Tag)},
      {"auth partition P {\n default-route-domain 5 \n}", err("default-route-domain 5 \n}", K::Tag)},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome_of(parse_partition(c.input)), c.expected) << c.input;
}

// Reading stops after the partition's own closing brace, so stray braces stay in rest.
TEST(Partition, TextAfterTheClosingBraceIsNotExamined) {
  auto r = parse_partition("auth partition P { } }}} {");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.rest(), "}}} {");
}

}  // namespace
}  // namespace corvane::parse
