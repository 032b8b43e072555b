#include "core/parse/pool.hpp"

#include <cstddef>
#include <optional>
#include <vector>

#include "core/parse/chain_memo.hpp"
#include "core/parse/combinators.hpp"
#include "core/parse/pieces.hpp"
#include "core/parse/primitives.hpp"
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

ParseResult<Unit> skip_fqdn(std::string_view input) {
  return skip_pair_block(space_any(input).rest(), "fqdn");
}

// A member as read inside the stanza: its fqdn block is only checked and its text kept (see
// `remember`); the pairs are read once the pool has closed.
struct MemberDraft {
  ParsedPoolMember member;
  std::optional<std::string_view> fqdn_row;
};

// first_of(skip_word_block, skipped_line), with the word block tried only where it can open.
ParseResult<Unit> skipped(std::string_view input) {
  if (opens_word_block(input)) {
    if (auto r = skip_word_block(input); !r.is_error()) return r;
  }
  return discard(skipped_line(input));
}

ParseResult<MemberDraft> member(std::string_view input) {
  MemberDraft draft;
  ParsedPoolMember& m = draft.member;
  const auto kv = [](std::string_view in, std::string_view key) { return key_value_line(in, key); };
  const auto property = [&](std::string_view in) {
    const std::string_view at_key = space_any(in).rest();
    const auto row = [&at_key](std::string_view key, auto parse) { return keyed(at_key, key, parse); };
    // Only the rows whose key begins with the line's first byte can match (see parse_virtual).
    switch (at_key.empty() ? '\0' : at_key.front()) {
      case 'a':
        return first_of(in, row("address", [&](std::string_view at) { return store(kv(at, "address"), m.address); }), skipped);
      case 'f':
        return first_of(in, row("fqdn", [&](std::string_view at) { return remember(at, skip_fqdn(at), draft.fqdn_row); }),
                        skipped);
      case 'm':
        return first_of(in, row("monitor", [&](std::string_view at) { return store(kv(at, "monitor"), m.monitor); }), skipped);
      case 'p':
        return first_of(
            in,
            row("priority-group", [&](std::string_view at) { return store_number(kv(at, "priority-group"), m.priority_group); }),
            skipped);
      case 'r':
        return first_of(in, row("ratio", [&](std::string_view at) { return store_number(kv(at, "ratio"), m.ratio); }), skipped);
      case 's':
        return first_of(in, row("session", [&](std::string_view at) { return store(kv(at, "session"), m.session); }),
                        row("state", [&](std::string_view at) { return store(kv(at, "state"), m.state); }), skipped);
      default:
        return skipped(in);
    }
  };
  Sequence s{input};
  s(space_any);
  auto name = s(token_except, white_space);
  s(space_any);
  s(literal, "{");
  s([&](std::string_view in) {
    return run_then_close(run_memo(&ChainMemos::member_properties, in), in, true, property, close_stanza);
  });
  if (!s.ok()) return s.failure();
  m.name = text::trim(*name);
  return {s.rest(), std::move(draft)};
}

// The members block's members, and beside each its kept fqdn row. The members go into the pool's
// list whole, without a pass that moves each of them (a block may hold many thousands).
struct MemberDrafts {
  std::vector<ParsedPoolMember> members;
  std::vector<std::optional<std::string_view>> fqdn_rows;
};

ParseResult<MemberDrafts> members_block(std::string_view input) {
  Sequence s{input};
  s(space_any);
  s(literal, "members");
  s(space_any);
  s(literal, "{");
  s(space_any);
  MemberDrafts members;
  // Room for a usual pool's members at once, rather than four growths of each list.
  members.members.reserve(8);
  members.fqdn_rows.reserve(8);
  const auto each = [&members](std::string_view in) {
    auto drafted = member(in);
    if (!drafted.ok()) return ParseResult<Unit>(drafted.failure());
    members.members.push_back(drafted.value().member);
    members.fqdn_rows.push_back(drafted.value().fqdn_row);
    return ParseResult<Unit>(drafted.rest(), Unit{});
  };
  s([&](std::string_view in) { return run_then_close(run_memo(&ChainMemos::members, in), in, false, each, close_stanza); });
  if (!s.ok()) return s.failure();
  return {s.rest(), std::move(members)};
}

}  // namespace

std::string_view ParsedPoolMember::name_component() const { return name_of_path(name); }

std::string_view ParsedPool::name_component() const { return name_of_path(name); }

std::string_view ParsedPool::partition_or(std::string_view default_partition) const {
  auto groups = path::match_path(name);
  return groups && groups->partition ? *groups->partition : default_partition;
}

ParseResult<ParsedPool> parse_pool(std::string_view input) {
  MemoScope memos(input);
  ParsedPool pool;
  MemberDrafts drafts;
  const auto kv = [](std::string_view in, std::string_view key) { return key_value_line(in, key); };
  const auto property = [&](std::string_view in) {
    const std::string_view at_key = space_any(in).rest();
    const auto row = [&at_key](std::string_view key, auto parse) { return keyed(at_key, key, parse); };
    // Only the rows whose key begins with the line's first byte can match, in their order
    // (see parse_virtual).
    switch (at_key.empty() ? '\0' : at_key.front()) {
      case 'd':
        return first_of(in, row("description", [&](std::string_view at) { return store(kv(at, "description"), pool.description); }),
                        skipped);
      case 'l':
        return first_of(
            in,
            row("load-balancing-mode", [&](std::string_view at) { return store(kv(at, "load-balancing-mode"), pool.lb_mode); }),
            skipped);
      case 'm':
        return first_of(
            in,
            row("members", [&](std::string_view at) { return store(members_block(at), drafts); }),
            row("min-active-members",
                [&](std::string_view at) { return store_number(kv(at, "min-active-members"), pool.min_active_members); }),
            row("monitor", [&](std::string_view at) { return store(kv(at, "monitor"), pool.monitor); }),
            skipped);
      case 'p':
        return first_of(in, row("partition", [&](std::string_view at) { return store(kv(at, "partition"), pool.partition); }),
                        skipped);
      default:
        return skipped(in);
    }
  };
  Sequence s{input};
  s(space_any);
  s(literal, "ltm pool");
  s(space_any);
  auto name = s(token_except, white_space);
  s(space_any);
  s(literal, "{");
  s(space_any);
  s([&](std::string_view in) {
    return run_then_close(run_memo(&ChainMemos::pool_properties, in), in, false, property, close_stanza);
  });
  if (!s.ok()) return s.failure();
  pool.name = text::trim(*name);
  pool.members = std::move(drafts.members);
  for (std::size_t i = 0; i < pool.members.size(); ++i) {
    if (drafts.fqdn_rows[i]) pool.members[i].fqdn = values_of<ParsedMemberFqdn>(*drafts.fqdn_rows[i], fqdn_block);
  }
  return {s.rest(), std::move(pool)};
}

}  // namespace corvane::parse
