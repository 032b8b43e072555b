// The field reader's rules, driven through the JSON reader (the shortest way to write events).
// Positions are the JSON reader's business and are cut off here; json_events_test checks them.
#include "core/serial/field_reader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/serial/readers.hpp"

namespace {

using namespace corvane;
using serial::from_json;

// Reads R from the text and returns its error without the position suffix. rfind takes the last "
// at line ", and an error with no position comes back whole.
template <class R>
std::string error_of(std::string_view json) {
  const auto result = from_json<R>(json);
  EXPECT_FALSE(result.record.has_value()) << json;  // a failed read builds nothing
  const std::size_t at = result.error.rfind(" at line ");
  return at == std::string::npos ? result.error : result.error.substr(0, at);
}

template <class R>
R read(std::string_view json) {
  auto result = from_json<R>(json);
  // The result converts to true only when a record was read.
  EXPECT_TRUE(result) << json << " -> " << result.error;
  // On failure the read defaults stand in for the record, so the test keeps going and reports
  // field mismatches instead of touching an empty optional.
  return result.record.value_or(serial::RecordSchema<R>::read_defaults());
}

// Builds depth copies of open followed by depth copies of close; for example, nested("[", "]", 3)
// gives "[[[]]]".
std::string nested(std::string_view open, std::string_view close, std::size_t depth) {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += open;
  for (std::size_t i = 0; i < depth; ++i) text += close;
  return text;
}

TEST(FieldReader, MappingReadsKnownKeysExactlyAndSkipsTheRest) {
  // "Name" differs from "name" only in case, so it is skipped like "comment" and "extra", whose
  // nested values are skipped whole.
  const auto partition = read<model::Partition>(
      R"({"Name":"x","comment":{"a":[1,{"b":null}],"c":true},"name":"P","default-route-domain":5,)"
      R"("description":"d","extra":[[],[[]]]})");
  EXPECT_EQ(partition.name, "P");
  EXPECT_EQ(partition.rd, 5);
  EXPECT_EQ(partition.description, "d");

  // A plain text under an unknown key is skipped just as a nested one is.
  const auto with_comment = read<model::LTM>(R"({"partitions":[],"virtual_servers":[],"pools":[],"snat_pools":[],"comment":"x"})");
  EXPECT_TRUE(with_comment.partitions.empty());

  // Keys differing only in case are unknown keys.
  EXPECT_EQ(error_of<model::Partition>(R"({"NAME":"P"})"), "missing field `name`");
}

TEST(FieldReader, UnknownKeysAreSkippedAtAnyDepth) {
  // One hundred thousand levels under an unknown key are accepted, while the same depth is refused
  // where a value is read, so skipping does not apply the nesting limit.
  const std::string json = R"({"deep":)" + nested("[", "]", 100000) + R"(,"name":"P"})";
  EXPECT_EQ(read<model::Partition>(json).name, "P");
  // Each open is the 5-byte {"a":, so offset 100000*5 falls just after the last one. Inserting "1"
  // there gives the innermost key a value and makes the text valid.
  const std::string maps = R"({"deep":)" + nested(R"({"a":)", "}", 100000).replace(100000 * 5, 0, "1") + R"(,"name":"P"})";
  EXPECT_EQ(read<model::Partition>(maps).name, "P");
}

// Only known fields are checked for repeats: the repeated "x" passes and "description" is
// reported. An empty text still counts as present.
TEST(FieldReader, DuplicateAndMissingFields) {
  const struct {
    std::string_view json;
    std::string_view error;
  } cases[] = {
      {R"({"name":"a","name":"b"})", "duplicate field `name`"},
      {R"({"name":"a","x":1,"x":2,"description":"","description":""})", "duplicate field `description`"},
      {R"({})", "missing field `name`"},
      {R"({"default-route-domain":1})", "missing field `name`"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of<model::Partition>(c.json), c.error) << c.json;

  // The first required field in table order, whatever the order of the text.
  EXPECT_EQ(error_of<model::Virtual>(R"({"mask":"m","ip-protocol":"tcp"})"), "missing field `name`");
  // ip-protocol is also absent here, yet destination is reported, so destination comes before it
  // in the table.
  EXPECT_EQ(error_of<model::Virtual>(R"({"mask":"m","name":"n"})"), "missing field `destination`");
  EXPECT_EQ(error_of<model::Virtual>(R"({"destination":"d","name":"n","ip-protocol":"tcp"})"), "missing field `mask`");
  EXPECT_EQ(error_of<model::Profile>(R"({"context":"c"})"), "missing field `name`");
  EXPECT_EQ(error_of<model::Snat>(R"({"pool":"p"})"), "missing field `type`");
  // Every list except pools is given, and the error names the one missing field.
  EXPECT_EQ(error_of<model::LTM>(R"({"partitions":[],"virtual_servers":[],"snat_pools":[]})"), "missing field `pools`");
}

TEST(FieldReader, AbsentFieldsTakeTheReadDefaults) {
  // With no keys but name, each field takes its read default, including an FQDN of "disabled" and
  // "none".
  const auto member = read<model::PoolMember>(R"({"name":"m"})");
  EXPECT_EQ(member.monitor, "default");
  EXPECT_EQ(member.ratio, 1);
  EXPECT_EQ(member.priority_group, 0);
  EXPECT_EQ(member.destination, "");
  EXPECT_EQ(member.fqdn.autopopulate, "disabled");
  EXPECT_EQ(member.fqdn.name, "none");

  // A given FQDN record reads its own absent keys as empty texts.
  const auto with_fqdn = read<model::PoolMember>(R"({"name":"m","fqdn":{}})");
  EXPECT_EQ(with_fqdn.fqdn.autopopulate, "");
  EXPECT_EQ(with_fqdn.fqdn.name, "");
  const auto half_fqdn = read<model::PoolMember>(R"({"name":"m","fqdn":{"name":"a.example"}})");
  EXPECT_EQ(half_fqdn.fqdn.autopopulate, "");
  EXPECT_EQ(half_fqdn.fqdn.name, "a.example");
  const auto fqdn = read<model::MemberFqdn>("{}");
  EXPECT_EQ(fqdn.autopopulate, "");
  EXPECT_EQ(fqdn.name, "");

  // One list may mix mapping and sequence forms. In the sequence form the second item fills
  // destination.
  const auto pool = read<model::Pool>(R"({"name":"web","members":[{"name":"a"},["b","10.0.0.2"]]})");
  EXPECT_EQ(pool.lb_mode, "round-robin");
  EXPECT_EQ(pool.partition, "Common");
  ASSERT_EQ(pool.members.size(), 2u);
  EXPECT_EQ(pool.members[0].name.val(), "a");
  EXPECT_EQ(pool.members[1].destination, "10.0.0.2");
  EXPECT_EQ(pool.members[1].monitor, "default");  // missing trailing items take the defaults too
  EXPECT_EQ(pool.members[1].ratio, 1);

  // The partition stays empty even though the name holds a path, so reading does not split a path
  // into parts.
  const auto snat_pool = read<model::SnatPool>(R"({"name":"/Common/sp1"})");
  EXPECT_TRUE(snat_pool.members.empty());
  EXPECT_EQ(snat_pool.partition, "");

  // Only the four required fields are given, so the optional creation time stays unset and the
  // snat record reads with an empty type.
  const auto virtual_server = read<model::Virtual>(R"({"name":"v","destination":"d","ip-protocol":"tcp","mask":"m"})");
  EXPECT_FALSE(virtual_server.creation_time.has_value());
  EXPECT_EQ(virtual_server.snat.type, "");
  EXPECT_FALSE(virtual_server.vlans_enabled);
}

TEST(FieldReader, PathsAreKeptExactlyAsStored) {
  // Leading and trailing spaces in a path survive the read.
  EXPECT_EQ(read<model::Pool>(R"({"name":" /Common/web "})").name.val(), " /Common/web ");
}

TEST(FieldReader, SequenceFormTakesValuesInFieldOrder) {
  // Items fill name and then default-route-domain. The description has no item, so it reads as
  // empty.
  const auto partition = read<model::Partition>(R"(["P1", 5])");
  EXPECT_EQ(partition.name, "P1");
  EXPECT_EQ(partition.rd, 5);
  EXPECT_EQ(partition.description, "");

  const auto ltm = read<model::LTM>("[[],[],[],[]]");
  EXPECT_TRUE(ltm.partitions.empty() && ltm.virtual_servers.empty() && ltm.pools.empty() && ltm.snat_pools.empty());
  // Partitions mix both forms. In the sequence form of a snat pool, name comes first and then
  // members.
  const auto filled = read<model::LTM>(R"([[["P",1],{"name":"Q"}],[],[],[["sp",["a","b"]]]])");
  ASSERT_EQ(filled.partitions.size(), 2u);
  EXPECT_EQ(filled.partitions[1].name, "Q");
  ASSERT_EQ(filled.snat_pools.size(), 1u);
  EXPECT_EQ(filled.snat_pools[0].members, (model::List<model::Text>{"a", "b"}));

  const struct {
    std::string_view json;
    std::string_view error;
  } cases[] = {
      {"[]", "invalid length 0, expected struct Partition with 3 elements"},
      {R"(["P",1,"d","extra"])", "invalid length 4, expected struct Partition with 3 elements"},
      {R"(["P",1,"d",[1,[2]],{}])", "invalid length 5, expected struct Partition with 3 elements"},
      {"[5]", "invalid type: integer `5`, expected a string"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of<model::Partition>(c.json), c.error) << c.json;
  EXPECT_EQ(error_of<model::LTM>("[[],[]]"), "invalid length 2, expected struct LTM with 4 elements");
  EXPECT_EQ(error_of<model::PoolMember>("[]"), "invalid length 0, expected struct PoolMember with 9 elements");
  EXPECT_EQ(error_of<model::Pool>("[]"), "invalid length 0, expected struct Pool with 7 elements");
  EXPECT_EQ(error_of<model::SnatPool>("[]"), "invalid length 0, expected struct SnatPool with 3 elements");
  // A short sequence stops at the first required field without a value; N counts the items.
  EXPECT_EQ(error_of<model::Virtual>(R"(["a","b"])"), "invalid length 2, expected struct Virtual with 21 elements");
  // Four items fill name, destination and two more fields, but a later required field is still
  // left without an item.
  EXPECT_EQ(error_of<model::Virtual>(R"(["n","d","",""])"), "invalid length 4, expected struct Virtual with 21 elements");
}

// "-0" reads as 0. Integers outside 0 to 65535 are "invalid value", and they keep their exact
// digits even past 64 bits. Any number with a fraction or exponent is "floating point", even a
// whole one such as 1e3, which is shown as 1000.0. Texts holding digits are not converted.
TEST(FieldReader, U16Bounds) {
  const struct {
    std::string_view value;
    std::uint16_t expected;
  } accepted[] = {{"0", 0}, {"65535", 65535}, {"-0", 0}, {"7", 7}};
  for (const auto& c : accepted) {
    EXPECT_EQ(read<model::Partition>(R"({"name":"P","default-route-domain":)" + std::string(c.value) + "}").rd, c.expected);
  }
  const struct {
    std::string_view value;
    std::string_view error;
  } refused[] = {
      {"65536", "invalid value: integer `65536`, expected u16"},
      {"-1", "invalid value: integer `-1`, expected u16"},
      {"18446744073709551616", "invalid value: integer `18446744073709551616`, expected u16"},
      {"-18446744073709551616", "invalid value: integer `-18446744073709551616`, expected u16"},
      {"1.5", "invalid type: floating point `1.5`, expected u16"},
      {"1e3", "invalid type: floating point `1000.0`, expected u16"},
      {"-2.5E-1", "invalid type: floating point `-0.25`, expected u16"},
      {R"("x")", R"(invalid type: string "x", expected u16)"},
      {R"("5")", R"(invalid type: string "5", expected u16)"},
      {"true", "invalid type: boolean `true`, expected u16"},
      {"null", "invalid type: null, expected u16"},
  };
  for (const auto& c : refused) {
    EXPECT_EQ(error_of<model::Partition>(R"({"name":"P","default-route-domain":)" + std::string(c.value) + "}"), c.error);
  }
  // The same bound applies to PoolMember's ratio.
  EXPECT_EQ(error_of<model::PoolMember>(R"({"name":"m","ratio":70000})"), "invalid value: integer `70000`, expected u16");
}

// Each message names the kind that was found and the kind the field expects. A top-level value
// that is not a container fails against the whole record.
TEST(FieldReader, WrongKinds) {
  const struct {
    std::string_view json;
    std::string_view error;
  } cases[] = {
      {R"({"name":5})", "invalid type: integer `5`, expected a string"},
      {R"({"name":[]})", "invalid type: sequence, expected a string"},
      {R"({"name":{"a":1}})", "invalid type: map, expected a string"},
      {R"({"name":null})", "invalid type: null, expected a string"},
      {R"({"name":false})", "invalid type: boolean `false`, expected a string"},
      {R"({"name":"P","description":-3})", "invalid type: integer `-3`, expected a string"},
      {"5", "invalid type: integer `5`, expected struct Partition"},
      {R"("P")", R"(invalid type: string "P", expected struct Partition)"},
      {"null", "invalid type: null, expected struct Partition"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of<model::Partition>(c.json), c.error) << c.json;

  // Holds the four required fields and ends in a comma, so each case appends one field and the
  // closing brace.
  const std::string virtual_base = R"({"name":"v","destination":"d","ip-protocol":"tcp","mask":"m",)";
  const struct {
    std::string_view field;
    std::string_view error;
  } virtual_cases[] = {
      {R"("vlans_enabled":{})", "invalid type: map, expected a boolean"},
      {R"("vlans_enabled":"true")", R"(invalid type: string "true", expected a boolean)"},
      {R"("vlans":"v1")", R"(invalid type: string "v1", expected a sequence)"},
      {R"("vlans":[1])", "invalid type: integer `1`, expected a string"},
      {R"("profiles":[5])", "invalid type: integer `5`, expected struct Profile"},
      {R"("source-address-translation":"automap")", R"(invalid type: string "automap", expected struct Snat)"},
      {R"("creation-time":1)", "invalid type: integer `1`, expected a string"},
      {R"("pool":[])", "invalid type: sequence, expected a string"},
      {R"("policies":["p"])", R"(invalid type: string "p", expected a tuple of size 2)"},
      {R"("policies":[["p"]])", "invalid length 1, expected a tuple of size 2"},
      {R"("policies":[[]])", "invalid length 0, expected a tuple of size 2"},
      {R"("policies":[["p",["a"],"x",[]]])", "invalid length 4, expected a tuple of size 2"},
      {R"("policies":[["p","a"]])", R"(invalid type: string "a", expected a sequence)"},
      {R"("policies":[{"p":[]}])", "invalid type: map, expected a tuple of size 2"},
  };
  // A policy must be a two-item sequence: a text, then a sequence of texts. Maps are refused, and
  // other lengths fail with their count.
  for (const auto& c : virtual_cases) {
    EXPECT_EQ(error_of<model::Virtual>(virtual_base + std::string(c.field) + "}"), c.error) << c.field;
  }
}

// A null context reads the same as an absent one, while an empty text counts as a present value.
TEST(FieldReader, OptionalTextsAndPairs) {
  const auto with_null = read<model::Profile>(R"({"name":"/Common/tcp","context":null})");
  EXPECT_FALSE(with_null.context.has_value());
  EXPECT_FALSE(read<model::Profile>(R"({"name":"n"})").context.has_value());
  EXPECT_EQ(read<model::Profile>(R"({"name":"n","context":""})").context, std::optional<model::Text>(""));

  const auto server = read<model::Virtual>(
      R"({"name":"v","destination":"d","ip-protocol":"tcp","mask":"m","policies":[["p1",["a","b"]],["p2",[]]],)"
      R"("profiles":[{"name":"x","context":"clientside"},["y"]],"source-address-translation":{"type":"automap"}})");
  ASSERT_EQ(server.policies.size(), 2u);
  EXPECT_EQ(server.policies[0], (model::Policy{"p1", {"a", "b"}}));
  EXPECT_EQ(server.policies[1], (model::Policy{"p2", {}}));
  ASSERT_EQ(server.profiles.size(), 2u);
  EXPECT_EQ(server.profiles[0].context, std::optional<model::Text>("clientside"));
  EXPECT_FALSE(server.profiles[1].context.has_value());
  EXPECT_EQ(server.snat.type, "automap");
}

// Nesting counts every open container from the top-level value down; 128 levels are read (and
// here fail for their kind), the 129th is refused.
TEST(FieldReader, NestingBeyondTheLimitIsRefused) {
  // The outer object plus 127 arrays makes 128 levels, which are read and fail only because name
  // wants a text. With 128 arrays the depth reaches 129.
  const std::string at_limit = R"({"name":)" + nested("[", "]", 127) + "}";
  EXPECT_EQ(error_of<model::Partition>(at_limit), "invalid type: sequence, expected a string");
  const std::string beyond = R"({"name":)" + nested("[", "]", 128) + "}";
  EXPECT_EQ(error_of<model::Partition>(beyond), "recursion limit exceeded");

  // Deep top-level lists are refused before any kind check, for Partition and LTM alike.
  EXPECT_EQ(error_of<model::Partition>(nested("[", "]", 100000)), "recursion limit exceeded");
  EXPECT_EQ(error_of<model::LTM>(nested("[", "]", 100000)), "recursion limit exceeded");
  // Each open, {"name":, is 8 bytes, so offset 100000*8 falls after the last one, and the "1"
  // makes the text valid. The text is still refused, because name is a known field read at every
  // level.
  std::string maps = nested(R"({"name":)", "}", 100000);
  maps.insert(100000 * 8, "1");
  EXPECT_EQ(error_of<model::Partition>(maps), "recursion limit exceeded");
}

}  // namespace
