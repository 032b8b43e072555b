/*
 * Checks the JSON writer in three ways. A table of records, each with the exact text expected,
 * shows the order of fields and which values the writer leaves out. Direct calls to
 * append_json_string show which bytes get escaped and how. A full configuration, enlarged with
 * awkward texts, is parsed back with RapidJSON and compared with the tree that replaying the write
 * walk builds. One more test shows that an absent optional, emitted on its own, becomes null.
 */
#include "core/serial/json_writer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "read_back.hpp"
#include "sample_records.hpp"

namespace corvane::serial {
namespace {

using testing::awkward_texts;
using testing::expected_tree;
using testing::read_json;
using testing::stored_path;

// One row of the table: a label printed on failure, the writer's output (computed when the array
// is built, so a throwing writer fails the test before any comparison), and the exact text
// expected.
struct Case {
  std::string_view what;
  std::string written;
  std::string_view expected;
};

// A member with only its name set, so every other field keeps its default and a row's output
// reflects only the fields that row changes.
model::PoolMember member_named(std::string name) {
  model::PoolMember member;
  member.name = stored_path(std::move(name));
  return member;
}

// The expected texts encode the omission rules: the blank description row loses its description
// while " d " is written with its spaces, and an empty Virtual still writes its plain texts as "".
TEST(JsonWriter, WritesFieldsInTableOrderAndLeavesOutWhatTheRulesOmit) {
  model::Virtual flags;
  flags.vlans_enabled = true;
  flags.disabled = true;
  model::Virtual policies;
  policies.policies = {{"/Common/asm", {"enabled", "legacy"}}, {"/Common/empty", {}}};

  // Expected output is only the name: " Disabled", "Default " and ratio 1 are dropped despite case
  // and surrounding spaces, and the fqdn name "ignored" is dropped along with its autopopulate.
  model::PoolMember usual_values = member_named("m");
  usual_values.fqdn = {" Disabled", "ignored"};
  usual_values.monitor = "Default ";
  usual_values.ratio = 1;
  // Here the empty monitor, ratio 0, priority group 2 and the enabled fqdn are all written, while
  // the destination "\t " does not appear in the expected text.
  model::PoolMember unusual_values = member_named("m");
  unusual_values.fqdn = {"enabled", "node.example"};
  unusual_values.monitor = "";
  unusual_values.ratio = 0;
  unusual_values.priority_group = 2;
  unusual_values.destination = "\t ";

  // "ROUND-ROBIN " and "COMMON" are left out like usual values; the empty mode and partition below
  // are written as "", and the monitor " " appears in neither output.
  model::Pool pool_usual;
  pool_usual.name = stored_path("web");
  pool_usual.lb_mode = "ROUND-ROBIN ";
  pool_usual.partition = "COMMON";
  model::Pool pool_empty_texts;
  pool_empty_texts.name = stored_path("web");
  pool_empty_texts.lb_mode = "";
  pool_empty_texts.partition = "";
  pool_empty_texts.monitor = " ";

  // A partition of spaces is written for a SNAT pool, unlike the pool's.
  model::SnatPool snat_pool_spaces;
  snat_pool_spaces.partition = "  ";

  const Case cases[] = {
      {"partition", to_json(testing::partition_p5()), R"({"name":"P","default-route-domain":5})"},
      {"blank description", to_json(model::Partition{"P", 0, "  \xE3\x80\x80"}),
       R"({"name":"P","default-route-domain":0})"},
      {"description", to_json(model::Partition{"P", 65535, " d "}),
       R"({"name":"P","default-route-domain":65535,"description":" d "})"},
      {"empty LTM", to_json(model::LTM{}), R"({"partitions":[],"virtual_servers":[],"pools":[],"snat_pools":[]})"},
      {"sample virtual", to_json(testing::sample_virtual()),
       R"({"name":"/Common/vs1","destination":"/Common/10.1.1.1:80","partition":"Common","ip-protocol":"tcp",)"
       R"("profiles":[{"name":"/Common/tcp"}],"mask":"255.255.255.255","pool":"/Common/web_pool",)"
       R"("source-address-translation":{"type":"automap"},"translate_address":"enabled","translate_port":"enabled",)"
       R"("source":"0.0.0.0/0"})"},
      {"empty virtual", to_json(model::Virtual{}),
       R"({"name":"","destination":"","ip-protocol":"","mask":"","translate_address":"","translate_port":"",)"
       R"("source":""})"},
      {"true flags", to_json(flags),
       R"({"name":"","destination":"","ip-protocol":"","mask":"","translate_address":"","translate_port":"",)"
       R"("vlans_enabled":true,"source":"","disabled":true})"},
      {"policies", to_json(policies),
       R"({"name":"","destination":"","ip-protocol":"","mask":"","translate_address":"","translate_port":"",)"
       R"("source":"","policies":[["/Common/asm",["enabled","legacy"]],["/Common/empty",[]]]})"},
      {"automap snat", to_json(model::Snat{"automap", ""}), R"({"type":"automap"})"},
      {"profile with context", to_json(model::Profile{"/Common/tcp", "clientside"}),
       R"({"name":"/Common/tcp","context":"clientside"})"},
      {"default member", to_json(model::PoolMember{}), R"({"name":""})"},
      {"member with usual values", to_json(usual_values), R"({"name":"m"})"},
      {"member with unusual values", to_json(unusual_values),
       R"({"name":"m","priority-group":2,"fqdn":{"autopopulate":"enabled","name":"node.example"},)"
       R"("monitor":"","ratio":0})"},
      {"fqdn", to_json(model::MemberFqdn{"", ""}), R"({"autopopulate":"","name":""})"},
      {"pool with usual mode and partition", to_json(pool_usual), R"({"name":"web"})"},
      {"pool with empty mode and partition", to_json(pool_empty_texts),
       R"({"name":"web","load-balancing-mode":"","partition":""})"},
      {"empty snat pool", to_json(model::SnatPool{}), R"({"name":"","members":[]})"},
      {"snat pool partition of spaces", to_json(snat_pool_spaces), R"({"name":"","members":[],"partition":"  "})"},
  };
  // The label names the failing row, since every row shares one line.
  for (const auto& c : cases) EXPECT_EQ(c.written, c.expected) << c.what;
}

// Emitting an empty optional through emit_value writes null, unlike the record fields above, where
// an absent value is left out.
TEST(JsonWriter, WritesAnAbsentOptionalThatIsKeptAsNull) {
  std::string out;
  JsonEmitter emitter(out);
  emit_value(emitter, std::optional<model::Text>{});
  EXPECT_EQ(out, "null");
}

TEST(JsonWriter, EscapesOnlyQuotesBackslashesAndControlCharacters) {
  const struct {
    std::string_view text;
    std::string_view expected;
  } cases[] = {
      {"", R"("")"},
      {"plain / text", R"("plain / text")"},
      {R"(say "hi" \ bye)", R"("say \"hi\" \\ bye")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string_view("\0\x01\x1B\x1F", 4), R"("\u0000\u0001\u001b\u001f")"},
      {"\x7F", "\"\x7F\""},
      {"caf\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80 \xE2\x80\xA8", "\"caf\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80 \xE2\x80\xA8\""},
      {"</script>", R"("</script>")"},
      // escapes on either side of eight-byte boundaries, among bytes above 0x7F
      {"0123456\"89abcdef\x1F", R"("0123456\"89abcdef\u001f")"},
      {"01234567\\", R"("01234567\\")"},
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\n\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\t",
       "\"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\\n\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\\t\""},
      {"\x7F\x80\xFF\x20!#[]\x5B\x5D\x60~", "\"\x7F\x80\xFF !#[][]`~\""},
  };
  // Each case starts from an empty string, so the output is exactly the quoted form; in
  // "01234567\\" the backslash sits at index 8, the first byte of the second eight-byte block.
  for (const auto& c : cases) {
    std::string out;
    append_json_string(out, c.text);
    EXPECT_EQ(out, c.expected);
  }
}

// Every awkward text goes into SNAT pool members and into a partition name and description, with
// route domain 7. The parsed tree is compared with the tree from emit_record, so both values and
// member order must match; the ASSERT stops first on a parse error and prints the JSON.
TEST(JsonWriter, ReadsBackAsTheSameValuesThroughRapidJson) {
  model::SnatPool awkward;
  awkward.name = stored_path("/Common/awkward");
  awkward.members = awkward_texts();
  model::LTM configuration = testing::full_configuration();
  configuration.snat_pools.push_back(awkward);
  for (const auto& text : awkward_texts()) configuration.partitions.push_back({text, 7, text});

  const std::string json = to_json(configuration);
  const auto read = read_json(json);
  ASSERT_EQ(read.error, "") << json;
  EXPECT_EQ(read.node, expected_tree(configuration));
}

}  // namespace
}  // namespace corvane::serial
