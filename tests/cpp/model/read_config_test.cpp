#include "core/model/read_config.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/model/from_parsed.hpp"
#include "core/parse/config.hpp"
#include "core/serial/json_writer.hpp"

namespace corvane::model {
namespace {

using Texts = List<Text>;

TEST(ReadConfig, KeepsTheOrderOfEachList) {
  const auto read = read_config(
      "auth partition A { }\n"
      "ltm virtual v1 {\n destination d\n}\n"
      "ltm pool p1 { }\n"
      "auth partition B { }\n"
      "ltm virtual v2 {\n destination d\n}\n"
      "ltm snatpool s1 {\n members { a }\n}\n");
  ASSERT_TRUE(read.ok());
  const LTM& ltm = read.value();
  ASSERT_EQ(ltm.partitions.size(), 3u);  // the default "Common" comes last
  EXPECT_EQ(ltm.partitions[0].name, "A");
  EXPECT_EQ(ltm.partitions[1].name, "B");
  EXPECT_EQ(ltm.partitions[2].name, "Common");
  ASSERT_EQ(ltm.virtual_servers.size(), 2u);
  EXPECT_EQ(ltm.virtual_servers[0].name.val(), "v1");
  EXPECT_EQ(ltm.virtual_servers[1].name.val(), "v2");
  ASSERT_EQ(ltm.pools.size(), 1u);
  ASSERT_EQ(ltm.snat_pools.size(), 1u);
  EXPECT_EQ(ltm.snat_pools[0].members, (Texts{"a"}));
}

// Converting each stanza as it is read gives what converting the parsed lists gives, and the
// same rest: kept stanzas, skipped ones, a failing one, an own "Common" and a cut-off SNAT pool.
TEST(ReadConfig, SameRecordsAndRestAsConvertingTheParsedLists) {
  const std::string_view texts[] = {
      "",
      "auth partition Common {\n    description \"own\"\n}\nltm pool /P/a {\n    members {\n"
      "        /P/10.0.0.1:80 {\n            address 10.0.0.1\n            ratio 3\n        }\n    }\n}\n",
      "ltm monitor http /Common/m {\n    interval 5\n}\nmetadata {\n    x\n}\n{ a b }\n"
      "ltm virtual /T/vs {\n    destination /T/10.1.1.1:443\n    pool /T/p\n    profiles {\n"
      "        /Common/http { }\n        /Common/tcp {\n            context clientside\n        }\n    }\n}\n",
      "ltm virtual bad {\n { nested}\n}\nltm pool after { }\nauth partition Q { }\n",
      "ltm pool a { }\nltm snatpool s {\n members { x }\n",
      "ltm snatpool /T/s {\n    members {\n        /T/1.1.1.1\n    }\n    partition T\n}\nltm snatpo",
  };
  for (std::string_view text : texts) {
    const auto parsed = parse::parse_config(text);
    const auto read = read_config(text);
    ASSERT_EQ(parsed.ok(), read.ok()) << text;
    ASSERT_TRUE(read.ok()) << text;
    EXPECT_EQ(read.rest().data(), parsed.rest().data()) << text;
    EXPECT_EQ(read.rest().size(), parsed.rest().size()) << text;
    EXPECT_EQ(serial::to_json(read.value()), serial::to_json(from_parsed(parsed.value()))) << text;
  }
}

// The records' texts live in the LTM's arena. Copies taken out of it, a copy of the whole LTM and
// an LTM assigned over another must stay whole after the original is gone; the sanitizers in the
// C++ test build report any text left pointing into a freed arena.
TEST(ReadConfig, CopiesAndAssignmentsOutliveTheArenaTheyCameFrom) {
  const std::string long_name(40, 'x');
  const std::string text = "ltm pool /Common/" + long_name + " {\n members {\n  /Common/" + long_name +
                           ":80 {\n   address 10.0.0.1\n   description \"" + long_name + "\"\n  }\n }\n}\n" +
                           "ltm virtual /Common/" + long_name + " {\n destination /Common/10.0.0.1:80\n rules { " +
                           long_name + " }\n}\n";
  const std::string expected = serial::to_json(read_config(text).value());

  Pool pool;
  LTM copy;
  LTM assigned = read_config("ltm pool other { }\n").value();
  {
    auto read = read_config(text);
    ASSERT_TRUE(read.ok());
    pool = read.value().pools.at(0);
    copy = read.value();
    EXPECT_EQ(copy.arena.get(), nullptr);
    assigned = std::move(read.value());
  }
  EXPECT_EQ(serial::to_json(copy), expected);
  EXPECT_EQ(serial::to_json(assigned), expected);
  EXPECT_EQ(pool.name.val(), long_name);
  EXPECT_EQ(pool.members.at(0).name.val(), long_name);  // the name component only
  // The copy's texts are its own: growing them reallocates on the heap, not in a freed arena.
  pool.members.at(0).monitor.append(100, 'm');
  copy.virtual_servers.at(0).rules.emplace_back(100, 'r');
  EXPECT_EQ(copy.virtual_servers.at(0).rules.size(), 2u);
}

}  // namespace
}  // namespace corvane::model
