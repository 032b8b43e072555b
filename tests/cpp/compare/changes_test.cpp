// Matching records across two configurations: by name or full path, repeated paths in order, and
// every field taking part in the comparison.
#include "core/compare/changes.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/model/read_config.hpp"

namespace corvane::compare {
namespace {

model::LTM read(std::string_view text) {
  auto read = model::read_config(text);
  EXPECT_TRUE(read.ok());
  return std::move(read.value());
}

constexpr std::string_view base =
    "auth partition Tenant {\n    default-route-domain 2\n}\n"
    "ltm pool /Common/web {\n    members {\n        /Common/10.0.0.1:80 {\n            address 10.0.0.1\n        }\n    }\n}\n"
    "ltm pool /Tenant/web {\n    monitor http\n}\n"
    "ltm virtual /Common/vs {\n    destination /Common/10.0.0.9:443\n    pool /Common/web\n}\n"
    "ltm snatpool /Common/snat {\n    members {\n        /Common/10.1.0.1\n    }\n}\n";

TEST(Changes, IdenticalConfigurationsHaveNone) {
  EXPECT_TRUE(changes(read(base), read(base)).empty());
  EXPECT_TRUE(changes(model::LTM(), model::LTM()).empty());
}

TEST(Changes, EachKindMatchedByItsPathAndComparedWhole) {
  std::string after(base);
  // A member's ratio (a field of an inner record), a partition's route domain, a SNAT pool's member.
  after.replace(after.find("address 10.0.0.1"), 16, "address 10.0.0.1\n            ratio 3");
  after.replace(after.find("default-route-domain 2"), 22, "default-route-domain 7");
  after.replace(after.find("/Common/10.1.0.1"), 16, "/Common/10.1.0.2");
  // The pool of the same name in another partition is removed, a virtual server added.
  after.erase(after.find("ltm pool /Tenant/web"), std::string_view("ltm pool /Tenant/web {\n    monitor http\n}\n").size());
  after += "ltm virtual /Tenant/vs {\n    destination /Tenant/10.0.0.9:80\n}\n";
  const std::vector<Change> expected{
      {Kind::partition, Action::changed, "Tenant", 0, 0},
      {Kind::virtual_server, Action::added, "/Tenant/vs", std::nullopt, 1},
      {Kind::pool, Action::changed, "/Common/web", 0, 0},
      {Kind::pool, Action::removed, "/Tenant/web", 1, std::nullopt},
      {Kind::snat_pool, Action::changed, "/Common/snat", 0, 0},
  };
  EXPECT_EQ(changes(read(base), read(after)), expected);
}

TEST(Changes, RepeatedPathsMatchInOrder) {
  constexpr std::string_view one = "ltm pool /Common/p {\n    monitor a\n}\n";
  constexpr std::string_view two = "ltm pool /Common/p {\n    monitor b\n}\n";
  const std::string before = std::string(one) + std::string(two);
  // Same records, same order: nothing; a third one added; the second changed.
  EXPECT_TRUE(changes(read(before), read(before)).empty());
  const std::vector<Change> added{{Kind::pool, Action::added, "/Common/p", std::nullopt, 2}};
  EXPECT_EQ(changes(read(before), read(before + std::string(one))), added);
  const std::vector<Change> changed{{Kind::pool, Action::changed, "/Common/p", 1, 1}};
  EXPECT_EQ(changes(read(before), read(std::string(one) + std::string(one))), changed);
  // One written more often on one side: the k-th with the k-th, whichever side is before, however
  // the records around them shift.
  constexpr std::string_view other = "ltm pool /Common/q {\n}\n";
  const std::string shifted = std::string(two) + std::string(other) + std::string(one) + std::string(two);
  const std::vector<Change> forth{{Kind::pool, Action::changed, "/Common/p", 0, 0},
                                  {Kind::pool, Action::changed, "/Common/p", 1, 2},
                                  {Kind::pool, Action::added, "/Common/p", std::nullopt, 3},
                                  {Kind::pool, Action::added, "/Common/q", std::nullopt, 1}};
  EXPECT_EQ(changes(read(before), read(shifted)), forth);
  const std::vector<Change> back{{Kind::pool, Action::changed, "/Common/p", 0, 0},
                                 {Kind::pool, Action::changed, "/Common/p", 2, 1},
                                 {Kind::pool, Action::removed, "/Common/p", 3, std::nullopt},
                                 {Kind::pool, Action::removed, "/Common/q", 1, std::nullopt}};
  EXPECT_EQ(changes(read(shifted), read(before)), back);
}

TEST(Changes, PathsResolveThroughTheStoredPartition) {
  // A pool named without its partition lies in the one it stores (as one built from JSON may);
  // the same pool read with its whole path is the same object, unchanged.
  model::LTM stored;
  stored.pools.push_back(read("ltm pool /Tenant/web {\n}\n").pools.front());
  stored.pools.front().name = path::LtmPath::from_text("web");
  model::LTM whole = read("ltm pool /Tenant/web {\n}\n");
  whole.partitions.clear();  // the Common partition the reader adds
  ASSERT_EQ(whole.pools.front().name.val(), "web");
  EXPECT_TRUE(changes(stored, whole).empty());
  // Stored elsewhere, it is another pool.
  stored.pools.front().partition = "Other";
  const std::vector<Change> moved{{Kind::pool, Action::removed, "/Other/web", 0, std::nullopt},
                                  {Kind::pool, Action::added, "/Tenant/web", std::nullopt, 0}};
  EXPECT_EQ(changes(stored, whole), moved);
}

}  // namespace
}  // namespace corvane::compare
