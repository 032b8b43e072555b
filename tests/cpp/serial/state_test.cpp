// The complete state: every field comes back exactly, including those every writer leaves out,
// and any bytes that are not a state of the asked kind are refused without reading past them.
#include "core/serial/state.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/serial/json_writer.hpp"
#include "sample_records.hpp"

namespace {

using namespace corvane;
using namespace corvane::serial::testing;

// Writes the state, reads it back and requires that rewriting gives the same bytes. On failure it
// returns a default value, so the caller's checks fail instead of dereferencing an empty record.
template <class Value>
Value read_back(const Value& value) {
  const std::string state = serial::to_state(value);
  auto read = serial::from_state<Value>(state);
  EXPECT_TRUE(read) << read.error;
  if (!read) return Value{};
  EXPECT_EQ(serial::to_state(*read.record), state);
  return *std::move(read.record);
}

// Values the writers leave out, or write so that their reader brings back another value.
TEST(State, KeepsWhatTheWritersLeaveOut) {
  // Blank name and description, which the JSON writer would drop, must come back exactly.
  const model::Partition partition = read_back(model::Partition{"  ", 0, " \t "});
  EXPECT_EQ(partition.name, "  ");
  EXPECT_EQ(partition.description, " \t ");

  model::Pool pool;
  pool.name = stored_path(" spaced ");
  // These values match the JSON writer's omission rules (a usual partition, mode and monitor, an
  // fqdn and ratio 1), yet the state must keep every one of them.
  pool.partition = "common";
  pool.lb_mode = " Round-Robin ";
  pool.monitor = " ";
  model::PoolMember member;
  member.monitor = "DEFAULT";
  member.fqdn = {"Disabled", "kept.example"};
  member.ratio = 1;
  member.priority_group = 0;
  member.port = "\n";
  // A default member beside the filled one shows that neighbouring records do not run into each
  // other.
  pool.members = {member, model::PoolMember{}};
  const model::Pool pool_back = read_back(pool);
  EXPECT_EQ(pool_back.name.val(), " spaced ");
  EXPECT_EQ(pool_back.partition, "common");
  EXPECT_EQ(pool_back.lb_mode, " Round-Robin ");
  EXPECT_EQ(pool_back.monitor, " ");
  ASSERT_EQ(pool_back.members.size(), 2u);
  EXPECT_EQ(pool_back.members[0].monitor, "DEFAULT");
  EXPECT_EQ(pool_back.members[0].fqdn.autopopulate, "Disabled");
  EXPECT_EQ(pool_back.members[0].fqdn.name, "kept.example");
  EXPECT_EQ(pool_back.members[0].port, "\n");

  model::Virtual server;
  server.snat = {" ", "\t"};
  server.pool = stored_path("  ");
  // An empty but present creation time must stay present, while the untouched last-modified time
  // stays absent.
  server.creation_time = "";
  const model::Virtual server_back = read_back(server);
  EXPECT_EQ(server_back.snat.type, " ");
  EXPECT_EQ(server_back.snat.pool, "\t");
  EXPECT_EQ(server_back.pool.val(), "  ");
  EXPECT_EQ(server_back.creation_time, std::optional<model::Text>(""));
  EXPECT_EQ(server_back.last_modified_time, std::nullopt);

  model::SnatPool snat_pool;
  snat_pool.partition = " ";
  EXPECT_EQ(read_back(snat_pool).partition, " ");
}

TEST(State, SampleRecordsComeBackWhole) {
  const model::LTM configuration = full_configuration();
  EXPECT_EQ(serial::to_json(read_back(configuration)), serial::to_json(configuration));
  read_back(model::LTM{});
  read_back(model::Virtual{});
  read_back(model::PoolMember{});
  read_back(model::MemberFqdn{});
  read_back(model::Profile{"p", std::nullopt});
  read_back(model::Snat{});
  read_back(model::SnatPool{});
  // A bare path also round-trips, keeping its surrounding spaces.
  EXPECT_EQ(read_back(stored_path(" /Common/a ")).val(), " /Common/a ");
}

TEST(State, AwkwardTextsComeBackAsTheyWere) {
  for (const model::Text& text : awkward_texts()) {
    SCOPED_TRACE(text);
    model::Virtual server;
    server.name = stored_path(text);
    server.description = text;
    server.creation_time = text;
    // Empty texts between filled ones and an empty policy list show that empty items are neither
    // merged nor lost.
    server.vlans = {text, "", text};
    server.policies = {{text, {text, ""}}, {"", {}}};
    server.profiles = {{text, text}, {"", std::nullopt}};
    const model::Virtual back = read_back(server);
    EXPECT_EQ(back.name.val(), text);
    EXPECT_EQ(back.description, text);
    EXPECT_EQ(back.policies, server.policies);
  }
}

std::string state_of_configuration() { return serial::to_state(full_configuration()); }

// Every prefix, including the empty one, must fail with a message; one byte beyond the end gives
// an error that counts it.
TEST(State, RefusesEveryCutShortState) {
  const std::string state = state_of_configuration();
  for (std::size_t size = 0; size < state.size(); ++size) {
    const auto read = serial::from_state<model::LTM>(std::string_view(state).substr(0, size));
    ASSERT_FALSE(read) << size;
    EXPECT_FALSE(read.error.empty());
  }
  const auto longer = serial::from_state<model::LTM>(state + "x");
  ASSERT_FALSE(longer);
  EXPECT_EQ(longer.error, "the state has 1 bytes after its value");
}

// One byte changed anywhere either makes the state unreadable or gives a value that writes back
// the changed state exactly: every value has one encoding.
TEST(State, AChangedByteIsRefusedOrReadExactly) {
  // XOR with 0x01, 0x02, 0x80 and 0xFF flips low bits, the top bit or every bit of each byte. Any
  // change that still reads must write back the changed bytes exactly.
  const std::string state = state_of_configuration();
  for (std::size_t at = 0; at < state.size(); ++at) {
    for (const unsigned char change : {0x01, 0x02, 0x80, 0xFF}) {
      std::string changed = state;
      changed[at] = static_cast<char>(static_cast<unsigned char>(changed[at]) ^ change);
      const auto read = serial::from_state<model::LTM>(changed);
      if (read) {
        EXPECT_EQ(serial::to_state(*read.record), changed) << at;
      } else {
        EXPECT_FALSE(read.error.empty());
      }
    }
  }
}

// A state of a one-field record (a partition's "P", 0, "") with its bytes replaced.
std::string partition_state(std::string_view body) {
  // The first four bytes of any state are the kind's header, so only the body changes.
  const std::string header = serial::to_state(model::Partition{}).substr(0, 4);
  return header + std::string(body);
}

TEST(State, NamesWhatIsWrong) {
  struct Case {
    std::string state;
    std::string_view error;
  };
  // An empty state or a pool's state is refused by its header. The five-byte body reads with an
  // empty error. "\x02P" gives a count of 2 with one byte after it. A one-byte text of 0xFF is not
  // UTF-8. The ten-byte bodies differ only in their last byte: 0x7F is refused as a count past 64
  // bits, while 0x01 is accepted as a count and then runs out of bytes.
  const Case cases[] = {
      {"", "the state was not written for this layout of the value"},
      {serial::to_state(model::Pool{}), "the state was not written for this layout of the value"},
      {partition_state(std::string("\x01P\x00\x00\x00", 5)), ""},
      {partition_state(std::string("\x02P", 2)), "the state ends inside a value"},
      {partition_state(std::string("\x01\xFF\x00\x00\x00", 5)), "the state holds a text that is not UTF-8"},
      {partition_state(std::string("\x81\x00P\x00\x00\x00", 6)),
       "the state holds a count in a longer form than its shortest"},
      {partition_state("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F"), "the state holds a count past 64 bits"},
      {partition_state("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x01"), "the state ends inside a value"},
  };
  for (const Case& c : cases) {
    const auto read = serial::from_state<model::Partition>(c.state);
    EXPECT_EQ(read.error, c.error) << ::testing::PrintToString(c.state);
  }

  model::Virtual server;
  std::string flag = serial::to_state(server);
  // The optional creation time, absent, is the first byte after the name, destination,
  // description, partition and protocol: five empty texts.
  ASSERT_EQ(flag[4 + 5], '\0');
  flag[4 + 5] = 2;
  // Any byte other than 0 or 1 in an optional's presence flag is refused, and the message shows
  // the value found.
  EXPECT_EQ(serial::from_state<model::Virtual>(flag).error, "the state holds 2 where 0 or 1 belongs");
}

// A count far beyond the bytes that follow is refused before any item is made.
TEST(State, RefusesAListLongerThanItsBytes) {
  // Keeps the LTM header and puts a huge count after it. The refusal names the state as ending
  // early, not as an allocation failure.
  std::string state = serial::to_state(model::LTM{});
  state.resize(4);
  state += "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F";
  const auto read = serial::from_state<model::LTM>(state);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error, "the state ends inside a value");
}

