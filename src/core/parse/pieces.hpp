#pragma once
// The compound pieces several stanzas share: one-line properties, skipped lines and blocks,
// brace-enclosed lists of items and of pairs.
#include <bit>
#include <cstddef>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "core/parse/outcome.hpp"
#include "core/parse/parse_context.hpp"
#include "core/parse/primitives.hpp"

namespace corvane::parse {

// The pieces that scan lists take the parse's context for its memos; without one (a piece applied
// on its own) they scan every time.

// space_any, the key, blanks, then the rest of the line (verbatim, trailing blanks kept).
ParseResult<std::string_view> key_value_line(std::string_view input, std::string_view key) noexcept;

// White space, a line piece without braces (the value), white space.
ParseResult<std::string_view> skipped_line(std::string_view input) noexcept;

// Items up to a tab, a line end or "}", separated by white space.
ParseResult<std::vector<std::string_view>> line_list(std::string_view input);

struct WordBlock {
  std::string_view word;
  std::vector<std::string_view> lines;
};

// A one-word header, "{", a line_list, "}"; nothing is consumed after the brace. The block ends
// at the first "}" it meets: braces inside are not paired.
ParseResult<WordBlock> word_block(std::string_view input, ParseContext* context = nullptr);
// word_block for a caller that discards the value: the same outcome without building the lines.
ParseResult<Unit> skip_word_block(std::string_view input, ParseContext* context = nullptr);

// A block skipped whole: white space, a word (no white space, no brace) that is none of
// `known_keys`, white space, "{", and a body that holds a "{" before its first "}"; it ends at the
// "}" matching its "{" (braces paired at any depth, quotes not special), nothing consumed after.
// An Error when the body's first brace closes it or the braces never balance.
ParseResult<Unit> skip_nested_block(std::string_view input, std::span<const std::string_view> known_keys,
                                    ParseContext* context = nullptr);

// Where word_block would find its "{": the rest of `input` from the "{" after white space, a word
// and the white space that follows it. Empty when there is none, and word_block surely fails with
// an Error.
inline std::string_view word_block_brace(std::string_view input) noexcept {
  const std::string_view at = space_any(input).rest();
  const std::size_t word = detail::span_of(at, white_space, false);
  if (word == 0) return {};
  const std::string_view after = space_any(at.substr(word)).rest();
  return !after.empty() && after.front() == '{' ? after : std::string_view();
}

// False when word_block surely fails with an Error. Most skipped lines open no block, so a chain
// of alternatives asks this first and goes straight on to its next alternative.
inline bool opens_word_block(std::string_view input) noexcept { return !word_block_brace(input).empty(); }

// What ends a skipped line's piece: a brace or a line end.
inline constexpr CharSet line_piece_stop{"{}\r\n"};

// What ends a nested block's word: white space or a brace.
inline constexpr CharSet word_or_brace_stop{" \t\r\n{}"};

// Where a line inside a stanza may open a block: its first word and what follows it.
struct BlockLook {
  std::string_view at;          // after the line's white space
  bool word_holds_brace;        // a "{" inside the first word (up to white space), after its first byte
  std::string_view after_word;  // after that word and the white space that follows it
  bool word_block_opens;        // a "{" follows the word
};

struct FirstWord {
  std::size_t length;  // up to white space
  bool holds_brace;    // its first brace is a "{" after at least one byte: a nested block's word ends there
};

inline constexpr CharSet opening_brace{"{"};

// The first word of `at`. Most skipped lines are a short word and a value, answered from one
// sixteen-byte look without a branch on each byte or on which stop came first.
inline FirstWord first_word(std::string_view at) noexcept {
#if defined(__SSE2__)
  if (at.size() >= 16) {
    const unsigned spaces = white_space.members_among_16(at.data());
    if (spaces != 0) {
      const unsigned opening = opening_brace.members_among_16(at.data());
      const unsigned stops = word_or_brace_stop.members_among_16(at.data());
      const auto first_stop = static_cast<unsigned>(std::countr_zero(stops));
      return {static_cast<std::size_t>(std::countr_zero(spaces)), first_stop > 0 && ((opening >> first_stop) & 1u) != 0};
    }
  }
#endif
  const std::size_t brace_free = detail::span_of(at, word_or_brace_stop, false);
  return {detail::span_of(at, white_space, false), brace_free > 0 && brace_free < at.size() && at[brace_free] == '{'};
}

ParseResult<Unit> skip_opened_block(std::string_view input, std::span<const std::string_view> known_keys,
                                    ParseContext& context, const BlockLook& look);

// first_of(skip_nested_block, skip_word_block), each tried only where it can open, and the nested
// block not at all when the word block's body holds no "{" (then its first brace closes it).
// Inside a stanza this is asked on every skipped line: most open no block, and are answered here
// by one look at the first word; most blocks hold none. `at` is the line after its white space, as
// the property step hands it on: both alternatives begin with white space, so they read the same
// from there.
inline ParseResult<Unit> skip_nested_or_word_block(std::string_view at, std::span<const std::string_view> known_keys,
                                                   ParseContext& context) {
  const FirstWord word = first_word(at);
  const std::string_view after_word = space_any(at.substr(word.length)).rest();
  const BlockLook look{at, word.holds_brace, after_word,
                       word.length > 0 && !after_word.empty() && after_word.front() == '{'};
  if (!look.word_block_opens && !look.word_holds_brace) return error_at(at, ParseErrorKind::IsNot);
  return skip_opened_block(at, known_keys, context, look);
}

// A double-quoted text (without its quotes) or else a bare token up to white space or "}".
ParseResult<std::string_view> list_item(std::string_view input) noexcept;

// "{", list items each followed by white space, "}", with white space around.
ParseResult<std::vector<std::string_view>> bracketed_list(std::string_view input, ParseContext* context = nullptr);
// bracketed_list for a caller that discards the value.
ParseResult<Unit> skip_bracketed_list(std::string_view input, ParseContext* context = nullptr);

using Pair = std::pair<std::string_view, std::string_view>;

// The key, "{", pairs "key<blanks>value" separated by white space, "}". Callers skip the white
// space before the key.
ParseResult<std::vector<Pair>> pair_block(std::string_view input, std::string_view key,
                                          ParseContext* context = nullptr);
// pair_block for a caller that discards the value.
ParseResult<Unit> skip_pair_block(std::string_view input, std::string_view key, ParseContext* context = nullptr);

// The closing of a stanza or a bracketed list: white space, "}", white space. Inline: every
// stanza, member and list ends with it.
inline ParseResult<Unit> close_block(std::string_view input) noexcept {
  const std::string_view at = space_any(input).rest();
  if (at.empty() || at.front() != '}') return error_at(at, ParseErrorKind::Tag);
  return {space_any(at.substr(1)).rest(), Unit{}};
}

}  // namespace corvane::parse
