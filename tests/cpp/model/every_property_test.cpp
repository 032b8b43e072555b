// Each stanza sets every property the parser knows, each to its own value, and the JSON of the
// record it becomes must hold each value under its own key: a property row that fills the wrong
// field, a conversion that drops one, or a field the writer leaves out all show here.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "../serial/read_back.hpp"
#include "core/model/from_parsed.hpp"
#include "core/parse/partition.hpp"
#include "core/parse/pool.hpp"
#include "core/parse/snatpool.hpp"
#include "core/parse/virtual.hpp"
#include "core/serial/json_writer.hpp"

namespace corvane::model {
namespace {

using serial::testing::Node;

// A JSON text read back as a tree, members sorted by key so that only keys and values count.
Node tree_of_json(std::string_view json) {
  // The reader reports failure through a non-empty error text; streaming the JSON into the
  // expectation shows the offending text when it fails.
  const auto read = serial::testing::read_json(json);
  EXPECT_EQ(read.error, "") << json;
  // Sorting members by key lets the written object and the expected literal list keys in different
  // orders, as the Virtual case does, while missing, extra or differently valued keys still
  // differ.
  return serial::testing::sorted_by_key(read.node);
}

// The tree of the JSON written for the record that one parsed stanza becomes.
template <class Parsed>
Node written_tree(const parse::ParseResult<Parsed>& parsed) {
  // A failed parse is reported here and yields an empty tree, so value() is never called on a
  // failure and the equality check in the test fails as well.
  EXPECT_TRUE(parsed.ok());
  if (!parsed.ok()) return {};
  // This is the chain under test: the parsed stanza becomes an owned record through from_parsed,
  // then JSON text through the writer, then a sorted tree again.
  return tree_of_json(serial::to_json(from_parsed(parsed.value())));
}

// Returns the first member of a map node whose key equals key, or null when none does; the flag
// test relies on the null to tell an omitted key from one written as false.
const Node* member(const Node& map, std::string_view key) {
  for (const auto& [name, value] : map.members) {
    // Keys are matched exactly, with no folding of dashes and underscores, so vlans_enabled and
    // vlans-enabled are distinct.
    if (name == key) return &value;
  }
  return nullptr;
}

TEST(EveryProperty, Partition) {
  // The route domain must come back as the JSON number 17, not a string, and the description under
  // its own key.
  EXPECT_EQ(written_tree(parse::parse_partition("auth partition part-every {\n"
                                                "    default-route-domain 17\n"
                                                "    description part-desc\n"
                                                "}\n")),
            tree_of_json(R"({"name": "part-every", "default-route-domain": 17, "description": "part-desc"})"));
}

TEST(EveryProperty, Virtual) {
  // Each property carries a value no other property uses, so a value under the wrong key shows as
  // a mismatch. The expected keys pin the writer's mix of dashed and underscored names, the route
  // domain kept in the destination, the partition line kept as written, a profile without context
  // written with its name alone, and policies as pairs of name and lines.
  EXPECT_EQ(written_tree(parse::parse_virtual("ltm virtual /Common/vs-every {\n"
                                              "    creation-time 2024-01-02:03:04:05\n"
                                              "    description vs-desc\n"
                                              "    destination /Common/10.1.1.1%3:443\n"
                                              "    disabled\n"
                                              "    fw-enforced-policy /Common/fw-every\n"
                                              "    ip-protocol tcp\n"
                                              "    last-modified-time 2024-06-07:08:09:10\n"
                                              "    mask 255.255.255.0\n"
                                              "    partition vs-partition\n"
                                              "    policies {\n"
                                              "        /Common/policy-every {\n"
                                              "            policy-line-a\n"
                                              "            policy-line-b\n"
                                              "        }\n"
                                              "    }\n"
                                              "    pool /Common/vs-pool\n"
                                              "    profiles {\n"
                                              "        /Common/profile-plain { }\n"
                                              "        /Common/profile-context {\n"
                                              "            context clientside\n"
                                              "        }\n"
                                              "    }\n"
                                              "    rules {\n"
                                              "        /Common/rule-a\n"
                                              "        /Common/rule-b\n"
                                              "    }\n"
                                              "    security-log-profiles {\n"
                                              "        /Common/log-every\n"
                                              "    }\n"
                                              "    source 10.0.0.0/8\n"
                                              "    source-address-translation {\n"
                                              "        pool /Common/snat-every\n"
                                              "        type snat\n"
                                              "    }\n"
                                              "    translate-address enabled\n"
                                              "    translate-port disabled\n"
                                              "    vlans {\n"
                                              "        /Common/vlan-every\n"
                                              "    }\n"
                                              "    vlans-enabled\n"
                                              "}\n")),
            tree_of_json(R"({
              "name": "/Common/vs-every",
              "destination": "/Common/10.1.1.1%3:443",
              "description": "vs-desc",
              "partition": "vs-partition",
              "ip-protocol": "tcp",
              "creation-time": "2024-01-02:03:04:05",
              "last-modified-time": "2024-06-07:08:09:10",
              "profiles": [{"name": "/Common/profile-plain"},
                           {"name": "/Common/profile-context", "context": "clientside"}],
              "mask": "255.255.255.0",
              "pool": "/Common/vs-pool",
              "source-address-translation": {"type": "snat", "pool": "/Common/snat-every"},
              "translate_address": "enabled",
              "translate_port": "disabled",
              "vlans": ["/Common/vlan-every"],
              "vlans_enabled": true,
              "source": "10.0.0.0/8",
              "disabled": true,
              "rules": ["/Common/rule-a", "/Common/rule-b"],
              "policies": [["/Common/policy-every", ["policy-line-a", "policy-line-b"]]],
              "fw_enforced_policy": "/Common/fw-every",
              "security_log_profiles": ["/Common/log-every"]
            })"));
}

// Both flags are true above, so a swap of their rows would not show there.
TEST(EveryProperty, VirtualFlagsEachSetOnlyTheirOwnField) {
  // There is one stanza per flag, naming the JSON key it must set and the key of the other flag,
  // which must stay absent.
  const struct {
    std::string_view line;
    std::string_view set, unset;
  } cases[] = {
      {"disabled", "disabled", "vlans_enabled"},
      {"vlans-enabled", "vlans_enabled", "disabled"},
  };
  // Each case is checked on its own record, so a row that set both fields would fail on the unset
  // key.
  for (const auto& c : cases) {
    // For the first case the stanza body is the single line disabled, so only that flag can be on.
    const std::string text = "ltm virtual /Common/v {\n    " + std::string(c.line) + "\n}\n";
    // The stanza goes through the same parse, convert and write chain as the full tests above.
    const Node tree = written_tree(parse::parse_virtual(text));
    const Node* set = member(tree, c.set);
    // ASSERT ends the test before a null pointer is dereferenced when the key is missing;
    // streaming c.line names the failing case.
    ASSERT_NE(set, nullptr) << c.line;
    // A set flag is written as JSON true, which the read-back tree holds as the scalar text true.
    EXPECT_EQ(set->scalar, "true") << c.line;
    EXPECT_EQ(member(tree, c.unset), nullptr) << c.line;  // false is left out
  }
}

// The member's name keeps its path's name component and differs from its address, so neither
// can stand in for the other; the pool's partition comes from its path, not its partition line.
TEST(EveryProperty, PoolWithAMemberAndItsFqdn) {
  // The expected tree checks several things: the pool name loses its partition, and the member
  // name is the path's address part without the port. The port is written separately as a string,
  // the destination comes from the address line, and the partition key is the path's partition
  // rather than the partition line's value.
  EXPECT_EQ(written_tree(parse::parse_pool("ltm pool /Tenant9/pool-every {\n"
                                           "    description pool-desc\n"
                                           "    load-balancing-mode ratio-member\n"
                                           "    members {\n"
                                           "        /Tenant9/10.2.2.2:8080 {\n"
                                           "            address 10.3.3.3\n"
                                           "            fqdn {\n"
                                           "                autopopulate enabled\n"
                                           "                name members.example\n"
                                           "            }\n"
                                           "            monitor /Common/member-mon\n"
                                           "            priority-group 3\n"
                                           "            ratio 5\n"
                                           "            session user-disabled\n"
                                           "            state user-down\n"
                                           "        }\n"
                                           "    }\n"
                                           "    min-active-members 7\n"
                                           "    monitor /Common/pool-mon\n"
                                           "    partition pool-partition-line\n"
                                           "}\n")),
            tree_of_json(R"({
              "name": "pool-every",
              "members": [{
                "name": "10.2.2.2",
                "destination": "10.3.3.3",
                "priority-group": 3,
                "session": "user-disabled",
                "state": "user-down",
                "fqdn": {"autopopulate": "enabled", "name": "members.example"},
                "monitor": "/Common/member-mon",
                "ratio": 5,
                "port": "8080"
              }],
              "monitor": "/Common/pool-mon",
              "description": "pool-desc",
              "min-active-members": 7,
              "load-balancing-mode": "ratio-member",
              "partition": "Tenant9"
            })"));
}

TEST(EveryProperty, SnatPool) {
  // Unlike the pool, a SNAT pool keeps its full path as its name, takes its partition from the
  // partition line, and writes its members as full paths in stanza order.
  EXPECT_EQ(written_tree(parse::parse_snatpool("ltm snatpool /Tenant3/sp-every {\n"
                                               "    members {\n"
                                               "        /Tenant3/10.9.9.1\n"
                                               "        /Tenant3/10.9.9.2\n"
                                               "    }\n"
                                               "    partition sp-partition\n"
                                               "}\n")),
            tree_of_json(R"({"name": "/Tenant3/sp-every", "members": ["/Tenant3/10.9.9.1", "/Tenant3/10.9.9.2"],
                             "partition": "sp-partition"})"));
}

}  // namespace
}  // namespace corvane::model
