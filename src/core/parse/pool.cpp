#include "core/parse/pool.hpp"

#include <array>
#include <cstddef>
#include <cstring>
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

using MemberRow = PropertyRow<MemberDraft>;

constexpr PropertyRows<MemberDraft, 7> member_rows{std::array<MemberRow, 7>{{
    {1, "fqdn", RowShape::block, [](std::string_view in, std::string_view, MemberDraft& d, ParseContext& c) {
       return list_row(in, c.literal(), [&c](std::string_view at) { return skip_fqdn(at, c); }, fqdn_block, d.fqdn_row, d.record.fqdn);
     }},
    line_row<MemberDraft, &ParsedPoolMember::address>(2, "address"),
    line_row<MemberDraft, &ParsedPoolMember::priority_group>(3, "priority-group"),
    line_row<MemberDraft, &ParsedPoolMember::session>(4, "session"),
    line_row<MemberDraft, &ParsedPoolMember::state>(5, "state"),
    line_row<MemberDraft, &ParsedPoolMember::monitor>(6, "monitor"),
    line_row<MemberDraft, &ParsedPoolMember::ratio>(7, "ratio"),
}}};

[[gnu::always_inline]] inline ParseResult<Unit> read_member_property(std::string_view input, MemberDraft& draft,
                                                                 ParseContext& context) {
  return member_rows.property(input, draft, context,
                              [&context](std::string_view in) { return skipped(in, member_rows.block_keys(), context); });
}

ParseResult<MemberDraft> member(std::string_view input, ParseContext& context) {
  MemberDraft draft;
  const std::size_t mark = context.refusal_mark();
  const auto property = [&](std::string_view in) { return read_member_property(in, draft, context); };
  Sequence s{input};
  s(space_any);
  auto name = s(token_except, white_space);
  s(space_any);
  s(literal, "{");
  s([&](std::string_view in) {
    return run_then_close(context.memo(&ChainMemos::member_properties, in), in, false, property, close_block);
  });
  if (!s.ok()) {
    context.drop_refusals(mark);
    return s.failure();
  }
  draft.record.name = text::trim(*name);
  member_rows.settle(context, mark, draft);
  return {s.rest(), std::move(draft)};
}

