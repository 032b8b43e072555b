/*
 * Parses an "ltm snatpool" stanza into a ParsedSnatPool: the keyword, a name, then braces around
 * properties, each either a members list or a partition line. Unless the context asks for a
 * literal reading, a members row is only checked during the pass and its text kept; that text is
 * read into the members list once the closing brace has parsed.
 */
#include "core/parse/snatpool.hpp"

#include "core/parse/combinators.hpp"
#include "core/parse/parse_context.hpp"
#include "core/parse/pieces.hpp"
#include "core/parse/primitives.hpp"
#include "core/parse/stanza_support.hpp"
#include "core/path/path_pattern.hpp"
#include "core/text/white_space.hpp"

namespace corvane::parse {

std::optional<std::string_view> ParsedSnatPool::partition_or(std::optional<std::string_view> default_partition) const {
  auto groups = path::match_path(name);
  // A given default counts as known even when the name has no partition group: with the default
  // "Common" and the field "a", the result is "a".
  const bool known = (groups && groups->partition) || default_partition;
  if (known && !partition.empty()) return partition;
  return default_partition;
}

ParseResult<ParsedSnatPool> parse_snatpool(std::string_view input) {
  ParseContext context(input);
  return parse_snatpool(input, context);
}

ParseResult<ParsedSnatPool> parse_snatpool(std::string_view input, ParseContext& context) {
  ParsedSnatPool pool;
  std::optional<std::string_view> members_row;
  const auto read_members = [](std::string_view in) {
    return keyword_list(in, "members", [](std::string_view at) { return bracketed_list(at); });
  };
  const auto check_members = [&context](std::string_view in) {
    return keyword_list(in, "members", [&context](std::string_view at) { return skip_bracketed_list(at, &context); });
  };
  const auto property = [&](std::string_view in) {
    return first_of(
        in, [&](std::string_view at) { return list_row(at, context.literal(), check_members, read_members, members_row, pool.members); },
        [&](std::string_view at) { return store(key_value_line(at, "partition"), pool.partition); });
  };
  Sequence s{input};
  s(space_any);
  s(literal_needing_more, "ltm snatpool");
  s(space_any);
  auto name = s(token_except, white_space);
  s(space_any);
  s(literal_needing_more, "{");
  // Properties repeat until one fails, and the closing brace must follow at that point.
  s([&](std::string_view in) { return repeat0_each(in, property, [](Unit) {}); });
  s(space_any);
  s(literal_needing_more, "}");
  s(space_any);
  if (!s.ok()) return s.failure();
  pool.name = text::trim(*name);
  // Each checked members row replaces the kept one, so the last occurrence gives the list.
  read_kept_row(members_row, read_members, pool.members);
  return {s.rest(), std::move(pool)};
}

}  // namespace corvane::parse
