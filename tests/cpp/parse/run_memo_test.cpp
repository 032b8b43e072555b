#include "core/parse/run_memo.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/parse/parse_context.hpp"
#include "core/parse/pool.hpp"
#include "core/parse/virtual.hpp"
#include "test_support.hpp"

namespace corvane::parse {
namespace {

using testing::outcome_of;

// Retrying stanzas at every line inside one parse (as the document does) must give each retry
// the outcome of a fresh parse, though the retries meet earlier runs and stop there.
// `parse` takes the input and the context, as within a document.
template <class Parse>
void expect_retries_match_fresh_parses(std::string_view text, Parse parse) {
  std::vector<std::size_t> starts;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (at == 0 || text[at - 1] == '\n') starts.push_back(at);
  }
  std::vector<std::string> fresh;
  for (std::size_t at : starts) {
    // A copy parsed with its own context shares nothing with the runs below; outcomes show texts,
    // which the copy has too.
    const std::string alone(text.substr(at));
    ParseContext own(alone);
    fresh.push_back(outcome_of(parse(alone, own)));
  }
  ParseContext shared(text);
  for (int round = 0; round < 2; ++round) {
    for (std::size_t i = 0; i < starts.size(); ++i) {
      const std::string_view in = text.substr(starts[i]);
      EXPECT_EQ(outcome_of(parse(in, shared)), fresh[i]) << in;
    }
  }
}

TEST(RunMemo, VirtualRetriesMatchFreshParses) {
  expect_retries_match_fresh_parses(
      "ltm virtual a { x {\n"
      "ltm virtual b { x {\n"
      "}\n"
      " pool p\n"
      " description d\n"
      "{\n"
      "ltm virtual c {\n"
      " pool q\n"
      "}\n",
      [](std::string_view in, ParseContext& c) { return parse_virtual(in, c); });
}

TEST(RunMemo, PoolAndMemberRetriesMatchFreshParses) {
  expect_retries_match_fresh_parses(
      "ltm pool a { members { m { x {\n"
      "ltm pool b { members { m { x {\n"
      "}\n"
      " address 1\n"
      " }\n"
      " n {\n"
      "  address 2\n"
      " }\n"
      "{\n"
      "ltm pool c {\n"
      " monitor m\n"
      "}\n",
      [](std::string_view in, ParseContext& c) { return parse_pool(in, c); });
  expect_retries_match_fresh_parses(
      "ltm pool a { x {\n"
      "ltm pool b { x {\n"
      "}\n"
      " monitor m\n"
      "{\n",
      [](std::string_view in, ParseContext& c) { return parse_pool(in, c); });
}

}  // namespace
}  // namespace corvane::parse
