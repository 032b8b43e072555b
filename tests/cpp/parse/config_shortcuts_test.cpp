#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/from_parsed.hpp"
#include "core/model/records.hpp"
#include "core/parse/combinators.hpp"
#include "core/parse/config.hpp"
#include "core/parse/pieces.hpp"
#include "core/parse/primitives.hpp"
#include "core/serial/json_writer.hpp"
#include "test_support.hpp"

namespace corvane::parse {
namespace {

using testing::outcome_of;

// The document grammar read literally: every alternative of an item tried in its order at every
// item, with no memo shared between items. The document parser takes shortcuts (stanza keywords
// looked at first, word blocks tried only after a word and "{", runs of plain lines skipped in
// one loop, shared memos); it must give exactly these outcomes.
template <class T>
ParseResult<Unit> kept(ParseResult<T> result, std::vector<T>& list) {
  if (!result.ok()) return result.failure();
  list.push_back(std::move(result.value()));
  return {result.rest(), Unit{}};
}

ParseResult<Unit> literal_item(std::string_view input, ParsedConfig& config) {
  if (auto r = kept(parse_virtual(input), config.virtual_servers); !r.is_error()) return r;
  if (auto r = kept(parse_pool(input), config.pools); !r.is_error()) return r;
  if (auto r = kept(parse_snatpool(input), config.snat_pools); !r.is_error()) return r;
  if (auto r = kept(parse_partition(input), config.partitions); !r.is_error()) return r;
  if (auto r = skip_word_block(input); !r.is_error()) return r;
  if (auto r = skip_bracketed_list(input); !r.is_error()) return r;
  Sequence line{input};
  line(space_any);
  line(rest_of_line_text);
  if (line.ok()) return {line.rest(), Unit{}};
  if (!line.failure().is_error()) return line.failure();
  return {space_any(input).rest(), Unit{}};
}

ParseResult<ParsedConfig> literal_parse_config(std::string_view text) {
  ParsedConfig config;
  std::string_view rest = space_any(text).rest();
  for (;;) {
    auto next = literal_item(rest, config);
    if (!next.ok()) {
      if (next.failure().variant == ParseFailure::Variant::Failure) return next.failure();
      break;
    }
    if (next.rest().size() == rest.size()) return error_at(rest, ParseErrorKind::Many0);
    rest = next.rest();
  }
  if (!rest.empty()) rest = space_any(rest).rest();
  bool has_common = false;
  for (const auto& partition : config.partitions) has_common = has_common || partition.name == "Common";
  if (!has_common) config.partitions.push_back(ParsedPartition{"Common", "", 0});
  return {rest, std::move(config)};
}

// Every field of every kept stanza, through the owned records and their JSON.
std::string records_of(const ParsedConfig& parsed) {
  model::LTM ltm;
  for (const auto& p : parsed.partitions) ltm.partitions.push_back(model::from_parsed(p));
  for (const auto& v : parsed.virtual_servers) ltm.virtual_servers.push_back(model::from_parsed(v));
  for (const auto& p : parsed.pools) ltm.pools.push_back(model::from_parsed(p));
  for (const auto& s : parsed.snat_pools) ltm.snat_pools.push_back(model::from_parsed(s));
  return serial::to_json(ltm);
}

void expect_same_as_literal_reading(std::string_view text) {
  const auto fast = parse_config(text);
  const auto literal = literal_parse_config(text);
  ASSERT_EQ(outcome_of(fast), outcome_of(literal)) << text;
  if (fast.ok()) {
    EXPECT_EQ(fast.rest().data(), literal.rest().data()) << text;
    EXPECT_EQ(records_of(fast.value()), records_of(literal.value())) << text;
  }
}

TEST(ConfigShortcuts, HandWrittenTextsReadAsTheGrammarSays) {
  const std::string_view texts[] = {
      "",
      "word\n{\n a\n}\nltm pool p { }\n",  // a word block whose brace is on the next line
      "metadata {\n    ltm pool hidden {\n}\nltm pool seen { }",
      "metadata\n  {\n    ltm pool hidden { }\n}\n",
      "word \t {\n a\n}\n",
      "ltm monitor m {\n    interval 5\n    metadata {\n        x\n    }\n}\nltm pool p { }\n",
      "{ a b }\n{ unclosed\nltm pool p { }\n",
      "plain\r\nlines\r\n  only\r\n",
      "x ltm pool a { }\nltm pool b { }",
      "ltm virtual v {\n    destination /Common/1.1.1.1:80\n    stickiness {\n        s\n    }\n"
      "    { b }\n    odd line\n}\n",
      "ltm pool p {\n    members {\n        m:80 {\n            address 1.1.1.1\n            extra {\n"
      "                y\n            }\n        }\n    }\n    on-failure reset\n}\n",
      "ltm snatpo",
      "ltm pool a { }\n\t  ltm snatpool s {\n members { x }\n",
      "auth partition P {\n default-route-domain 70000\n}\nauth partition Common { }\n",
  };
  for (std::string_view text : texts) expect_same_as_literal_reading(text);
}

TEST(ConfigShortcuts, RandomTextsReadAsTheGrammarSays) {
  // Pieces that open, close and interrupt stanzas, blocks and lines in every order.
  const std::string_view pieces[] = {
      "ltm virtual ", "ltm pool ", "ltm snatpool ", "auth partition ", "ltm", "ltm snat", "auth p",
      "v", "/Common/x", "members", "metadata", "destination /Common/1.1.1.1:80", "pool p",
      "description \"d e\"", "address 1.1.1.1", "profiles", "context clientside", "\"q\"", "{", "}",
      "{ }", " ", "  ", "\t", "\n", "\n", "\r\n", "\n    ", "x y", "# c", "metadata {\n",
      "ltm pool p { }\n", "ltm virtual v {\n pool p\n}\n", "ltm snatpool s { members { a } }\n",
  };
  std::mt19937 random(20261213);
  std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
  std::uniform_int_distribution<int> length(0, 40);
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    for (int i = length(random); i > 0; --i) text += pieces[piece(random)];
    expect_same_as_literal_reading(text);
    if (::testing::Test::HasFailure()) break;
  }
}

}  // namespace
}  // namespace corvane::parse