// The bound on a list's count is the true smallest size: a value with every text and list empty.
template <class Value>
void expect_least_size(const Value& smallest) {
  // least_size counts the body only, so the four header bytes are subtracted.
  EXPECT_EQ(serial::to_state(smallest).size() - 4, serial::state_detail::least_size<Value>());
}

TEST(State, TheSmallestValueOfEachKindTakesTheLeastSize) {
  expect_least_size(model::LTM{});
  expect_least_size(model::Partition{});
  expect_least_size(model::Virtual{});
  expect_least_size(model::Profile{});
  expect_least_size(model::Snat{});
  expect_least_size(model::MemberFqdn{"", ""});
  model::PoolMember member;
  member.fqdn = {"", ""};
  member.monitor = "";
  expect_least_size(member);
  model::Pool pool;
  pool.lb_mode = "";
  pool.partition = "";
  expect_least_size(pool);
  expect_least_size(model::SnatPool{});
  // No Policy value is written here, so its least size is checked against the number itself.
  EXPECT_EQ(serial::state_detail::least_size<model::Policy>(), 2u);
}

// Ten kinds give 45 pairs, and every pair must differ, so a state of one kind is always refused by
// its header when read as another.
TEST(State, EveryKindHasItsOwnFingerprint) {
  const std::string headers[] = {
      serial::to_state(model::LTM{}).substr(0, 4),        serial::to_state(model::Partition{}).substr(0, 4),
      serial::to_state(model::Virtual{}).substr(0, 4),    serial::to_state(model::Profile{}).substr(0, 4),
      serial::to_state(model::Snat{}).substr(0, 4),       serial::to_state(model::Pool{}).substr(0, 4),
      serial::to_state(model::PoolMember{}).substr(0, 4), serial::to_state(model::MemberFqdn{}).substr(0, 4),
      serial::to_state(model::SnatPool{}).substr(0, 4),   serial::to_state(path::LtmPath{}).substr(0, 4),
  };
  for (std::size_t i = 0; i < std::size(headers); ++i) {
    for (std::size_t j = i + 1; j < std::size(headers); ++j) EXPECT_NE(headers[i], headers[j]) << i << " " << j;
  }
}

}  // namespace
