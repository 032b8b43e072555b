/*
 * Checks the TOML writer against exact text and by reading it back. to_toml writes a record's
 * plain key/value lines first, with empty lists as inline "[]". It then writes tables and arrays
 * of tables depth first, each section after a blank line. append_toml_string quotes one basic
 * string. The round-trip test reads the writer's output back and compares it with an expected tree
 * sorted by key, so key order does not matter there.
 */
#include "core/serial/toml_writer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "read_back.hpp"
#include "sample_records.hpp"

namespace corvane::serial {
namespace {

using testing::awkward_texts;
using testing::expected_tree;
using testing::read_toml;
using testing::sorted_by_key;
using testing::stored_path;

// `what` names the case in a failure message, `written` is the writer's output and `expected` the
// exact text wanted.
struct Case {
  std::string_view what;
  std::string written;
  std::string_view expected;
};

TEST(TomlWriter, WritesLinesFirstThenTablesDepthFirst) {
  // With its context absent, the profile writes no context line.
  model::Profile without_context{"/Common/tcp", std::nullopt};

  model::Virtual lists_and_pairs;
  lists_and_pairs.name = stored_path("/Common/vs2");
  lists_and_pairs.vlans = {"/Common/internal", "/Common/external"};
  lists_and_pairs.vlans_enabled = true;
  // Written under the key creation-time. Empty fields such as mask still appear, as "".
  lists_and_pairs.creation_time = "2024-01-01:10:00:00";
  // Policies are written inline as nested arrays, even the one with an empty list.
  lists_and_pairs.policies = {{"/Common/asm", {"enabled", "legacy"}}, {"/Common/empty", {}}};
  // Each profile becomes a [[profiles]] section. Only the second writes a context line.
  lists_and_pairs.profiles = {{"/Common/tcp", std::nullopt}, {"/Common/http", "clientside"}};
  lists_and_pairs.snat = {"snat", "/Common/sp1"};

  model::PoolMember fqdn_member;
  fqdn_member.name = stored_path("node-a:443");
  fqdn_member.fqdn = {"enabled", "node-a.example"};
  fqdn_member.ratio = 2;
  model::Pool pool;
  pool.name = stored_path("web_pool");
  // Two identical members show that each gets its own [[pools.members]] section followed by its
  // [pools.members.fqdn] table.
  pool.members = {fqdn_member, fqdn_member};
  pool.monitor = "/Common/http";
  model::LTM configuration;
  configuration.partitions = {testing::partition_p5()};
  configuration.pools = {pool};

  // Within LTM, empty lists stay as inline lines before the sections, while the non-empty
  // partitions and pools move into [[...]] sections.
  const Case cases[] = {
      {"partition", to_toml(testing::partition_p5()), "name = \"P\"\ndefault-route-domain = 5\n"},
      {"empty LTM", to_toml(model::LTM{}), "partitions = []\nvirtual_servers = []\npools = []\nsnat_pools = []\n"},
      {"absent optional", to_toml(without_context), "name = \"/Common/tcp\"\n"},
      {"empty snat pool", to_toml(model::SnatPool{}), "name = \"\"\nmembers = []\n"},
      {"sample virtual", to_toml(testing::sample_virtual()),
       "name = \"/Common/vs1\"\n"
       "destination = \"/Common/10.1.1.1:80\"\n"
       "partition = \"Common\"\n"
       "ip-protocol = \"tcp\"\n"
       "mask = \"255.255.255.255\"\n"
       "pool = \"/Common/web_pool\"\n"
       "translate_address = \"enabled\"\n"
       "translate_port = \"enabled\"\n"
       "source = \"0.0.0.0/0\"\n"
       "\n"
       "[[profiles]]\n"
       "name = \"/Common/tcp\"\n"
       "\n"
       "[source-address-translation]\n"
       "type = \"automap\"\n"},
      {"lists and pairs", to_toml(lists_and_pairs),
       "name = \"/Common/vs2\"\n"
       "destination = \"\"\n"
       "ip-protocol = \"\"\n"
       "creation-time = \"2024-01-01:10:00:00\"\n"
       "mask = \"\"\n"
       "translate_address = \"\"\n"
       "translate_port = \"\"\n"
       "vlans = [\"/Common/internal\", \"/Common/external\"]\n"
       "vlans_enabled = true\n"
       "source = \"\"\n"
       "policies = [[\"/Common/asm\", [\"enabled\", \"legacy\"]], [\"/Common/empty\", []]]\n"
       "\n"
       "[[profiles]]\n"
       "name = \"/Common/tcp\"\n"
       "\n"
       "[[profiles]]\n"
       "name = \"/Common/http\"\n"
       "context = \"clientside\"\n"
       "\n"
       "[source-address-translation]\n"
       "type = \"snat\"\n"
       "pool = \"/Common/sp1\"\n"},
      {"tables inside arrays of tables", to_toml(configuration),
       "virtual_servers = []\n"
       "snat_pools = []\n"
       "\n"
       "[[partitions]]\n"
       "name = \"P\"\n"
       "default-route-domain = 5\n"
       "\n"
       "[[pools]]\n"
       "name = \"web_pool\"\n"
       "monitor = \"/Common/http\"\n"
       "\n"
       "[[pools.members]]\n"
       "name = \"node-a:443\"\n"
       "ratio = 2\n"
       "\n"
       "[pools.members.fqdn]\n"
       "autopopulate = \"enabled\"\n"
       "name = \"node-a.example\"\n"
       "\n"
       "[[pools.members]]\n"
       "name = \"node-a:443\"\n"
       "ratio = 2\n"
       "\n"
       "[pools.members.fqdn]\n"
       "autopopulate = \"enabled\"\n"
       "name = \"node-a.example\"\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.written, c.expected) << c.what;
}

TEST(TomlWriter, WritesBasicStringsWithTheEscapesTomlRequires) {
  const struct {
    std::string_view text;
    std::string_view expected;
  } cases[] = {
      {"", R"("")"},
      {R"(say "hi" \ bye)", R"("say \"hi\" \\ bye")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string_view("\0\x01\x1B\x1F\x7F", 5), R"("\u0000\u0001\u001B\u001F\u007F")"},
      {"'single' # not a comment", R"("'single' # not a comment")"},
      {"caf\xC3\xA9 \xF0\x9F\x98\x80 \xE2\x80\xA8", "\"caf\xC3\xA9 \xF0\x9F\x98\x80 \xE2\x80\xA8\""},
  };
  for (const auto& c : cases) {
    // append_toml_string appends to `out`, so `out` starts empty for each case.
    std::string out;
    append_toml_string(out, c.text);
    EXPECT_EQ(out, c.expected);
  }
}

TEST(TomlWriter, ReadsBackAsTheSameValuesThroughTomlplusplus) {
  model::SnatPool awkward;
  awkward.name = stored_path("/Common/awkward");
  awkward.members = awkward_texts();
  model::LTM configuration = testing::full_configuration();
  configuration.snat_pools.push_back(awkward);
  // Each awkward text is also used as both text fields of a partition with route domain 7.
  for (const auto& text : awkward_texts()) configuration.partitions.push_back({text, 7, text});

  const std::string toml = to_toml(configuration);
  const auto read = read_toml(toml);
  // On failure, the written TOML is printed for inspection.
  ASSERT_EQ(read.error, "") << toml;
  // The expected tree is sorted by key so the comparison does not depend on the order in which
  // fields were written.
  EXPECT_EQ(read.node, sorted_by_key(expected_tree(configuration)));
}

}  // namespace
}  // namespace corvane::serial
