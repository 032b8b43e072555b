#include "core/parse/virtual.hpp"

#include <gtest/gtest.h>

#include <string>

#include "test_support.hpp"

namespace corvane::parse {
namespace {

using testing::error_text;
using testing::outcome_of;
using K = ParseErrorKind;
using Items = std::vector<std::string_view>;

std::string err(std::string_view input, K kind) { return "Error(" + error_text(input, kind) + ")"; }

ParsedVirtual parsed(std::string_view text) {
  auto r = parse_virtual(text);
  EXPECT_TRUE(r.ok()) << text << "\n" << outcome_of(r);
  return r.ok() ? std::move(r.value()) : ParsedVirtual{};
}

TEST(Virtual, AFullStanza) {
  const std::string_view text =
      "ltm virtual /Common/web_vs  {\n"
      "    creation-time 2023-01-01:10:00:00\n"
      "    description \"Main site\"  \n"
      "    destination /Common/10.0.0.1:443  \n"
      "    ip-protocol tcp\n"
      "    last-modified-time 2023-02-01:10:00:00\n"
      "    mask 255.255.255.255\n"
      "    metadata {\n"
      "        owner ops\n"
      "    }\n"
      "    partition Common\n"
      "    policies {\n"
      "        /Common/p1 { }\n"
      "        /Common/p2 {\n"
      "            a 1\n"
      "            b\n"
      "        }\n"
      "    }\n"
      "    pool  /Common/web_pool \n"
      "    profiles {\n"
      "        /Common/http { }\n"
      "        /Common/tcp {\n"
      "            context clientside\n"
      "        }\n"
      "    }\n"
      "    rate-limit disabled\n"
      "    rules {\n"
      "        /Common/r1\n"
      "        \"/Common/r 2\"\n"
      "    }\n"
      "    security-log-profiles {\n"
      "        \"Log illegal requests\"\n"
      "    }\n"
      "    source 0.0.0.0/0\n"
      "    source-address-translation {\n"
      "        pool /Common/snat1\n"
      "        type snat\n"
      "    }\n"
      "    fw-enforced-policy /Common/fw\n"
      "    translate-address enabled\n"
      "    translate-port enabled\n"
      "    vlans {\n"
      "        /Common/external\n"
      "    }\n"
      "    vlans-enabled\n"
      "    disabled\n"
      "}\n";
  const ParsedVirtual v = parsed(text);
  EXPECT_EQ(v.name, "/Common/web_vs");
  EXPECT_EQ(v.creation_time, "2023-01-01:10:00:00");
  EXPECT_EQ(v.description, "\"Main site\"  ");
  EXPECT_EQ(v.destination, "/Common/10.0.0.1:443");
  EXPECT_EQ(v.ip_protocol, "tcp");
  EXPECT_EQ(v.last_modified_time, "2023-02-01:10:00:00");
  EXPECT_EQ(v.mask, "255.255.255.255");
  EXPECT_EQ(v.partition, "Common");
  ASSERT_EQ(v.policies.size(), 2u);
  EXPECT_EQ(v.policies[0].name, "/Common/p1");
  EXPECT_TRUE(v.policies[0].lines.empty());
  EXPECT_EQ(v.policies[1].name, "/Common/p2");
  EXPECT_EQ(v.policies[1].lines, (Items{"a 1", "b"}));
  EXPECT_EQ(v.pool, "/Common/web_pool");
  ASSERT_EQ(v.profiles.size(), 2u);
  EXPECT_EQ(v.profiles[0].name, "/Common/http");
  EXPECT_FALSE(v.profiles[0].context.has_value());
  EXPECT_EQ(v.profiles[1].name, "/Common/tcp");
  EXPECT_EQ(v.profiles[1].context, "clientside");
  EXPECT_EQ(v.rules, (Items{"/Common/r1", "/Common/r 2"}));
  EXPECT_EQ(v.security_log_profiles, (Items{"Log illegal requests"}));
  EXPECT_EQ(v.source, "0.0.0.0/0");
  EXPECT_EQ(v.snat.pool, "/Common/snat1");
  EXPECT_EQ(v.snat.type_, "snat");
  EXPECT_EQ(v.fw_enforced_policy, "/Common/fw");
  EXPECT_EQ(v.translate_address, "enabled");
  EXPECT_EQ(v.translate_port, "enabled");
  EXPECT_EQ(v.vlans, (Items{"/Common/external"}));
  EXPECT_TRUE(v.vlans_enabled);
  EXPECT_TRUE(v.disabled);
}

TEST(Virtual, OnlyADestinationLeavesEverythingElseAtItsDefault) {
  const ParsedVirtual v = parsed("ltm virtual vs {\n destination /Common/10.0.0.1:80\n}");
  EXPECT_EQ(v.name, "vs");
  EXPECT_EQ(v.destination, "/Common/10.0.0.1:80");
  EXPECT_TRUE(v.description.empty() && v.partition.empty() && v.pool.empty() && v.mask.empty());
  EXPECT_FALSE(v.creation_time || v.last_modified_time || v.fw_enforced_policy);
  EXPECT_TRUE(v.profiles.empty() && v.rules.empty() && v.vlans.empty() && v.policies.empty());
  EXPECT_TRUE(v.snat.type_.empty() && v.snat.pool.empty());
  EXPECT_FALSE(v.vlans_enabled || v.disabled);
}

TEST(Virtual, KeysSharingABeginningAndFlagLines) {
  const struct {
    std::string_view body;
    bool vlans_enabled;
    bool disabled;
  } cases[] = {
      {"vlans-enabled", true, false},
      {"vlans-disabled", false, false},
      {"enabled", false, false},
      {"disabled", false, true},
      {"disabled-by-x", false, true},  // the flag keyword is matched as a prefix
  };
  for (const auto& c : cases) {
    const std::string text = "ltm virtual v {\n " + std::string(c.body) + "\n}";
    const ParsedVirtual v = parsed(text);
    EXPECT_EQ(v.vlans_enabled, c.vlans_enabled) << c.body;
    EXPECT_EQ(v.disabled, c.disabled) << c.body;
  }
}

// Unknown lines, whether or not their first letter is that of a known key, are skipped and the
// properties around them are still read.
TEST(Virtual, UnknownLinesBesideKnownKeys) {
  const std::string_view unknown[] = {"persist { cookie }", "snat none", "translate-other x", "zone 1",
                                      "vlan-list { a }", "1 2", "mirror enabled"};
  for (const auto line : unknown) {
    const std::string text = "ltm virtual v {\n pool p1\n " + std::string(line) + "\n mask 255.0.0.0\n}";
    const ParsedVirtual v = parsed(text);
    EXPECT_EQ(v.pool, "p1") << line;
    EXPECT_EQ(v.mask, "255.0.0.0") << line;
  }
}

TEST(Virtual, LaterPropertiesReplaceEarlierOnes) {
  const ParsedVirtual v = parsed(
      "ltm virtual v {\n pool a\n pool b\n rules { r1 r2 }\n rules { r3 }\n"
      " source-address-translation { type automap }\n}");
  EXPECT_EQ(v.pool, "b");
  EXPECT_EQ(v.rules, (Items{"r3"}));
  EXPECT_EQ(v.snat.type_, "automap");
  EXPECT_EQ(v.snat.pool, "");
}

TEST(Virtual, OneLineBlocks) {
  const ParsedVirtual v = parsed("ltm virtual v { policies { /Common/p1 { } } rules { /Common/r1 } }");
  ASSERT_EQ(v.policies.size(), 1u);
  EXPECT_EQ(v.policies[0].name, "/Common/p1");
  EXPECT_EQ(v.rules, (Items{"/Common/r1"}));
}

TEST(Virtual, FailsWhereTheGrammarStops) {
  const struct {
    std::string_view input;
    std::string expected;
  } cases[] = {
      {"hello", err("hello", K::Tag)},
      {"ltm virtual /Common/vs {\n}", err("}", K::IsNot)},
      {"ltm virtual /Common/vs { }", err("}", K::IsNot)},
      {"ltm virtual/Common/vs {\n pool p\n}", err("/Common/vs {\n pool p\n}", K::MultiSpace)},
      {"ltm virtual ", err("", K::IsNot)},
      {"ltm virtual vs{\n pool p\n}", err("pool p\n}", K::Tag)},
      {"ltm virtual {\n pool p\n}", err("pool p\n}", K::Tag)},
      {"ltm virtual v {\n rules { /Common/r1}\n}", err("rules { /Common/r1}\n}", K::Tag)},
      {"ltm virtual v {\n pool p\n", err("", K::Tag)},
      // A context value runs to the line end ("all }"), so the entry takes the next closing brace
      // as its own and the stanza's is missing.
      {"ltm virtual v {\n profiles {\n  /Common/tcp { context all }\n }\n}", err("", K::Tag)},
      // Followed by another entry or property, the profiles block cannot close: as the first
      // property, it fails the stanza's repetition at its key.
      {"ltm virtual v {\n profiles {\n  /Common/tcp { context all }\n }\n pool p\n}",
       err("profiles {\n  /Common/tcp { context all }\n }\n pool p\n}", K::Tag)},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome_of(parse_virtual(c.input)), c.expected) << c.input;
}

TEST(Virtual, AKnownBlockThatFailsFailsTheStanzaAtItsKey) {
  // After other properties, so that the repetition ends at the key and the closing brace is
  // expected there; nothing after it is read as the stanza's own lines.
  for (std::string_view block : {
           "profiles {\n  /Common/tcp { context all }\n }",
           "profiles {\n  # note\n  /Common/tcp { }\n }",
           "source-address-translation {\n  type automap\n  pool\n }",
           "security-log-profiles { a b}",
           "policies {\n  /Common/p1 {\n  }\n  x\n }",
           "vlans\n {\n  /Common/v1}",
           "rules{ /Common/r1}",
       }) {
    const std::string tail = std::string(block) + "\n pool /Common/p\n destination /Common/10.0.0.1:80\n}\n";
    const std::string text = "ltm virtual v {\n ip-protocol tcp\n " + tail;
    EXPECT_EQ(outcome_of(parse_virtual(text)), err(tail, K::Tag)) << block;
  }
  // Lines whose first word only begins like a block key read as before.
  const ParsedVirtual v = parsed("ltm virtual v {\n vlans-enabled\n rules-x { a { b } }\n profiles\n pool p\n}");
  EXPECT_TRUE(v.vlans_enabled);
  EXPECT_EQ(v.pool, "p");
}

TEST(Virtual, BlocksHoldingBlocksAreSkippedWhole) {
  // The common shape: properties written after a persistence block are still read.
  auto r = parse_virtual(
      "ltm virtual /Common/app_vs {\n"
      "    destination /Common/10.0.0.10:443\n"
      "    ip-protocol tcp\n"
      "    persist {\n"
      "        /Common/source_addr {\n"
      "            default yes\n"
      "        }\n"
      "    }\n"
      "    pool /Common/app_pool\n"
      "    profiles {\n"
      "        /Common/http { }\n"
      "        /Common/tcp { }\n"
      "    }\n"
      "    source-address-translation {\n"
      "        type automap\n"
      "    }\n"
      "    translate-address enabled\n"
      "}\n");
  ASSERT_TRUE(r.ok()) << outcome_of(r);
  const ParsedVirtual& v = r.value();
  EXPECT_EQ(v.pool, "/Common/app_pool");
  ASSERT_EQ(v.profiles.size(), 2u);
  EXPECT_EQ(v.profiles[1].name, "/Common/tcp");
  EXPECT_EQ(v.snat.type_, "automap");
  EXPECT_EQ(v.translate_address, "enabled");
  EXPECT_EQ(r.rest(), "");

  // Braces are paired at any depth, on one line or many.
  auto deep = parse_virtual("ltm virtual v {\n a { b { \"x\" { } } c { } }\n pool p\n}");
  ASSERT_TRUE(deep.ok()) << outcome_of(deep);
  EXPECT_EQ(deep.value().pool, "p");
  // A word touching its brace opens a block too.
  auto touching = parse_virtual("ltm virtual v {\n metadata{ a{ } }\n pool p\n}");
  ASSERT_TRUE(touching.ok()) << outcome_of(touching);
  EXPECT_EQ(touching.value().pool, "p");
}

TEST(Virtual, BlocksThatDoNotPairKeepTheGrammarsOutcome) {
  const struct {
    std::string_view input;
    std::string expected;
  } cases[] = {
      // A one-level block is a word block as before.
      {"ltm virtual v {\n metadata {\n  a b\n }\n pool p\n}", "ok rest="},
      // Never balanced: a word block ends at the first inner brace and the stanza ends early.
      {"ltm virtual v {\n x {\n  a {\n   b { c {\n  }\n }\n pool p\n}", "ok rest=pool p\n}"},
      // Quotes are not special: the quoted brace closes the block, which then holds no block; the
      // line is read piecewise and the stanza ends early.
      {"ltm virtual v {\n x { \"}\" { } }\n pool p\n}", "ok rest=pool p\n}"},
      // One closing brace short: the block takes the stanza's brace and the stanza fails.
      {"ltm virtual v {\n metadata {\n  a {\n  }\n pool p\n}", err("", K::Tag)},
      // A known block key is never skipped whole: a failed rules list fails the stanza.
      {"ltm virtual v {\n rules { a { b}}\n pool p\n}", err("rules { a { b}}\n pool p\n}", K::Tag)},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome_of(parse_virtual(c.input)), c.expected) << c.input;
}

}  // namespace
}  // namespace corvane::parse
