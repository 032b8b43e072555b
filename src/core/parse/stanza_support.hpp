#pragma once
// Small helpers the stanza parsers share: storing a property's value into its record field.
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "core/parse/chain_memo.hpp"
#include "core/parse/number.hpp"
#include "core/parse/outcome.hpp"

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

// On success sets `flag`.
template <class T>
ParseResult<Unit> raise_flag(const ParseResult<T>& result, bool& flag) {
  if (!result.ok()) return result.failure();
  flag = true;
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

// The text one successful parse consumed: from `input` up to `result`'s rest.
template <class T>
std::string_view consumed(std::string_view input, const ParseResult<T>& result) noexcept {
  return input.substr(0, input.size() - result.rest().size());
}

// A property row that starts with white space and then `key`, where `at_key` is the input after
// that white space: when the key is not there the row fails as the key's literal would, without
// being run. Keeps long alternative lists cheap on the lines they do not match.
template <class Parse>
auto keyed(const std::string_view& at_key, std::string_view key, Parse parse) {
  return [&at_key, key, parse](std::string_view at) -> ParseResult<Unit> {
    if (!at_key.starts_with(key)) return error_at(at_key, ParseErrorKind::Tag);
    return parse(at);
  };
}

// The closing of a stanza or block: white space, "}", white space.
ParseResult<Unit> close_stanza(std::string_view input) noexcept;

// The run memo `which` of the parse `input` belongs to, or nullptr outside a MemoScope.
inline RunMemo* run_memo(RunMemo ChainMemos::*which, std::string_view input) noexcept {
  ChainMemos* memos = active_memos(input);
  return memos != nullptr ? &(memos->*which) : nullptr;
}

// Rows whose values are lists are first only checked, keeping the text of the occurrence that
// counts; their values are read once the stanza has closed. A document retries a failed stanza
// at each of its lines, and such a list may run over all of them: building its values on every
// retry would make that quadratic, while the checks share the memos of chain_memo.hpp.
inline ParseResult<Unit> remember(std::string_view input, const ParseResult<Unit>& result,
                                  std::optional<std::string_view>& row) {
  if (result.ok()) row = consumed(input, result);
  return result;
}

// The values of a kept row: the row parsed before, so it parses again to the same end.
template <class T, class Parser>
T values_of(std::string_view row, Parser parser) {
  auto result = parser(row);
  return result.ok() ? std::move(result.value()) : T{};
}

}  // namespace corvane::parse
