#pragma once
// The combinators that sequence, choose, repeat and separate parsers. A parser here is any
// callable taking the remaining input (std::string_view) and returning a ParseResult.
#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/parse/outcome.hpp"

namespace corvane::parse {

template <class P>
using parsed_type = typename std::invoke_result_t<P&, std::string_view>::value_type;

// Ordered choice: the first success; on Error the next alternative on the same input; Failure
// and Incomplete stop at once. When all fail with Error, the LAST alternative's Error unchanged.
template <class P, class... Ps>
auto first_of(std::string_view input, P&& first, Ps&&... others) -> std::invoke_result_t<P&, std::string_view> {
  auto result = first(input);
  if constexpr (sizeof...(Ps) == 0) {
    return result;
  } else {
    if (!result.is_error()) return result;
    return first_of(input, std::forward<Ps>(others)...);
  }
}

// The value, or absent with the input untouched on Error.
template <class P>
auto optional(std::string_view input, P&& p) -> ParseResult<std::optional<parsed_type<P>>> {
  auto result = p(input);
  if (result.ok()) return {result.rest(), std::optional<parsed_type<P>>(std::move(result.value()))};
  if (result.is_error()) return {input, std::nullopt};
  return result.failure();
}

namespace detail {

// The loop shared by repeat0 and repeat1 after their first attempt: `keep` receives each value.
template <class P, class Keep>
ParseResult<Unit> repeat_rest(std::string_view input, P& p, Keep& keep, ParseErrorKind no_progress) {
  for (;;) {
    auto result = p(input);
    if (!result.ok()) {
      if (result.is_error()) return {input, Unit{}};
      return result.failure();
    }
    if (result.rest().size() == input.size()) return error_at(input, no_progress);
    keep(std::move(result.value()));
    input = result.rest();
  }
}

}  // namespace detail

// Zero or more, handing each value to `keep` in order instead of collecting a list. A success
// that consumes nothing fails with "Many0" where that attempt began.
template <class P, class Keep>
ParseResult<Unit> repeat0_each(std::string_view input, P&& p, Keep&& keep) {
  return detail::repeat_rest(input, p, keep, ParseErrorKind::Many0);
}

// One or more, handing each value to `keep`: the first attempt's failure is the result
// unchanged; later successes that consume nothing fail with "Many1".
template <class P, class Keep>
ParseResult<Unit> repeat1_each(std::string_view input, P&& p, Keep&& keep) {
  auto first = p(input);
  if (!first.ok()) return first.failure();
  keep(std::move(first.value()));
  return detail::repeat_rest(first.rest(), p, keep, ParseErrorKind::Many1);
}

template <class P>
auto repeat0(std::string_view input, P&& p) -> ParseResult<std::vector<parsed_type<P>>> {
  std::vector<parsed_type<P>> values;
  auto result = repeat0_each(input, p, [&values](parsed_type<P>&& v) { values.push_back(std::move(v)); });
  if (!result.ok()) return result.failure();
  return {result.rest(), std::move(values)};
}

template <class P>
auto repeat1(std::string_view input, P&& p) -> ParseResult<std::vector<parsed_type<P>>> {
  std::vector<parsed_type<P>> values;
  auto result = repeat1_each(input, p, [&values](parsed_type<P>&& v) { values.push_back(std::move(v)); });
  if (!result.ok()) return result.failure();
  return {result.rest(), std::move(values)};
}

// Zero or more items with separators, handing each item to `keep`. An Error of an item or a
// separator ends the list after the last item (a separator is never consumed on its own); a
// separator that succeeds without consuming fails with "SeparatedList" after the last item.
template <class Sep, class Item, class Keep>
ParseResult<Unit> separated_each(std::string_view input, Sep&& sep, Item&& item, Keep&& keep) {
  auto first = item(input);
  if (!first.ok()) {
    if (first.is_error()) return {input, Unit{}};
    return first.failure();
  }
  keep(std::move(first.value()));
  input = first.rest();
  for (;;) {
    auto gap = sep(input);
    if (!gap.ok()) {
      if (gap.is_error()) return {input, Unit{}};
      return gap.failure();
    }
    if (gap.rest().size() == input.size()) return error_at(input, ParseErrorKind::SeparatedList);
    auto next = item(gap.rest());
    if (!next.ok()) {
      if (next.is_error()) return {input, Unit{}};
      return next.failure();
    }
    keep(std::move(next.value()));
    input = next.rest();
  }
}

template <class Sep, class Item>
auto separated(std::string_view input, Sep&& sep, Item&& item) -> ParseResult<std::vector<parsed_type<Item>>> {
  std::vector<parsed_type<Item>> values;
  auto result = separated_each(input, sep, item, [&values](parsed_type<Item>&& v) { values.push_back(std::move(v)); });
  if (!result.ok()) return result.failure();
  return {result.rest(), std::move(values)};
}

// A sequence of parsers applied one after the other. Each step runs only while every earlier
// step succeeded; the first failure is kept unchanged and ends the sequence:
//
//   Sequence s{input};
//   s(space_any);
//   s(literal, "{");
//   auto name = s(token_except, white_space);   // std::optional of the value
//   if (!s.ok()) return s.failure();
class Sequence {
 public:
  explicit Sequence(std::string_view input) noexcept : rest_(input) {}

  // Applies `parser(rest, args...)`; the value on success, nullopt once the sequence failed.
  template <class P, class... Args>
  auto operator()(P&& parser, Args&&... args)
      -> std::optional<typename std::invoke_result_t<P&, std::string_view, Args...>::value_type> {
    if (failure_) return std::nullopt;
    auto result = parser(rest_, std::forward<Args>(args)...);
    if (!result.ok()) {
      failure_ = result.failure();
      return std::nullopt;
    }
    rest_ = result.rest();
    return std::move(result.value());
  }

  bool ok() const noexcept { return !failure_.has_value(); }
  std::string_view rest() const noexcept { return rest_; }
  const ParseFailure& failure() const noexcept { return *failure_; }

 private:
  std::string_view rest_;
  std::optional<ParseFailure> failure_;
};

}  // namespace corvane::parse
