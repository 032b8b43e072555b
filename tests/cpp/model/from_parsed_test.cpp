/*
 * Tests that converting parsed pool, SNAT pool and virtual-server stanzas into model records fills
 * names, partitions, settings and member lists as each case expects. pool_of and snatpool_of parse
 * a text and convert it. If parsing fails, they record the failure with the text and return a
 * default record, so the rest of the test still runs. The cases cover how header paths are split,
 * which defaults fill missing lines, and that members and lists keep their stanza order.
 */
#include "core/model/from_parsed.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/parse/pool.hpp"
#include "core/parse/snatpool.hpp"
#include "core/parse/virtual.hpp"

namespace corvane::model {
namespace {

using Texts = List<Text>;

Pool pool_of(std::string_view text) {
  auto parsed = parse::parse_pool(text);
  EXPECT_TRUE(parsed.ok()) << text;
  return parsed.ok() ? from_parsed(parsed.value()) : Pool{};
}

SnatPool snatpool_of(std::string_view text) {
  auto parsed = parse::parse_snatpool(text);
  EXPECT_TRUE(parsed.ok()) << text;
  return parsed.ok() ? from_parsed(parsed.value()) : SnatPool{};
}

TEST(FromParsed, PoolNameAndPartitionComeFromTheHeaderPath) {
  struct Case {
    std::string_view text;
    std::string name, partition;
  };
  // A "/Partition/name" header is split into its two parts, and a bare name gets the partition
  // "Common".
  const Case cases[] = {
      {"ltm pool /Common/web_pool { }", "web_pool", "Common"},
      {"ltm pool /Tenant/web { }", "web", "Tenant"},
      {"ltm pool web { }", "web", "Common"},
      // A "partition" line inside the stanza is not used.
      {"ltm pool /Tenant/web {\n partition Other\n}", "web", "Tenant"},
      // A name the path pattern does not match is kept whole.
      {"ltm pool //x { }", "//x", "Common"},
  };
  for (const Case& c : cases) {
    const Pool pool = pool_of(c.text);
    EXPECT_EQ(pool.name.val(), c.name) << c.text;
    EXPECT_EQ(std::string_view(pool.partition), c.partition) << c.text;
  }
}

TEST(FromParsed, PoolSettingsAndMembersInStanzaOrder) {
  const Pool pool = pool_of(
      "ltm pool /Common/p {\n"
      "    load-balancing-mode least-connections-member\n"
      "    min-active-members 2\n"
      "    monitor /Common/http\n"
      "    description \"two members\"\n"
      "    members {\n"
      "        /Common/10.0.0.2:80 {\n"
      "            address 10.0.0.2\n"
      "            priority-group 3\n"
      "            ratio 0\n"
      "            session monitor-enabled\n"
      "            state up\n"
      "            monitor /Common/icmp\n"
      "        }\n"
      "        /Common/web.example:443 {\n"
      "            fqdn {\n"
      "                autopopulate enabled\n"
      "                name web.example\n"
      "            }\n"
      "        }\n"
      "        //y {\n"
      "            address 10.0.0.9\n"
      "        }\n"
      "    }\n"
      "}");
  EXPECT_EQ(pool.lb_mode, "least-connections-member");
  EXPECT_EQ(pool.min_active_members, 2);
  EXPECT_EQ(pool.monitor, "/Common/http");
  ASSERT_EQ(pool.members.size(), 3u);

  const PoolMember& a = pool.members[0];
  EXPECT_EQ(a.name.val(), "10.0.0.2");
  EXPECT_EQ(a.destination, "10.0.0.2");
  EXPECT_EQ(a.priority_group, 3);
  // An explicit "ratio 0" is kept as 0 rather than replaced by the default of 1 that member b
  // gets.
  EXPECT_EQ(a.ratio, 0);
  EXPECT_EQ(a.session, "monitor-enabled");
  EXPECT_EQ(a.state, "up");
  EXPECT_EQ(a.monitor, "/Common/icmp");
  // A member with no fqdn block gets autopopulate "disabled" and name "none".
  EXPECT_EQ(a.fqdn.autopopulate, "disabled");
  EXPECT_EQ(a.fqdn.name, "none");

  // Without an address the destination is the FQDN name.
  const PoolMember& b = pool.members[1];
  // "/Common/web.example:443" reduces to "web.example" in the same way as an address member.
  EXPECT_EQ(b.name.val(), "web.example");
  EXPECT_EQ(b.destination, "web.example");
  EXPECT_EQ(b.fqdn.autopopulate, "enabled");
  // Missing monitor and ratio lines give "default" and 1.
  EXPECT_EQ(b.monitor, "default");
  EXPECT_EQ(b.ratio, 1);

  // "//y" does not fit the member path pattern, so it stays whole, just as "//x" does for a pool
  // name.
  EXPECT_EQ(pool.members[2].name.val(), "//y");
}

// Unlike a pool, a SNAT pool takes its partition value from the stanza's "partition" line, but
// only when the header name is a path. Case three shows "Other" winning over the path's "Common".
TEST(FromParsed, SnatPoolPartitionNeedsBothAPathPartitionAndAStanzaValue) {
  struct Case {
    std::string_view text;
    std::string partition;
  };
  // The first case has no partition line and gives an empty partition. The last has a bare name,
  // so its "partition Common" line is ignored.
  const Case cases[] = {
      {"ltm snatpool /Common/sp1 {\n members {\n  /Common/10.1.1.1\n  /Common/10.1.1.2\n }\n}", ""},
      {"ltm snatpool /Common/sp1 {\n members { a }\n partition Common\n}", "Common"},
      {"ltm snatpool /Common/sp1 {\n members { a }\n partition Other\n}", "Other"},
      {"ltm snatpool sp1 {\n members { a }\n partition Common\n}", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(std::string_view(snatpool_of(c.text).partition), c.partition) << c.text;

  const SnatPool sp = snatpool_of(cases[0].text);
  // A SNAT pool's name keeps its full path, whereas a pool's name is cut to its last component.
  EXPECT_EQ(sp.name.val(), "/Common/sp1");
  // Members are kept verbatim, prefixes included, in the order written.
  EXPECT_EQ(sp.members, (Texts{"/Common/10.1.1.1", "/Common/10.1.1.2"}));
}

TEST(FromParsed, VirtualCopiesEveryField) {
  auto parsed = parse::parse_virtual(
      "ltm virtual /Common/vs1 {\n"
      "    destination /Common/10.1.1.1:80\n"
      "    ip-protocol tcp\n"
      "    mask 255.255.255.255\n"
      "    partition Other\n"
      "    pool /Common/web_pool\n"
      "    profiles {\n"
      "        /Common/tcp { }\n"
      "        /Common/http {\n"
      "            context clientside\n"
      "        }\n"
      "    }\n"
      "    policies {\n"
      "        /Common/p1 {\n"
      "            a 1\n"
      "        }\n"
      "    }\n"
      "    rules {\n"
      "        /Common/r1\n"
      "    }\n"
      "    source-address-translation {\n"
      "        pool /Common/sp\n"
      "        type snat\n"
      "    }\n"
      "    vlans {\n"
      "        /Common/v1\n"
      "    }\n"
      "    vlans-enabled\n"
      "}");
  ASSERT_TRUE(parsed.ok());
  const Virtual vs = from_parsed(parsed.value());
  // A virtual server also keeps its full path as its name.
  EXPECT_EQ(vs.name.val(), "/Common/vs1");
  EXPECT_EQ(vs.destination.val(), "/Common/10.1.1.1:80");
  // The partition comes from the stanza, not from the name.
  EXPECT_EQ(vs.partition, "Other");
  EXPECT_EQ(vs.pool.val(), "/Common/web_pool");
  ASSERT_EQ(vs.profiles.size(), 2u);
  EXPECT_EQ(vs.profiles[0].name, "/Common/tcp");
  // A profile with an empty body has no context. A "context" line in the body is copied as its
  // value.
  EXPECT_FALSE(vs.profiles[0].context.has_value());
  EXPECT_EQ(vs.profiles[1].context, "clientside");
  ASSERT_EQ(vs.policies.size(), 1u);
  EXPECT_EQ(vs.policies[0].first, "/Common/p1");
  // A policy's body is kept as raw lines of text, here the single line "a 1".
  EXPECT_EQ(vs.policies[0].second, (Texts{"a 1"}));
  EXPECT_EQ(vs.rules, (Texts{"/Common/r1"}));
  EXPECT_EQ(vs.snat.type, "snat");
  EXPECT_EQ(vs.snat.pool, "/Common/sp");
  EXPECT_EQ(vs.vlans, (Texts{"/Common/v1"}));
  // The bare "vlans-enabled" line becomes a true flag, and the absent creation-time line leaves an
  // empty optional.
  EXPECT_TRUE(vs.vlans_enabled);
  EXPECT_FALSE(vs.creation_time.has_value());
}

}  // namespace
}  // namespace corvane::model
