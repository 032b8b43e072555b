// The property rows of each stanza level, dispatched by the key's first byte, give the outcomes of
// the grammar's ordered choice over every row, on random property lines.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/parse/parse_context.hpp"
#include "core/parse/pool_properties.hpp"
#include "core/parse/virtual_properties.hpp"
#include "test_support.hpp"

namespace corvane::parse {
namespace {

using testing::outcome_of;

// The keys of every level, from the levels' own tables, and words that share a beginning with
// them; the keys of the pairs inside blocks; values, blocks and line breaks.
std::vector<std::string> make_pieces() {
  std::vector<std::string> pieces;
  for (const auto keys : {virtual_property_keys(), pool_property_keys(), member_property_keys()}) {
    for (std::string_view key : keys) {
      pieces.emplace_back(key);
      pieces.emplace_back(key.substr(0, 1));
      pieces.emplace_back(key.substr(0, key.size() / 2));
      pieces.push_back(std::string(key) + "-x");
    }
  }
  for (std::string_view piece : {
           "context", "type", "name", "autopopulate", " ", "  ", "\t", "\n", "\r\n", "{", "}", "{ ", " }", "{ }",
           "\"q r\"", "7", "70000", "x", "/Common/a:80", "enabled", "automap", "a {\n b {\n }\n}\n", "# c",
       }) {
    pieces.emplace_back(piece);
  }
  return pieces;
}

const std::vector<std::string> pieces = make_pieces();

std::string random_text(std::mt19937& random) {
  std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
  std::uniform_int_distribution<int> length(1, 14);
  std::string text;
  for (int i = length(random); i > 0; --i) text += pieces[piece(random)];
  return text;
}

template <class Draft, class Property>
void expect_dispatch_reads_as_literal(Property property, unsigned seed) {
  std::mt19937 random(seed);
  for (int round = 0; round < 20000; ++round) {
    const std::string text = random_text(random);
    ParseContext optimised(text);
    ParseContext literal(text, Reading::literal);
    Draft fast;
    Draft slow;
    const auto fast_outcome = property(text, fast, optimised);
    const auto slow_outcome = property(text, slow, literal);
    ASSERT_EQ(outcome_of(fast_outcome), outcome_of(slow_outcome)) << text;
    if (!fast_outcome.ok()) continue;
    ASSERT_EQ(fast_outcome.rest().data(), slow_outcome.rest().data()) << text;
    // The optimised reading keeps list rows to read once the stanza closes; the literal one reads
    // them at once. Finished, both records hold the same values.
    read_kept_rows(fast);
    read_kept_rows(slow);
    ASSERT_TRUE(fast.record == slow.record) << text;
  }
}

TEST(PropertyRows, VirtualServerDispatchReadsAsTheRowsInOrder) {
  expect_dispatch_reads_as_literal<VirtualDraft>(virtual_property, 1);
}

TEST(PropertyRows, PoolDispatchReadsAsTheRowsInOrder) {
  expect_dispatch_reads_as_literal<PoolDraft>(pool_property, 2);
}

TEST(PropertyRows, MemberDispatchReadsAsTheRowsInOrder) {
  expect_dispatch_reads_as_literal<MemberDraft>(member_property, 3);
}

}  // namespace
}  // namespace corvane::parse
