#include "core/parse/snatpool.hpp"

#include "core/parse/chain_memo.hpp"
#include "core/parse/combinators.hpp"
#include "core/parse/pieces.hpp"
#include "core/parse/primitives.hpp"
#include "core/parse/stanza_support.hpp"
#include "core/path/path_pattern.hpp"
#include "core/text/white_space.hpp"

namespace corvane::parse {

namespace {

template <class List>
ParseResult<Unit> members_property(std::string_view input, List list) {
  Sequence s{input};
  s(space_any);
  s(literal, "members");
  s(list);
  s(space_any);
  if (!s.ok()) return s.failure();
  return {s.rest(), Unit{}};
}

}  // namespace

std::optional<std::string_view> ParsedSnatPool::partition_or(std::optional<std::string_view> default_partition) const {
  auto groups = path::match_path(name);
  const bool known = (groups && groups->partition) || default_partition;
  if (known && !partition.empty()) return partition;
  return default_partition;
}

ParseResult<ParsedSnatPool> parse_snatpool(std::string_view input) {
  MemoScope memos(input);
  ParsedSnatPool pool;
  // The members list is only checked here; the last one is read after the stanza closed, so that
  // retries of an unclosed stanza at each of its lines do not rebuild a long list every time.
  std::optional<std::string_view> members_row;
  const auto property = [&](std::string_view in) {
    return first_of(
        in,
        [&](std::string_view at) {
          auto result = members_property(at, skip_bracketed_list);
          if (result.ok()) members_row = consumed(at, result);
          return result;
        },
        [&](std::string_view at) { return store(key_value_line(at, "partition"), pool.partition); });
  };
  Sequence s{input};
  s(space_any);
  s(literal_needing_more, "ltm snatpool");
  s(space_any);
  auto name = s(token_except, white_space);
  s(space_any);
  s(literal_needing_more, "{");
  s([&](std::string_view in) { return repeat0_each(in, property, [](Unit) {}); });
  s(space_any);
  s(literal_needing_more, "}");
  s(space_any);
  if (!s.ok()) return s.failure();
  pool.name = text::trim(*name);
  if (members_row) {
    members_property(*members_row, [&pool](std::string_view in) { return store(bracketed_list(in), pool.members); });
  }
  return {s.rest(), std::move(pool)};
}

}  // namespace corvane::parse
