#include "core/parse/virtual.hpp"

#include "core/parse/chain_memo.hpp"
#include "core/parse/combinators.hpp"
#include "core/parse/pieces.hpp"
#include "core/parse/primitives.hpp"
#include "core/parse/run_memo.hpp"
#include "core/parse/stanza_support.hpp"
#include "core/text/white_space.hpp"

namespace corvane::parse {

namespace {

// "<keyword>" then a bracketed list: rows "security-log-profiles", "vlans" and "rules".
ParseResult<std::vector<std::string_view>> keyword_list(std::string_view input, std::string_view keyword) {
  Sequence s{input};
  s(space_any);
  s(literal, keyword);
  auto items = s(bracketed_list);
  s(space_any);
  if (!s.ok()) return s.failure();
  return {s.rest(), std::move(*items)};
}

ParseResult<Unit> skip_keyword_list(std::string_view input, std::string_view keyword) {
  Sequence s{input};
  s(space_any);
  s(literal, keyword);
  s(skip_bracketed_list);
  s(space_any);
  if (!s.ok()) return s.failure();
  return {s.rest(), Unit{}};
}

// "policies { <word block> <word block> ... }"; `each` receives every block.
template <class Block, class Each>
ParseResult<Unit> policies_block(std::string_view input, Block block, Each each) {
  Sequence s{input};
  s(space_any);
  s(literal, "policies");
  s(space_any);
  s(literal, "{");
  s(space_any);
  s([&](std::string_view in) { return separated_each(in, space_some, block, each); });
  s(space_any);
  s(literal, "}");
  if (!s.ok()) return s.failure();
  return {s.rest(), Unit{}};
}

ParseResult<std::vector<ParsedPolicy>> policies(std::string_view input) {
  std::vector<ParsedPolicy> found;
  auto result = policies_block(input, word_block, [&found](WordBlock&& b) {
    found.push_back(ParsedPolicy{b.word, std::move(b.lines)});
  });
  if (!result.ok()) return result.failure();
  return {result.rest(), std::move(found)};
}

ParseResult<Unit> skip_policies(std::string_view input) {
  return policies_block(input, skip_word_block, [](Unit) {});
}

ParseResult<ParsedSnat> snat_block(std::string_view input) {
  auto pairs = pair_block(space_any(input).rest(), "source-address-translation");
  if (!pairs.ok()) return pairs.failure();
  ParsedSnat snat;
  for (const auto& [key, value] : pairs.value()) {
    if (key == "type") snat.type_ = value;
    if (key == "pool") snat.pool = value;
  }
  return {pairs.rest(), snat};
}

ParseResult<ParsedProfile> profile_entry(std::string_view input) {
  ParsedProfile profile;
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
  s([&](std::string_view in) { return repeat0_each(in, context, [](Unit) {}); });
  s(space_any);
  s(literal, "}");
  s(space_any);
  if (!s.ok()) return s.failure();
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
  auto entries = s([](std::string_view in) { return repeat0(in, profile_entry); });
  s(space_any);
  s(literal, "}");
  s(space_any);
  if (!s.ok()) return s.failure();
  return {s.rest(), std::move(*entries)};
}

ParseResult<Unit> keyword_flag(std::string_view input, std::string_view keyword, bool& flag) {
  Sequence s{input};
  s(space_any);
  s(literal, keyword);
  s(space_any);
  if (!s.ok()) return s.failure();
  flag = true;
  return {s.rest(), Unit{}};
}

// The kept texts of the list-valued rows (see `remember`).
struct ListRows {
  std::optional<std::string_view> security_log_profiles;
  std::optional<std::string_view> policies;
  std::optional<std::string_view> vlans;
  std::optional<std::string_view> rules;
  std::optional<std::string_view> snat;
};

ParseResult<Unit> skip_snat(std::string_view input) {
  Sequence s{input};
  s(space_any);
  s(skip_pair_block, "source-address-translation");
  if (!s.ok()) return s.failure();
  return {s.rest(), Unit{}};
}

}  // namespace

ParseResult<ParsedVirtual> parse_virtual(std::string_view input) {
  MemoScope memos(input);
  ParsedVirtual v;
  ListRows lists;
  const auto kv = [](std::string_view in, std::string_view key) { return key_value_line(in, key); };
  const auto known = [&](std::string_view in) {
    const std::string_view at_key = space_any(in).rest();
    const auto row = [&at_key](std::string_view key, auto parse) { return keyed(at_key, key, parse); };
    // Only the rows whose key begins with the line's first byte can match; among them the order
    // is that of the full list. When none matches, the Error is what a row whose key is not there
    // gives (the caller goes on to the skipping alternatives either way).
    switch (at_key.empty() ? '\0' : at_key.front()) {
      case 'c':
        return first_of(in, row("creation-time", [&](std::string_view at) { return store(kv(at, "creation-time"), v.creation_time); }));
      case 'd':
        return first_of(in, row("destination", [&](std::string_view at) { return store(kv(at, "destination"), v.destination); }),
                        row("description", [&](std::string_view at) { return store(kv(at, "description"), v.description); }),
                        row("disabled", [&](std::string_view at) { return keyword_flag(at, "disabled", v.disabled); }));
      case 'f':
        return first_of(in, row("fw-enforced-policy", [&](std::string_view at) { return store(kv(at, "fw-enforced-policy"), v.fw_enforced_policy); }));
      case 'i':
        return first_of(in, row("ip-protocol", [&](std::string_view at) { return store(kv(at, "ip-protocol"), v.ip_protocol); }));
      case 'l':
        return first_of(in, row("last-modified-time", [&](std::string_view at) { return store(kv(at, "last-modified-time"), v.last_modified_time); }));
      case 'm':
        return first_of(in, row("mask", [&](std::string_view at) { return store(kv(at, "mask"), v.mask); }));
      case 'p':
        return first_of(in, row("profiles", [&](std::string_view at) { return store(profiles_block(at), v.profiles); }),
                        row("policies", [&](std::string_view at) { return remember(at, skip_policies(at), lists.policies); }),
                        row("partition", [&](std::string_view at) { return store(kv(at, "partition"), v.partition); }),
                        row("pool", [&](std::string_view at) { return store(kv(at, "pool"), v.pool); }));
      case 'r':
        return first_of(in, row("rules", [&](std::string_view at) { return remember(at, skip_keyword_list(at, "rules"), lists.rules); }));
      case 's':
        return first_of(in, row("source-address-translation", [&](std::string_view at) { return remember(at, skip_snat(at), lists.snat); }),
                        row("security-log-profiles", [&](std::string_view at) { return remember(at, skip_keyword_list(at, "security-log-profiles"), lists.security_log_profiles); }),
                        row("source", [&](std::string_view at) { return store(kv(at, "source"), v.source); }));
      case 't':
        return first_of(in, row("translate-address", [&](std::string_view at) { return store(kv(at, "translate-address"), v.translate_address); }),
                        row("translate-port", [&](std::string_view at) { return store(kv(at, "translate-port"), v.translate_port); }));
      case 'v':
        return first_of(in, row("vlans", [&](std::string_view at) { return remember(at, skip_keyword_list(at, "vlans"), lists.vlans); }),
                        row("vlans-enabled", [&](std::string_view at) { return keyword_flag(at, "vlans-enabled", v.vlans_enabled); }));
      default:
        return ParseResult<Unit>(error_at(at_key, ParseErrorKind::Tag));
    }
  };
  // first_of(skip_word_block, skip_bracketed_list, skipped_line), each block tried only where it
  // can open.
  const auto skipped = [](std::string_view in) -> ParseResult<Unit> {
    if (opens_word_block(in)) {
      if (auto r = skip_word_block(in); !r.is_error()) return r;
    }
    if (const std::string_view at = space_any(in).rest(); !at.empty() && at.front() == '{') {
      if (auto r = skip_bracketed_list(in); !r.is_error()) return r;
    }
    return discard(skipped_line(in));
  };
  const auto property = [&](std::string_view in) { return first_of(in, known, skipped); };

  Sequence s{input};
  s(space_any);
  s(literal, "ltm virtual");
  s(space_some);
  auto name = s(token_except, white_space);
  s(space_any);
  s(literal, "{");
  s([&](std::string_view in) {
    return run_then_close(run_memo(&ChainMemos::virtual_properties, in), in, true, property, close_stanza);
  });
  if (!s.ok()) return s.failure();

  v.name = text::trim(*name);
  v.destination = text::trim(v.destination);
  v.pool = text::trim(v.pool);
  using Items = std::vector<std::string_view>;
  const auto list_of = [](std::string_view keyword) {
    return [keyword](std::string_view row) { return keyword_list(row, keyword); };
  };
  if (lists.security_log_profiles) {
    v.security_log_profiles = values_of<Items>(*lists.security_log_profiles, list_of("security-log-profiles"));
  }
  if (lists.vlans) v.vlans = values_of<Items>(*lists.vlans, list_of("vlans"));
  if (lists.rules) v.rules = values_of<Items>(*lists.rules, list_of("rules"));
  if (lists.policies) v.policies = values_of<std::vector<ParsedPolicy>>(*lists.policies, policies);
  if (lists.snat) v.snat = values_of<ParsedSnat>(*lists.snat, snat_block);
  return {s.rest(), std::move(v)};
}

}  // namespace corvane::parse
