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

using Texts = std::vector<std::string>;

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

}  // namespace
}  // namespace corvane::model
