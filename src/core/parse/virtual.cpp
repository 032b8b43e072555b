/*
 * Parses one "ltm virtual" stanza into a ParsedVirtual: the header and name, then properties
 * repeated until the closing brace, each tried against a fixed table of twenty known rows and
 * otherwise passed over by `skipped`. The draft gathers the record and, for the five list-valued
 * rows, kept texts that `read_kept_rows` turns into values once the stanza has closed. The
 * ParseContext chooses between literal and optimised reading, holds the memo of property runs, and
 * gets `rows.settle` with the refusal mark taken before the stanza began.
 */
#include "core/parse/virtual.hpp"

#include <array>
#include <span>

#include "core/parse/combinators.hpp"
#include "core/parse/parse_context.hpp"
#include "core/parse/pieces.hpp"
#include "core/parse/primitives.hpp"
#include "core/parse/property_rows.hpp"
#include "core/parse/run_memo.hpp"
#include "core/parse/stanza_support.hpp"
#include "core/parse/virtual_properties.hpp"
#include "core/text/white_space.hpp"

namespace corvane::parse {

namespace {

using Items = std::vector<std::string_view>;

// "policies { <word block> <word block> ... }"; `each` receives every block.
template <class Block, class Each>
ParseResult<Unit> policies_block(std::string_view input, Block block, Each each) {
  // Each step reads from the rest the previous one left; success is checked once, through s.ok(),
  // before the result is built.
  Sequence s{input};
  s(space_any);
  s(literal, "policies");
  s(space_any);
  s(literal, "{");
  s(space_any);
  // Blocks need at least one white-space run between them, and each parsed block goes straight to
  // `each` rather than into a vector here.
  s([&](std::string_view in) { return separated_each(in, space_some, block, each); });
  s(space_any);
  s(literal, "}");
  if (!s.ok()) return s.failure();
  return {s.rest(), Unit{}};
}

ParseResult<std::vector<ParsedPolicy>> policies(std::string_view input) {
  std::vector<ParsedPolicy> found;
  auto result = policies_block(
      input, [](std::string_view in) { return word_block(in); },
      [&found](WordBlock&& b) { found.push_back(ParsedPolicy{b.word, std::move(b.lines)}); });
  if (!result.ok()) return result.failure();
  return {result.rest(), std::move(found)};
}

ParseResult<Unit> skip_policies(std::string_view input, ParseContext& context) {
  // The same grammar with a callback that drops each block: it only checks and passes over the
  // text.
  return policies_block(
      input, [&context](std::string_view in) { return skip_word_block(in, &context); }, [](Unit) {});
}

ParseResult<ParsedSnat> snat_block(std::string_view input) {
  // Leading white space is consumed before the pair block, which begins at its keyword.
  auto pairs = pair_block(space_any(input).rest(), "source-address-translation");
  if (!pairs.ok()) return pairs.failure();
  ParsedSnat snat;
  for (const auto& [key, value] : pairs.value()) {
    // Two independent tests, not else-if: a repeated key overwrites, so "pool a" then "pool b"
    // leaves pool "b", and keys other than type and pool are ignored.
    if (key == "type") snat.type_ = value;
    if (key == "pool") snat.pool = value;
  }
  return {pairs.rest(), snat};
}

ParseResult<Unit> skip_snat(std::string_view input, ParseContext& context) {
  return skip_pair_block(space_any(input).rest(), "source-address-translation", &context);
}

ParseResult<ParsedProfile> profile_entry(std::string_view input) {
  ParsedProfile profile;
  // Every context line overwrites profile.context, so the entry keeps the last one it holds.
  const auto context = [&profile](std::string_view in) {
    auto line = key_value_line(in, "context");
    if (!line.ok()) return ParseResult<Unit>(line.failure());
    profile.context = line.value();
    return ParseResult<Unit>(line.rest(), Unit{});
  };
  Sequence s{input};
  s(space_any);
  auto name = s(token_except, white_space);
  s(space_any);
  s(literal, "{");
  s(space_any);
  // Zero or more context lines; any other line inside the entry leaves text that the "}" literal
  // below cannot match, and the entry fails.
  s([&](std::string_view in) { return repeat0_each(in, context, [](Unit) {}); });
  s(space_any);
  s(literal, "}");
  s(space_any);
  if (!s.ok()) return s.failure();
  // The name is read only after s.ok(), once every step has matched.
  profile.name = *name;
  return {s.rest(), profile};
}

ParseResult<std::vector<ParsedProfile>> profiles_block(std::string_view input) {
  Sequence s{input};
  s(space_any);
  s(literal, "profiles");
  s(space_any);
  s(literal, "{");
  s(space_any);
  // Zero entries are allowed: "profiles { }" gives an empty vector.
  auto entries = s([](std::string_view in) { return repeat0(in, profile_entry); });
  s(space_any);
  s(literal, "}");
  s(space_any);
  if (!s.ok()) return s.failure();
  return {s.rest(), std::move(*entries)};
}

// Readers of the list-valued rows' values, from a kept row or (reading literally) in place.
ParseResult<Items> read_list(std::string_view input, std::string_view keyword) {
  // Returns the bracketed list's items after the keyword.
  return keyword_list(input, keyword, [](std::string_view in) { return bracketed_list(in); });
}
ParseResult<Unit> check_list(std::string_view input, std::string_view keyword, ParseContext& context) {
  // Reads the same shape as read_list but keeps nothing, recording through the context as it
  // passes.
  return keyword_list(input, keyword, [&context](std::string_view in) { return skip_bracketed_list(in, &context); });
}
constexpr auto read_rules = [](std::string_view in) { return read_list(in, "rules"); };
constexpr auto read_vlans = [](std::string_view in) { return read_list(in, "vlans"); };
constexpr auto read_log_profiles = [](std::string_view in) { return read_list(in, "security-log-profiles"); };

using Row = PropertyRow<VirtualDraft>;

// The known properties, in the grammar's order (which decides between keys that share a
// beginning, such as "vlans" and "vlans-enabled").
constexpr PropertyRows<VirtualDraft, 20> rows{std::array<Row, 20>{{
    {1, "profiles", RowShape::block, [](std::string_view in, std::string_view, VirtualDraft& d, ParseContext&) { return store(profiles_block(in), d.record.profiles); }},
    {2, "source-address-translation", RowShape::block, [](std::string_view in, std::string_view, VirtualDraft& d, ParseContext& c) {
       // list_row gets both the skipping reader and the value reader, with the kept slot and the
       // record field, and c.literal() tells it which reading applies.
       return list_row(in, c.literal(), [&c](std::string_view at) { return skip_snat(at, c); }, snat_block, d.lists.snat, d.record.snat);
     }},
    {3, "security-log-profiles", RowShape::block, [](std::string_view in, std::string_view, VirtualDraft& d, ParseContext& c) {
       return list_row(in, c.literal(), [&c](std::string_view at) { return check_list(at, "security-log-profiles", c); },
                       read_log_profiles, d.lists.security_log_profiles, d.record.security_log_profiles);
     }},
    line_row<VirtualDraft, &ParsedVirtual::fw_enforced_policy>(4, "fw-enforced-policy"),
    {5, "policies", RowShape::block, [](std::string_view in, std::string_view, VirtualDraft& d, ParseContext& c) {
       return list_row(in, c.literal(), [&c](std::string_view at) { return skip_policies(at, c); }, policies, d.lists.policies, d.record.policies);
     }},
    line_row<VirtualDraft, &ParsedVirtual::partition>(6, "partition"),
    {7, "vlans", RowShape::block, [](std::string_view in, std::string_view, VirtualDraft& d, ParseContext& c) {
       return list_row(in, c.literal(), [&c](std::string_view at) { return check_list(at, "vlans", c); }, read_vlans, d.lists.vlans, d.record.vlans);
     }},
    line_row<VirtualDraft, &ParsedVirtual::vlans_enabled>(8, "vlans-enabled"),
    line_row<VirtualDraft, &ParsedVirtual::translate_address>(9, "translate-address"),
    line_row<VirtualDraft, &ParsedVirtual::translate_port>(10, "translate-port"),
    line_row<VirtualDraft, &ParsedVirtual::destination>(11, "destination"),
    line_row<VirtualDraft, &ParsedVirtual::mask>(12, "mask"),
    line_row<VirtualDraft, &ParsedVirtual::description>(13, "description"),
    line_row<VirtualDraft, &ParsedVirtual::creation_time>(14, "creation-time"),
    line_row<VirtualDraft, &ParsedVirtual::last_modified_time>(15, "last-modified-time"),
    line_row<VirtualDraft, &ParsedVirtual::ip_protocol>(16, "ip-protocol"),
    line_row<VirtualDraft, &ParsedVirtual::pool>(17, "pool"),
    line_row<VirtualDraft, &ParsedVirtual::source>(18, "source"),
    {19, "rules", RowShape::block, [](std::string_view in, std::string_view, VirtualDraft& d, ParseContext& c) {
       return list_row(in, c.literal(), [&c](std::string_view at) { return check_list(at, "rules", c); }, read_rules, d.lists.rules, d.record.rules);
     }},
    line_row<VirtualDraft, &ParsedVirtual::disabled>(20, "disabled"),
}}};

// The skipped alternatives: a nested block, a word block, a bracketed list, a line piece.
ParseResult<Unit> skipped(std::string_view input, ParseContext& context) {
  // The keys of the block-shaped rows, handed to the nested-block skippers.
  const std::span<const std::string_view> block_keys = rows.block_keys();
  // Literal reading tries the four alternatives in order through first_of, the first success
  // winning.
  if (context.literal()) {
    return first_of(
        input, [&](std::string_view in) { return skip_nested_block(in, block_keys, &context); },
        [&](std::string_view in) { return skip_word_block(in, &context); },
        [&](std::string_view in) { return skip_bracketed_list(in, &context); },
        [](std::string_view in) { return discard(skipped_line(in)); });
  }
  // Optimised reading: one combined nested-or-word-block skip first, falling through only on an
  // error.
  if (auto r = skip_nested_or_word_block(input, block_keys, context); !r.is_error()) return r;
  // A bracketed list is tried only when the next non-space character is "{"; otherwise the rest of
  // the line is skipped.
  if (const std::string_view at = space_any(input).rest(); !at.empty() && at.front() == '{') {
    if (auto r = skip_bracketed_list(input, &context); !r.is_error()) return r;
  }
  return discard(skipped_line(input));
}

[[gnu::always_inline]] inline ParseResult<Unit> read_virtual_property(std::string_view input, VirtualDraft& draft,
                                                                  ParseContext& context) {
  // Known rows are tried through the table; any other property falls to `skipped`.
  return rows.property(input, draft, context, [&context](std::string_view in) { return skipped(in, context); });
}

}  // namespace

ParseResult<Unit> virtual_property(std::string_view input, VirtualDraft& draft, ParseContext& context) {
  return read_virtual_property(input, draft, context);
}

std::span<const std::string_view> virtual_property_keys() noexcept {
  // Built once from the table, so the span stays valid for the whole process.
  static constexpr auto keys = rows.keys();
  return keys;
}

// Each list row's kept text, if any, is read with the same reader its row uses into the record's
// field.
void read_kept_rows(VirtualDraft& draft) {
  ParsedVirtual& v = draft.record;
  read_kept_row(draft.lists.security_log_profiles, read_log_profiles, v.security_log_profiles);
  read_kept_row(draft.lists.vlans, read_vlans, v.vlans);
  read_kept_row(draft.lists.rules, read_rules, v.rules);
  read_kept_row(draft.lists.policies, policies, v.policies);
  read_kept_row(draft.lists.snat, snat_block, v.snat);
}

ParseResult<ParsedVirtual> parse_virtual(std::string_view input) {
  ParseContext context(input);
  return parse_virtual(input, context);
}

ParseResult<ParsedVirtual> parse_virtual(std::string_view input, ParseContext& context) {
  VirtualDraft draft;
  // Taken before any property is read, so settle sees only the refusals recorded within this
  // stanza.
  const std::size_t mark = context.refusal_mark();
  const auto property = [&](std::string_view in) { return read_virtual_property(in, draft, context); };
  Sequence s{input};
  s(space_any);
  s(literal, "ltm virtual");
  s(space_some);
  auto name = s(token_except, white_space);
  s(space_any);
  s(literal, "{");
  s([&](std::string_view in) {
    // The property run is memoised per input in the context; run_then_close repeats `property`
    // until close_block matches the closing brace.
    return run_then_close(context.memo(&ChainMemos::virtual_properties, in), in, true, property, close_block);
  });
  if (!s.ok()) return s.failure();

  // Kept rows are read only after the whole stanza has matched, so a failed stanza never reads
  // them.
  read_kept_rows(draft);
  ParsedVirtual& v = draft.record;
  // name, destination and pool are trimmed, as the header promises; other line values stay
  // verbatim.
  v.name = text::trim(*name);
  v.destination = text::trim(v.destination);
  v.pool = text::trim(v.pool);
  // Settled last, once the record is complete.
  rows.settle(context, mark, draft);
  return {s.rest(), std::move(draft.record)};
}

}  // namespace corvane::parse
