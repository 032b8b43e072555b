#include "core/parse/pieces.hpp"

#include <cstring>

#include "core/parse/combinators.hpp"
#include "core/parse/primitives.hpp"

namespace corvane::parse {

namespace {

constexpr CharSet line_item_stop{"\t\r\n}"};
constexpr CharSet quoted_stop{"\"\r\n"};
constexpr CharSet token_stop{" \t\r\n}"};

bool holds_line_end(std::string_view text) noexcept {
  return std::memchr(text.data(), '\n', text.size()) != nullptr ||
         std::memchr(text.data(), '\r', text.size()) != nullptr;
}

ParseResult<std::string_view> line_item(std::string_view input) noexcept { return token_except(input, line_item_stop); }

ParseResult<Pair> pair(std::string_view input) noexcept {
  Sequence s{input};
  auto key = s(token_except, token_stop);
  s(token_of, blanks);
  auto value = s(token_except, token_stop);
  if (!s.ok()) return s.failure();
  return {s.rest(), Pair{*key, *value}};
}

// The closing of a word block or pair block: white space, "}", nothing after.
ParseResult<Unit> close_tight(std::string_view input) noexcept {
  Sequence s{input};
  s(space_any);
  s(literal, "}");
  if (!s.ok()) return s.failure();
  return {s.rest(), Unit{}};
}

// The items of a brace-closed list and its closing, through the list's memo (see chain_memo.hpp).
// `body` is where the first item is tried; `after_line_end` tells whether the white space before
// it held a line end. The separator is space_any (`sep_needs_space` false: a separator that takes
// nothing fails the list) or space_some (true: the list just ends). `keep` receives the items;
// `keeps_items` false lets a remembered success stand in for the scan.
template <class Item, class Keep, class Close>
ParseResult<Unit> closed_list(ChainMemo* memo, std::string_view body, bool after_line_end, bool sep_needs_space,
                              Item item, Keep keep, Close close, bool keeps_items) {
  if (memo != nullptr) {
    if (auto known = memo->find(body.data(), after_line_end, !keeps_items)) return *known;
  }
  const char* reach = body.data();
  std::string_view after_items = body;
  std::optional<ParseResult<Unit>> outcome;
  bool joined = false;
  auto first = item(body);
  if (first.ok()) {
    keep(std::move(first.value()));
    after_items = first.rest();
    for (;;) {
      auto gap = space_any(after_items);
      if (gap.value().empty()) {
        if (!sep_needs_space) outcome = ParseResult<Unit>(error_at(after_items, ParseErrorKind::SeparatedList));
        break;
      }
      const std::string_view next_at = gap.rest();
      reach = next_at.data();
      if (memo != nullptr && holds_line_end(gap.value())) {
        if (auto known = memo->find(next_at.data(), true, !keeps_items)) {
          outcome = *known;
          joined = true;
          break;
        }
      }
      auto next = item(next_at);
      if (!next.ok()) break;
      keep(std::move(next.value()));
      after_items = next.rest();
    }
  }
  if (!outcome) outcome = close(after_items);
  if (memo != nullptr) memo->record(body.data(), reach, *outcome, joined);
  return *outcome;
}

ChainMemo* memo_of(ParseContext* context, ChainMemo ChainMemos::*which, std::string_view input) noexcept {
  return context != nullptr ? context->memo(which, input) : nullptr;
}

// The header of a word block up to the white space after "{": the word and the body's start.
struct BlockOpening {
  std::string_view word;
  std::string_view body;
  bool after_line_end;
};

// Written out rather than as a Sequence: the document and the stanzas try it at every line they
// skip, and nearly all of those attempts end at the brace test.
ParseResult<BlockOpening> word_block_opening(std::string_view input) noexcept {
  const auto word = token_except(space_any(input).rest(), white_space);
  if (!word.ok()) return word.failure();
  const auto brace = literal(space_any(word.rest()).rest(), "{");
  if (!brace.ok()) return brace.failure();
  const auto gap = space_any(brace.rest());
  return {gap.rest(), BlockOpening{word.value(), gap.rest(), holds_line_end(gap.value())}};
}

template <class Keep>
ParseResult<Unit> word_block_body(ParseContext* context, const BlockOpening& opening, Keep keep, bool keeps_items) {
  return closed_list(memo_of(context, &ChainMemos::line_lists, opening.body), opening.body, opening.after_line_end, false,
                     line_item, keep, close_tight, keeps_items);
}

struct ListOpening {
  std::string_view body;
  bool after_line_end;
};

ParseResult<ListOpening> bracketed_opening(std::string_view input) noexcept {
  Sequence s{input};
  s(space_any);
  s(literal, "{");
  auto gap = s(space_any);
  if (!s.ok()) return s.failure();
  return {s.rest(), ListOpening{s.rest(), holds_line_end(*gap)}};
}

template <class Keep>
ParseResult<Unit> bracketed_body(ParseContext* context, const ListOpening& opening, Keep keep, bool keeps_items) {
  return closed_list(memo_of(context, &ChainMemos::items, opening.body), opening.body, opening.after_line_end, false,
                     list_item, keep, close_block, keeps_items);
}

// The key, then the opening a bracketed list has.
ParseResult<ListOpening> pair_block_opening(std::string_view input, std::string_view key) noexcept {
  const auto at_brace = literal(input, key);
  if (!at_brace.ok()) return at_brace.failure();
  return bracketed_opening(at_brace.rest());
}

template <class Keep>
ParseResult<Unit> pair_block_body(ParseContext* context, const ListOpening& opening, Keep keep, bool keeps_items) {
  return closed_list(memo_of(context, &ChainMemos::pairs, opening.body), opening.body, opening.after_line_end, true, pair,
                     keep, close_tight, keeps_items);
}


}  // namespace

ParseResult<Unit> skip_nested_block(std::string_view input, std::span<const std::string_view> known_keys,
                                    ParseContext* context) {
  const auto word = token_except(space_any(input).rest(), word_or_brace_stop);
  if (!word.ok()) return word.failure();
  for (std::string_view key : known_keys) {
    if (word.value() == key) return error_at(word.value(), ParseErrorKind::Tag);
  }
  const auto brace = literal(space_any(word.rest()).rest(), "{");
  if (!brace.ok()) return brace.failure();
  const std::string_view at_brace = space_any(word.rest()).rest();
  const auto end = context != nullptr ? context->nested_block_end(at_brace) : scan_nested_block_end(at_brace);
  if (!end) return error_at(at_brace, ParseErrorKind::Tag);
  return {at_brace.substr(*end + 1), Unit{}};
}

ParseResult<Unit> skip_opened_block(std::string_view input, std::span<const std::string_view> known_keys,
                                    ParseContext& context, const BlockLook& look) {
  if (look.word_holds_brace) {
    // The nested block's word ends at that "{", and it may open there; the word block would open
    // at another brace, if at all.
    if (auto nested = skip_nested_block(input, known_keys, &context); !nested.is_error()) return nested;
    if (!look.word_block_opens) return error_at(look.at, ParseErrorKind::IsNot);
    return skip_word_block(input, &context);
  }
  // Both open at the same "{", and the word block ends at the first "}" after it.
  auto block = skip_word_block(input, &context);
  if (block.ok()) {
    const std::string_view body = look.after_word.substr(1, look.after_word.size() - 1 - block.rest().size());
    if (body.find('{') == std::string_view::npos) return block;
  }
  if (auto nested = skip_nested_block(input, known_keys, &context); !nested.is_error()) return nested;
  return block;
}

// Written out rather than as a Sequence: every property line of every kept stanza is tried with it,
// and each failing step gives the failure that step's primitive gives.
ParseResult<std::string_view> key_value_line(std::string_view input, std::string_view key) noexcept {
  const std::string_view at_key = space_any(input).rest();
  if (!at_key.starts_with(key)) return error_at(at_key, ParseErrorKind::Tag);
  const std::string_view after_key = at_key.substr(key.size());
  const std::size_t blank_bytes = detail::span_of(after_key, blanks, true);
  if (blank_bytes == 0) return error_at(after_key, ParseErrorKind::IsA);
  return rest_of_line_text(after_key.substr(blank_bytes));
}

ParseResult<std::string_view> skipped_line(std::string_view input) noexcept {
  Sequence s{input};
  s(space_any);
  auto piece = s(token_except, line_piece_stop);
  s(space_any);
  if (!s.ok()) return s.failure();
  return {s.rest(), *piece};
}

ParseResult<std::vector<std::string_view>> line_list(std::string_view input) {
  return separated(input, space_any, line_item);
}

ParseResult<WordBlock> word_block(std::string_view input, ParseContext* context) {
  auto opening = word_block_opening(input);
  if (!opening.ok()) return opening.failure();
  WordBlock block{opening.value().word, {}};
  auto body = word_block_body(
      context, opening.value(), [&block](std::string_view line) { block.lines.push_back(line); }, true);
  if (!body.ok()) return body.failure();
  return {body.rest(), std::move(block)};
}

ParseResult<Unit> skip_word_block(std::string_view input, ParseContext* context) {
  auto opening = word_block_opening(input);
  if (!opening.ok()) return opening.failure();
  return word_block_body(context, opening.value(), [](std::string_view) {}, false);
}

ParseResult<std::string_view> list_item(std::string_view input) noexcept {
  const auto quoted_text = [](std::string_view in) -> ParseResult<std::string_view> {
    Sequence s{in};
    s(one_char, '"');
    auto text = s(token_except, quoted_stop);
    s(one_char, '"');
    if (!s.ok()) return s.failure();
    return {s.rest(), *text};
  };
  const auto bare_token = [](std::string_view in) { return token_except(in, token_stop); };
  return first_of(input, quoted_text, bare_token);
}

ParseResult<std::vector<std::string_view>> bracketed_list(std::string_view input, ParseContext* context) {
  auto opening = bracketed_opening(input);
  if (!opening.ok()) return opening.failure();
  std::vector<std::string_view> items;
  auto body = bracketed_body(
      context, opening.value(), [&items](std::string_view item) { items.push_back(item); }, true);
  if (!body.ok()) return body.failure();
  return {body.rest(), std::move(items)};
}

ParseResult<Unit> skip_bracketed_list(std::string_view input, ParseContext* context) {
  auto opening = bracketed_opening(input);
  if (!opening.ok()) return opening.failure();
  return bracketed_body(context, opening.value(), [](std::string_view) {}, false);
}

ParseResult<std::vector<Pair>> pair_block(std::string_view input, std::string_view key, ParseContext* context) {
  auto opening = pair_block_opening(input, key);
  if (!opening.ok()) return opening.failure();
  std::vector<Pair> pairs;
  auto body = pair_block_body(context, opening.value(), [&pairs](Pair p) { pairs.push_back(p); }, true);
  if (!body.ok()) return body.failure();
  return {body.rest(), std::move(pairs)};
}

ParseResult<Unit> skip_pair_block(std::string_view input, std::string_view key, ParseContext* context) {
  auto opening = pair_block_opening(input, key);
  if (!opening.ok()) return opening.failure();
  return pair_block_body(context, opening.value(), [](Pair) {}, false);
}

}  // namespace corvane::parse
