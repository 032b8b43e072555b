/*
 * Checks what parse_config keeps from a text: the partitions, virtual servers, pools and SNAT
 * pools it lists, their order, and the unread text it leaves as rest. The helper parsed runs one
 * parse, expects it to succeed with the given rest, and returns its value. The helper names
 * flattens the four lists into one string, so each case compares a single expected line. The
 * table-driven tests attach a description to every case, so a failure names the case that broke.
 */
#include "core/parse/config.hpp"

#include <gtest/gtest.h>

#include <string>

#include "test_support.hpp"

namespace corvane::parse {
namespace {

using testing::outcome_of;

// The default expected_rest is empty, so the whole text must be consumed unless a case says
// otherwise. On a failed parse the failure is recorded and an empty ParsedConfig is returned, so
// later checks see empty lists instead of reaching for a value that is not there.
ParsedConfig parsed(std::string_view text, std::string_view expected_rest = "") {
  auto r = parse_config(text);
  EXPECT_TRUE(r.ok()) << outcome_of(r);
  if (!r.ok()) return {};
  EXPECT_EQ(r.rest(), expected_rest);
  return std::move(r.value());
}

// Kinds are written in a fixed order (partitions, virtual servers, pools, SNAT pools), each entry
// ending in ";". Order within a kind follows the input, but order across kinds does not. For
// example, "lists keep input order" expects "virtual v;" before "pool a;" although pool a comes
// first in the text.
std::string names(const ParsedConfig& c) {
  std::string out;
  for (const auto& p : c.partitions) out += "partition " + std::string(p.name) + ";";
  for (const auto& v : c.virtual_servers) out += "virtual " + std::string(v.name) + ";";
  for (const auto& p : c.pools) out += "pool " + std::string(p.name) + ";";
  for (const auto& s : c.snat_pools) out += "snatpool " + std::string(s.name) + ";";
  return out;
}

// Both the empty text and a whitespace-only text yield exactly one partition, Common, with an
// empty description and route domain 0.
TEST(Config, EmptyTextHasOnlyTheDefaultPartition) {
  for (std::string_view text : {"", " \n\t\r\n"}) {
    const ParsedConfig c = parsed(text);
    EXPECT_EQ(names(c), "partition Common;");
    EXPECT_EQ(c.partitions[0].description, "");
    EXPECT_EQ(c.partitions[0].rd, 0);
  }
}

// The two Common cases show that the default partition is added only when no stanza names exactly
// "Common". When it is added, it comes after the partitions that were read, as in "partition
// common;partition Common;".
TEST(Config, KeepsTheFourKindsInOrderAndSkipsTheRest) {
  const struct {
    const char* what;
    std::string_view text;
    std::string expected;
  } cases[] = {
      {"own Common: no default", "auth partition Common { }\n", "partition Common;"},
      {"lower-case common is another name", "auth partition common { }\n", "partition common;partition Common;"},
      {"lists keep input order", "ltm pool a { }\nltm virtual v {\n pool a\n}\nltm pool b { }\n",
       "partition Common;virtual v;pool a;pool b;"},
      {"other stanzas and blank lines are skipped",
       "ltm monitor http /Common/m {\n    interval 5\n}\n\nsys global-settings {\n    hostname x\n}\n\n"
       "ltm snatpool s { members { a } }\n",
       "partition Common;snatpool s;"},
      {"two stanzas on one line", "ltm pool a { } ltm pool b { }", "partition Common;pool a;pool b;"},
      {"a stanza not at an item start is not seen", "x ltm pool a { }\nltm pool b { }",
       "partition Common;pool b;"},
      {"a failing stanza is dropped, later ones read",
       "ltm virtual bad {\n { nested}\n}\nltm pool after { }\n", "partition Common;pool after;"},
      {"a bad route domain drops its partition stanza only",
       "auth partition P {\n default-route-domain 70000\n}\nauth partition Q { }\n",
       "partition Q;partition Common;"},
      {"CRLF line ends", "ltm pool a {\r\n    monitor m\r\n}\r\nauth partition Common {\r\n}\r\n",
       "partition Common;pool a;"},
      {"a one-word block is skipped whole", "metadata {\n    ltm pool hidden {\n}\nltm pool seen { }",
       "partition Common;pool seen;"},
  };
  for (const auto& c : cases) EXPECT_EQ(names(parsed(c.text)), c.expected) << c.what;
}

// When the text ends partway through a stanza, the parse still succeeds. The unfinished tail is
// left as rest, and the stanzas read before it are kept.
TEST(Config, TheEndOfTheTextEndsTheRepetition) {
  const struct {
    const char* what;
    std::string_view text;
    std::string_view rest;
    std::string expected;
  } cases[] = {
      {"a beginning of the SNAT pool keyword", "ltm pool a { }\nltm", "ltm", "partition Common;pool a;"},
      {"a SNAT pool cut before its closing brace", "ltm pool a { }\nltm snatpool s {\n members { x }\n",
       "ltm snatpool s {\n members { x }\n", "partition Common;pool a;"},
      {"a SNAT pool cut after its name", "ltm snatpool s", "ltm snatpool s", "partition Common;"},
      {"the keyword's beginning after indentation", "ltm pool a { }\n\t  ltm snatpo", "ltm snatpo",
       "partition Common;pool a;"},
      {"lines sharing only a first word or letter with the keywords are skipped",
       "ltm x\nltm snatpoolmembers\nauth p\na\nltm pool a { }\n", "", "partition Common;pool a;"},
      {"a bracketed list and a word block between stanzas", "{ a b }\nw {\n x\n}\nltm pool a { }\n", "",
       "partition Common;pool a;"},
  };
  for (const auto& c : cases) EXPECT_EQ(names(parsed(c.text, c.rest)), c.expected) << c.what;
}

TEST(Config, CrlfInputParsesLikeLineFeedInput) {
  const std::string lf =
      "ltm virtual v {\n    destination /Common/1.1.1.1:80\n    rules {\n        r1\n    }\n}\n"
      "ltm pool p {\n    members {\n        m:80 {\n            address 1.1.1.1\n        }\n    }\n}\n";
  std::string crlf;
  // A carriage return goes before every line feed, so the two texts differ only in their line
  // ends. The checks below read exact values from the CRLF parse, which shows that no "\r" is left
  // in them.
  for (char ch : lf) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  const ParsedConfig a = parsed(lf);
  const ParsedConfig b = parsed(crlf);
  EXPECT_EQ(names(a), names(b));
  ASSERT_EQ(b.virtual_servers.size(), 1u);
  EXPECT_EQ(b.virtual_servers[0].destination, "/Common/1.1.1.1:80");
  EXPECT_EQ(b.virtual_servers[0].rules, std::vector<std::string_view>{"r1"});
  ASSERT_EQ(b.pools.size(), 1u);
  ASSERT_EQ(b.pools[0].members.size(), 1u);
  EXPECT_EQ(b.pools[0].members[0].address, "1.1.1.1");
}

}  // namespace
}  // namespace corvane::parse
