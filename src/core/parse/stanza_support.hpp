#pragma once
// Small helpers the stanza parsers share: storing a property's value into its record field, and
// the rows of a property list that are checked now and read once the stanza has closed.
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "core/parse/combinators.hpp"
#include "core/parse/number.hpp"
#include "core/parse/outcome.hpp"
#include "core/parse/primitives.hpp"

namespace corvane::parse {

// On success stores the value in `field`; the value itself is no longer needed.
template <class T, class Field>
ParseResult<Unit> store(ParseResult<T> result, Field& field) {
  if (!result.ok()) return result.failure();
  field = std::move(result.value());
  return {result.rest(), Unit{}};
}

// The outcome without its value.
template <class T>
ParseResult<Unit> discard(const ParseResult<T>& result) {
  if (!result.ok()) return result.failure();
  return {result.rest(), Unit{}};
}

// A property value converted to a 16-bit number: a value that does not convert fails with
// "Digit" whose input is the value, so the property's alternative fails like any other.
inline ParseResult<Unit> store_number(const ParseResult<std::string_view>& result, std::uint16_t& field) {
  if (!result.ok()) return result.failure();
  const Uint16Conversion number = parse_uint16(result.value());
  if (!number.ok) return error_at(result.value(), ParseErrorKind::Digit);
  field = number.value;
  return {result.rest(), Unit{}};
}

// White space, `keyword`, white space: a flag that the keyword alone sets.
inline ParseResult<Unit> keyword_flag(std::string_view input, std::string_view keyword, bool& flag) {
  Sequence s{input};
  s(space_any);
  s(literal, keyword);
  s(space_any);
  if (!s.ok()) return s.failure();
  flag = true;
  return {s.rest(), Unit{}};
}

// The text one successful parse consumed: from `input` up to `result`'s rest.
template <class T>
std::string_view consumed(std::string_view input, const ParseResult<T>& result) noexcept {
  return input.substr(0, input.size() - result.rest().size());
}

// White space, `keyword`, then `list` (a bracketed list, read or only checked), white space.
template <class List>
auto keyword_list(std::string_view input, std::string_view keyword, List list)
    -> ParseResult<typename std::invoke_result_t<List&, std::string_view>::value_type> {
  Sequence s{input};
  s(space_any);
  s(literal, keyword);
  auto items = s(list);
  s(space_any);
  if (!s.ok()) return s.failure();
  return {s.rest(), std::move(*items)};
}

// Rows whose values are lists are first only checked, keeping the text of the occurrence that
// counts; their values are read once the stanza has closed. A document retries a failed stanza
// at each of its lines, and such a list may run over all of them: building its values on every
// retry would make that quadratic, while the checks share the memos of the parse's context. A
// literal reading builds the values at once, as the grammar says; both give the same record.
//
// `check` parses the row without building its value, `read` parses it into the value.
template <class Check, class Read, class Field>
ParseResult<Unit> list_row(std::string_view input, bool literal, Check check, Read read,
                           std::optional<std::string_view>& kept_row, Field& field) {
  if (literal) return store(read(input), field);
  auto result = check(input);
  if (result.ok()) kept_row = consumed(input, result);
  return discard(result);
}

// The value of a kept row, read into `field`: the row parsed before, so it parses again to the
// same end.
template <class Read, class Field>
void read_kept_row(const std::optional<std::string_view>& kept_row, Read read, Field& field) {
  if (!kept_row) return;
  auto result = read(*kept_row);
  if (result.ok()) field = std::move(result.value());
}

}  // namespace corvane::parse
