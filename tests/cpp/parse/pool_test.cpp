/*
 * Tests parse_pool on ltm pool blocks, along with the name helpers of ParsedPool and
 * ParsedPoolMember. The parsed helper fails the test on a parse error but still returns a default
 * pool, so later expectations report failures instead of reading an empty result. Cases cover
 * defaults, pool properties, members and their fqdn block, skipped lines and nested blocks,
 * failures inside a known block, and the name, partition and identity pieces split from names.
 */
#include "core/parse/pool.hpp"

#include <gtest/gtest.h>

#include <string>

#include "test_support.hpp"

namespace corvane::parse {
namespace {

using testing::error_text;
using testing::outcome_of;
using K = ParseErrorKind;

std::string err(std::string_view input, K kind) { return "Error(" + error_text(input, kind) + ")"; }

ParsedPool parsed(std::string_view text) {
  auto r = parse_pool(text);
  EXPECT_TRUE(r.ok()) << text << "\n" << outcome_of(r);
  return r.ok() ? std::move(r.value()) : ParsedPool{};
}

TEST(Pool, EmptyBodyGivesTheDefaults) {
  const ParsedPool p = parsed("ltm pool /Common/p { }");
  EXPECT_EQ(p.name, "/Common/p");
  EXPECT_TRUE(p.members.empty());
  EXPECT_EQ(p.lb_mode, "round-robin");
  EXPECT_EQ(p.partition, "Common");
  EXPECT_EQ(p.monitor, "");
  EXPECT_EQ(p.description, "");
  EXPECT_EQ(p.min_active_members, 0);
}

// A property whose value does not convert is skipped like any unknown line and keeps the earlier
// value. The monitor keeps its trailing space, and slow-ramp-time and the metadata block are
// skipped.
TEST(Pool, PropertiesAndSkippedLines) {
  const ParsedPool p = parsed(
      "ltm pool/Common/p {\n"
      "    load-balancing-mode least-connections-member\n"
      "    min-active-members 2\n"
      "    min-active-members two\n"
      "    monitor /Common/gateway_icmp \n"
      "    description \"web\"\n"
      "    partition Other\n"
      "    slow-ramp-time 10\n"
      "    metadata {\n"
      "        a b\n"
      "    }\n"
      "}\n");
  EXPECT_EQ(p.name, "/Common/p");  // the name may follow the keyword directly
  EXPECT_EQ(p.lb_mode, "least-connections-member");
  EXPECT_EQ(p.min_active_members, 2);  // "two" does not convert and is skipped
  EXPECT_EQ(p.monitor, "/Common/gateway_icmp ");
  EXPECT_EQ(p.description, "\"web\"");
  EXPECT_EQ(p.partition, "Other");
}

// A member with no settings keeps the defaults shown for a. Its destination is the address when
// one is set, otherwise the fqdn name. A ratio of 70000 does not convert, so that line is skipped
// and ratio stays 1.
TEST(Pool, Members) {
  const ParsedPool p = parsed(
      "ltm pool p {\n"
      "    members {\n"
      "        /Common/10.0.0.1:80 {\n"
      "            address 10.0.0.1\n"
      "        }\n"
      "        /Common/web.example:443 {\n"
      "            fqdn {\n"
      "                autopopulate enabled\n"
      "                name web.example\n"
      "            }\n"
      "            ratio 70000\n"
      "            connection-limit 0\n"
      "            priority-group 3\n"
      "            session monitor-enabled\n"
      "            state up\n"
      "            monitor /Common/http\n"
      "        }\n"
      "    }\n"
      "}");
  ASSERT_EQ(p.members.size(), 2u);
  const ParsedPoolMember& a = p.members[0];
  EXPECT_EQ(a.name, "/Common/10.0.0.1:80");
  EXPECT_EQ(a.address, "10.0.0.1");
  EXPECT_EQ(a.session, "");
  EXPECT_EQ(a.state, "");
  EXPECT_EQ(a.monitor, "default");
  EXPECT_EQ(a.priority_group, 0);
  EXPECT_EQ(a.ratio, 1);
  EXPECT_EQ(a.fqdn.autopopulate, "disabled");
  EXPECT_EQ(a.fqdn.name, "none");
  EXPECT_EQ(a.destination(), "10.0.0.1");
  const ParsedPoolMember& b = p.members[1];
  EXPECT_EQ(b.address, "");
  EXPECT_EQ(b.fqdn.autopopulate, "enabled");
  EXPECT_EQ(b.fqdn.name, "web.example");
  EXPECT_EQ(b.destination(), "web.example");
  EXPECT_EQ(b.ratio, 1);
  EXPECT_EQ(b.priority_group, 3);
  EXPECT_EQ(b.session, "monitor-enabled");
  EXPECT_EQ(b.state, "up");
  EXPECT_EQ(b.monitor, "/Common/http");
}

// Members do not build up across blocks: the list from the last block is the one kept.
TEST(Pool, ASecondMembersBlockReplacesTheFirst) {
  const ParsedPool p = parsed(
      "ltm pool p {\n members {\n  a:80 {\n   address 1\n  }\n }\n members {\n  b:80 {\n   address 2\n  }\n }\n}");
  ASSERT_EQ(p.members.size(), 1u);
  EXPECT_EQ(p.members[0].name, "b:80");
}

// The name runs to the next white space, so in p{ } and {\n} the brace becomes part of the name.
// The block's opening brace is then missing at the }.
TEST(Pool, FailsWhereTheGrammarStops) {
  const struct {
    std::string_view input;
    std::string expected;
  } cases[] = {
      {"ltm pool", err("", K::IsNot)},
      {"ltm pool p", err("", K::Tag)},
      {"ltm pool p{ }", err("}", K::Tag)},
      {"ltm pool {\n}", err("}", K::Tag)},
      {"ltm pool p {\n { x }\n}", err("{ x }\n}", K::Tag)},
      {"ltm pool p {\n monitor m\n", err("", K::Tag)},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome_of(parse_pool(c.input)), c.expected) << c.input;
}

TEST(Pool, NameAndPartitionComponents) {
  // A pool whose name is a folder path keeps it whole: the pattern would read the folder as the
  // name and the rest as a service name, and pools of two folders would share a name. Members and
  // other names are read by the pattern.
  const struct {
    std::string_view name;
    std::string_view pool_component;
    std::string_view member_component;
    std::string_view partition;
  } cases[] = {
      {"/Common/app_pool", "app_pool", "app_pool", "Common"},
      {"app_pool", "app_pool", "app_pool", "Dflt"},
      {"/Other/p", "p", "p", "Other"},
      {"//x", "//x", "//x", "Dflt"},  // no match: the whole name, and the default partition
      {"/Tenant/app/web_pool", "/Tenant/app/web_pool", "app", "Tenant"},
      {"/Tenant/other/web_pool", "/Tenant/other/web_pool", "other", "Tenant"},
      {"Common//vs1", "vs1", "vs1", "Common"},
      {"/T/A:80", "A", "A", "T"},
  };
  // For /Tenant/app/web_pool, the pool keeps the whole path while the member identity reads app,
  // and both report Tenant as the partition. //x matches nothing, so each keeps it whole and the
  // fallback partition applies.
  for (const auto& c : cases) {
    ParsedPool pool;
    pool.name = c.name;
    ParsedPoolMember member;
    member.name = c.name;
    EXPECT_EQ(pool.name_component(), c.pool_component) << c.name;
    EXPECT_EQ(member.identity().name, c.member_component) << c.name;
    EXPECT_EQ(pool.partition_or("Dflt"), c.partition) << c.name;
  }
}

TEST(Pool, BlocksHoldingBlocksAreSkippedWhole) {
  // Metadata on every member, as configuration tooling writes it, and a pool-level block.
  const ParsedPool p = parsed(
      "ltm pool /Common/web {\n"
      "    members {\n"
      "        /Common/a:80 {\n"
      "            address 10.0.0.1\n"
      "            metadata {\n"
      "                source {\n"
      "                    value declaration\n"
      "                }\n"
      "            }\n"
      "            ratio 3\n"
      "        }\n"
      "        /Common/b:80 {\n"
      "            metadata {\n"
      "                source {\n"
      "                    value declaration\n"
      "                }\n"
      "            }\n"
      "            address 10.0.0.2\n"
      "        }\n"
      "    }\n"
      "    extra { nested { x y } }\n"
      "    monitor /Common/http\n"
      "}\n");
  // Nested blocks are skipped whole, so the lines after them still reach the right member and the
  // pool.
  ASSERT_EQ(p.members.size(), 2u);
  EXPECT_EQ(p.members[0].ratio, 3);
  EXPECT_EQ(p.members[1].address, "10.0.0.2");
  EXPECT_EQ(p.monitor, "/Common/http");
}

TEST(Pool, AKnownBlockThatFailsFailsThePool) {
  // "members" and "fqdn" are the levels' own blocks: when one cannot be read, no skipped
  // alternative may take a part of it and leave the rest to be read as the pool's own lines.
  const std::string_view members = "members {\n";
  const struct {
    std::string_view name;
    std::string_view body;  // the pool's body, from its members block on
  } cases[] = {
      {"comment in members", "members {\n  # note\n  /Common/a:80 {\n   address 1\n  }\n }\n monitor m\n}\n"},
      {"nested block in fqdn", "members {\n  m {\n   fqdn { a { b } }\n  }\n }\n}"},
      {"fqdn pair without a value", "members {\n  m {\n   fqdn {\n    name\n   }\n  }\n }\n monitor m\n}\n"},
      {"brace on the next line", "members\n {\n  m {\n   fqdn\n  {\n name\n }\n }\n }\n}\n"},
  };
  for (const auto& c : cases) {
    const std::string text = "ltm pool p {\n " + std::string(c.body);
    // The expected Tag error starts at the members keyword, found by its first seven characters so
    // that members followed by a line break also matches.
    const std::string_view at_members = std::string_view(text).substr(text.find(members.substr(0, 7)));
    EXPECT_EQ(outcome_of(parse_pool(text)), err(at_members, K::Tag)) << c.name;
  }
}

// A member block may be empty, with or without white space inside, and reading goes on with the
// next member and the pool's monitor.
TEST(Pool, AMemberMayHaveNoProperties) {
  for (std::string_view body : {"{ }", "{}", "{\n\t\r\n  }"}) {
    const std::string text = "ltm pool p {\n members {\n  /Common/10.0.0.1:80 " + std::string(body) +
                             "\n  /Common/10.0.0.2:80 {\n   ratio 2\n  }\n }\n monitor m\n}\n";
    const ParsedPool p = parsed(text);
    ASSERT_EQ(p.members.size(), 2u) << body;
    EXPECT_EQ(p.members[0].name, "/Common/10.0.0.1:80");
    EXPECT_EQ(p.members[0].destination(), "none");  // the default fqdn name
    EXPECT_EQ(p.members[1].ratio, 2);
    EXPECT_EQ(p.monitor, "m");
  }
}

// Identity takes the last path segment and drops a %n route domain. The port follows a colon after
// an IPv4 address or a name, and a dot after an IPv6 address; with no separator the port is empty.
TEST(Pool, MemberIdentityFromItsPath) {
  const struct {
    std::string_view path;
    std::string_view name;
    std::string_view port;
  } cases[] = {
      {"/Common/10.0.0.1:80", "10.0.0.1", "80"},
      {"/Common/10.0.0.1%2:https", "10.0.0.1", "https"},
      {"10.0.0.1:any", "10.0.0.1", "any"},
      {"/Common/2001:db8::1%3.80", "2001:db8::1", "80"},
      {"/Common/2001:db8::1", "2001:db8::1", ""},  // no "." after an IPv6 address: no port
      {"fe80::1%7", "fe80::1", ""},
      {"/Common/::ffff:10.0.0.1.443", "::ffff:10.0.0.1", "443"},
      {"/Common/node1", "node1", ""},
      {"/Common/a.b:80", "a.b", "80"},
      {"//y", "//y", ""},
  };
  for (const auto& c : cases) {
    ParsedPoolMember member;
    member.name = c.path;
    EXPECT_EQ(member.identity().name, c.name) << c.path;
    EXPECT_EQ(member.identity().port, c.port) << c.path;
  }
}

// Names read from text behave like names set directly: an unmatched pool or member name is kept
// whole, and the partition falls back to the argument.
TEST(Pool, AnUnmatchedNameFromTextIsKeptWhole) {
  const ParsedPool p = parsed("ltm pool //x {\n members {\n  //y {\n   address 1\n  }\n }\n}");
  EXPECT_EQ(p.name_component(), "//x");
  EXPECT_EQ(p.partition_or("Common"), "Common");
  ASSERT_EQ(p.members.size(), 1u);
  EXPECT_EQ(p.members[0].identity().name, "//y");
}

}  // namespace
}  // namespace corvane::parse