// member's outcome, read line by line: a line without braces is taken by the member's rows or
// skipped whole, as member's property reads it, and only the other lines (blocks, braces within a
// line) go through that property. Most lines of a configuration's members are such rows and
// skipped lines, and the property's alternatives and repetition cost several times reading them.
// nullopt for a member that does not close (or whose repetition ends otherwise than at its "}"),
// which member reads itself.
std::optional<ParseResult<MemberDraft>> usual_member(std::string_view input, ParseContext& context) {
  const std::string_view at_name = space_any(input).rest();
  const std::size_t name_size = detail::span_of(at_name, white_space, false);
  if (name_size == 0) return std::nullopt;
  const std::string_view at_brace = space_any(at_name.substr(name_size)).rest();
  if (at_brace.empty() || at_brace.front() != '{') return std::nullopt;

  MemberDraft draft;
  std::string_view rest = at_brace.substr(1);
  const std::size_t mark = context.refusal_mark();
  const auto not_usual = [&context, mark] {
    context.drop_refusals(mark);  // member reads the member again
    return std::nullopt;
  };
  // member's memo of failed repetitions: where this one meets a remembered one, member is left
  // to fail the same way at once, or each retry of a long member would read it again.
  const RunMemo* memo = context.memo(&ChainMemos::member_properties, rest);
  for (;;) {
    if (memo != nullptr && memo->find(rest.data())) return not_usual();
    const std::string_view at = space_any(rest).rest();
    if (at.empty()) return not_usual();
    if (at.front() == '}' && !opens_word_block(at)) {
      // The repetition ends here: no row takes "}", and neither skipped alternative.
      draft.record.name = text::trim(at_name.substr(0, name_size));
      member_rows.settle(context, mark, draft);
      return ParseResult<MemberDraft>(space_any(at.substr(1)).rest(), std::move(draft));
    }
    const std::size_t line_size = detail::span_of(at, line_piece_stop, false);
    if (line_size == at.size() || (at[line_size] != '{' && at[line_size] != '}')) {
      // The member's rows, as its property tries them.
      bool block_line = false;
      std::size_t refused_row = member_rows.size();
      if (const auto known = member_rows.dispatch(at, draft, context, block_line, refused_row); known.ok()) {
        rest = known.rest();
        continue;
      }
      // Any other such line is skipped whole, unless a block opens after its first word, on a
      // later line.
      if (!opens_word_block(at)) {
        member_rows.note_refusal(context, refused_row, at);
        rest = space_any(at.substr(line_size)).rest();  // where the skipped line's reading ends
        continue;
      }
    }
    const auto property = read_member_property(at, draft, context);
    if (!property.ok() || property.rest().size() == at.size()) return not_usual();
    rest = property.rest();
  }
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
    std::optional<ParseResult<MemberDraft>> usual;
    if (!context.literal()) usual = usual_member(in, context);
    auto drafted = usual ? std::move(*usual) : member(in, context);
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
    {1, "members", RowShape::block, [](std::string_view in, std::string_view, PoolDraft& d, ParseContext& c) {
       auto members = members_block(in, c);
       if (!members.ok()) return ParseResult<Unit>(members.failure());
       // A later block replaces the earlier list.
       d.record.members = std::move(members.value().records);
       d.fqdn_rows = std::move(members.value().fqdn_rows);
       return ParseResult<Unit>(members.rest(), Unit{});
     }},
    line_row<PoolDraft, &ParsedPool::lb_mode>(2, "load-balancing-mode"),
    line_row<PoolDraft, &ParsedPool::description>(3, "description"),
    line_row<PoolDraft, &ParsedPool::min_active_members>(4, "min-active-members"),
    line_row<PoolDraft, &ParsedPool::partition>(5, "partition"),
    line_row<PoolDraft, &ParsedPool::monitor>(6, "monitor"),
}}};

}  // namespace

ParseResult<Unit> pool_property(std::string_view input, PoolDraft& draft, ParseContext& context) {
  return pool_rows.property(input, draft, context,
                            [&context](std::string_view in) { return skipped(in, pool_rows.block_keys(), context); });
}

std::span<const std::string_view> pool_property_keys() noexcept {
  static constexpr auto keys = pool_rows.keys();
  return keys;
}
std::span<const std::string_view> member_property_keys() noexcept {
  static constexpr auto keys = member_rows.keys();
  return keys;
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

ParsedPoolMember::Identity ParsedPoolMember::identity() const {
  // The library's searches: every member of a configuration passes here.
  const void* slash = name.empty() ? nullptr : memrchr(name.data(), '/', name.size());
  const std::size_t start = slash == nullptr ? 0 : static_cast<const char*>(slash) - name.data() + 1;
  const std::string_view last = name.substr(start);
  const std::size_t colon = last.find(':');
  if (colon == std::string_view::npos) return {name_of_path(name), {}};
  if (last.find(':', colon + 1) == std::string_view::npos) return {name_of_path(name), last.substr(colon + 1)};
  // An IPv6 address: its port follows the last ".".
  const void* dot = memrchr(last.data(), '.', last.size());
  const std::size_t address_size = dot == nullptr ? last.size() : static_cast<const char*>(dot) - last.data();
  const std::string_view address = last.substr(0, address_size);
  const std::string_view port = dot == nullptr ? std::string_view() : last.substr(address_size + 1);
  return {text::trim(address.substr(0, address.find('%'))), port};
}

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
  const std::size_t mark = context.refusal_mark();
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
  pool_rows.settle(context, mark, draft);
  return {s.rest(), std::move(draft.record)};
}

}  // namespace corvane::parse
