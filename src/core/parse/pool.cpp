#include "core/parse/pool.hpp"

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "core/parse/combinators.hpp"
#include "core/parse/parse_context.hpp"
#include "core/parse/pieces.hpp"
#include "core/parse/pool_properties.hpp"
#include "core/parse/primitives.hpp"
#include "core/parse/property_rows.hpp"
#include "core/parse/run_memo.hpp"
#include "core/parse/stanza_support.hpp"
#include "core/path/path_pattern.hpp"
#include "core/text/white_space.hpp"

namespace corvane::parse {

namespace {

std::string_view name_of_path(std::string_view name) {
  auto groups = path::match_path(name);
  return groups ? groups->name : name;
}

ParseResult<ParsedMemberFqdn> fqdn_block(std::string_view input) {
  auto pairs = pair_block(space_any(input).rest(), "fqdn");
  if (!pairs.ok()) return pairs.failure();
  ParsedMemberFqdn fqdn;
  for (const auto& [key, value] : pairs.value()) {
    if (key == "name") fqdn.name = value;
    if (key == "autopopulate") fqdn.autopopulate = value;
  }
  return {pairs.rest(), fqdn};
}

ParseResult<Unit> skip_fqdn(std::string_view input, ParseContext& context) {
  return skip_pair_block(space_any(input).rest(), "fqdn", &context);
}

// The skipped alternatives of pools and members: a nested block that is none of `block_keys`,
// a word block, a line piece.
ParseResult<Unit> skipped(std::string_view input, std::span<const std::string_view> block_keys,
                          ParseContext& context) {
  if (context.literal()) {
    return first_of(
        input, [&](std::string_view in) { return skip_nested_block(in, block_keys, &context); },
        [&](std::string_view in) { return skip_word_block(in, &context); },
        [](std::string_view in) { return discard(skipped_line(in)); });
  }
  if (auto r = skip_nested_or_word_block(input, block_keys, context); !r.is_error()) return r;
  return discard(skipped_line(input));
}

ParseResult<std::string_view> kv(std::string_view input, std::string_view key) { return key_value_line(input, key); }

using MemberRow = PropertyRow<MemberDraft>;

constexpr PropertyRows<MemberDraft, 7> member_rows{std::array<MemberRow, 7>{{
    {1, "fqdn", [](std::string_view in, MemberDraft& d, ParseContext& c) {
       return list_row(in, c.literal(), [&c](std::string_view at) { return skip_fqdn(at, c); }, fqdn_block, d.fqdn_row, d.record.fqdn);
     }},
    {2, "address", [](std::string_view in, MemberDraft& d, ParseContext&) { return store(kv(in, "address"), d.record.address); }},
    {3, "priority-group", [](std::string_view in, MemberDraft& d, ParseContext&) { return store_number(kv(in, "priority-group"), d.record.priority_group); }},
    {4, "session", [](std::string_view in, MemberDraft& d, ParseContext&) { return store(kv(in, "session"), d.record.session); }},
    {5, "state", [](std::string_view in, MemberDraft& d, ParseContext&) { return store(kv(in, "state"), d.record.state); }},
    {6, "monitor", [](std::string_view in, MemberDraft& d, ParseContext&) { return store(kv(in, "monitor"), d.record.monitor); }},
    {7, "ratio", [](std::string_view in, MemberDraft& d, ParseContext&) { return store_number(kv(in, "ratio"), d.record.ratio); }},
}}};

constexpr std::array<std::string_view, 1> member_block_keys{"fqdn"};

[[gnu::always_inline]] inline ParseResult<Unit> read_member_property(std::string_view input, MemberDraft& draft,
                                                                 ParseContext& context) {
  return member_rows.property(input, draft, context,
                              [&context](std::string_view in) { return skipped(in, member_block_keys, context); });
}

ParseResult<MemberDraft> member(std::string_view input, ParseContext& context) {
  MemberDraft draft;
  const auto property = [&](std::string_view in) { return read_member_property(in, draft, context); };
  Sequence s{input};
  s(space_any);
  auto name = s(token_except, white_space);
  s(space_any);
  s(literal, "{");
  s([&](std::string_view in) {
    return run_then_close(context.memo(&ChainMemos::member_properties, in), in, true, property, close_block);
  });
  if (!s.ok()) return s.failure();
  draft.record.name = text::trim(*name);
  return {s.rest(), std::move(draft)};
}

struct Members {
  std::vector<ParsedPoolMember> records;
  std::vector<std::optional<std::string_view>> fqdn_rows;
};

ParseResult<Members> members_block(std::string_view input, ParseContext& context) {
  Sequence s{input};
  s(space_any);
  s(literal, "members");
  s(space_any);
  s(literal, "{");
  s(space_any);
  Members members;
  // Room for a usual pool's members at once, rather than four growths of each list.
  members.records.reserve(8);
  members.fqdn_rows.reserve(8);
  const auto each = [&](std::string_view in) {
    auto drafted = member(in, context);
    if (!drafted.ok()) return ParseResult<Unit>(drafted.failure());
    members.records.push_back(std::move(drafted.value().record));
    members.fqdn_rows.push_back(drafted.value().fqdn_row);
    return ParseResult<Unit>(drafted.rest(), Unit{});
  };
  s([&](std::string_view in) { return run_then_close(context.memo(&ChainMemos::members, in), in, false, each, close_block); });
  if (!s.ok()) return s.failure();
  return {s.rest(), std::move(members)};
}

using PoolRow = PropertyRow<PoolDraft>;

constexpr PropertyRows<PoolDraft, 6> pool_rows{std::array<PoolRow, 6>{{
    {1, "members", [](std::string_view in, PoolDraft& d, ParseContext& c) {
       auto members = members_block(in, c);
       if (!members.ok()) return ParseResult<Unit>(members.failure());
       // A later block replaces the earlier list.
       d.record.members = std::move(members.value().records);
       d.fqdn_rows = std::move(members.value().fqdn_rows);
       return ParseResult<Unit>(members.rest(), Unit{});
     }},
    {2, "load-balancing-mode", [](std::string_view in, PoolDraft& d, ParseContext&) { return store(kv(in, "load-balancing-mode"), d.record.lb_mode); }},
    {3, "description", [](std::string_view in, PoolDraft& d, ParseContext&) { return store(kv(in, "description"), d.record.description); }},
    {4, "min-active-members", [](std::string_view in, PoolDraft& d, ParseContext&) { return store_number(kv(in, "min-active-members"), d.record.min_active_members); }},
    {5, "partition", [](std::string_view in, PoolDraft& d, ParseContext&) { return store(kv(in, "partition"), d.record.partition); }},
    {6, "monitor", [](std::string_view in, PoolDraft& d, ParseContext&) { return store(kv(in, "monitor"), d.record.monitor); }},
}}};

constexpr std::array<std::string_view, 1> pool_block_keys{"members"};

}  // namespace

ParseResult<Unit> pool_property(std::string_view input, PoolDraft& draft, ParseContext& context) {
  return pool_rows.property(input, draft, context,
                            [&context](std::string_view in) { return skipped(in, pool_block_keys, context); });
}

void read_kept_rows(MemberDraft& draft) { read_kept_row(draft.fqdn_row, fqdn_block, draft.record.fqdn); }

void read_kept_rows(PoolDraft& draft) {
  for (std::size_t i = 0; i < draft.fqdn_rows.size(); ++i) {
    read_kept_row(draft.fqdn_rows[i], fqdn_block, draft.record.members[i].fqdn);
  }
}

ParseResult<Unit> member_property(std::string_view input, MemberDraft& draft, ParseContext& context) {
  return read_member_property(input, draft, context);
}

std::string_view ParsedPoolMember::name_component() const { return name_of_path(name); }

std::string_view ParsedPool::name_component() const {
  auto groups = path::match_path(name);
  if (!groups) return name;
  if (groups->partition && groups->svc && groups->svc->starts_with('/')) return name;
  return groups->name;
}

std::string_view ParsedPool::partition_or(std::string_view default_partition) const {
  auto groups = path::match_path(name);
  return groups && groups->partition ? *groups->partition : default_partition;
}

ParseResult<ParsedPool> parse_pool(std::string_view input) {
  ParseContext context(input);
  return parse_pool(input, context);
}

ParseResult<ParsedPool> parse_pool(std::string_view input, ParseContext& context) {
  PoolDraft draft;
  const auto property = [&](std::string_view in) { return pool_property(in, draft, context); };
  Sequence s{input};
  s(space_any);
  s(literal, "ltm pool");
  s(space_any);
  auto name = s(token_except, white_space);
  s(space_any);
  s(literal, "{");
  s(space_any);
  s([&](std::string_view in) {
    return run_then_close(context.memo(&ChainMemos::pool_properties, in), in, false, property, close_block);
  });
  if (!s.ok()) return s.failure();
  read_kept_rows(draft);
  draft.record.name = text::trim(*name);
  return {s.rest(), std::move(draft.record)};
}

}  // namespace corvane::parse
