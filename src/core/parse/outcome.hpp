#pragma once
// The outcome of applying a parser to the remaining input: success with what is left and a
// value, or a failure. Failures are values; no parser throws.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>

namespace corvane::parse {

// Which primitive or combinator failed, by the names the error texts show.
enum class ParseErrorKind : std::uint8_t {
  Tag,
  IsNot,
  IsA,
  SeparatedList,
  Many0,
  Many1,
  Digit,
  MultiSpace,
  Char,
};

struct ParseError {
  std::string_view input;  // the remaining input where the failing primitive was applied
  ParseErrorKind code;

  friend bool operator==(const ParseError& a, const ParseError& b) noexcept {
    // Same position and length, not merely equal text: a failure's place matters.
    return a.input.data() == b.input.data() && a.input.size() == b.input.size() && a.code == b.code;
  }
};

struct ParseFailure {
  enum class Variant : std::uint8_t {
    Error,       // recoverable: a choice tries its next alternative, a repetition ends
    Failure,     // unrecoverable: passed on unchanged by every combinator
    Incomplete,  // the input ended before the parser could decide
  };

  Variant variant;
  ParseError error;                   // Error and Failure only
  std::optional<std::size_t> needed;  // Incomplete only: missing bytes, or unknown

  bool is_error() const noexcept { return variant == Variant::Error; }

  friend bool operator==(const ParseFailure& a, const ParseFailure& b) noexcept {
    if (a.variant != b.variant) return false;
    return a.variant == Variant::Incomplete ? a.needed == b.needed : a.error == b.error;
  }
};

inline ParseFailure error_at(std::string_view input, ParseErrorKind code) noexcept {
  return {ParseFailure::Variant::Error, {input, code}, std::nullopt};
}
inline ParseFailure failure_at(std::string_view input, ParseErrorKind code) noexcept {
  return {ParseFailure::Variant::Failure, {input, code}, std::nullopt};
}
inline ParseFailure incomplete(std::optional<std::size_t> needed) noexcept {
  return {ParseFailure::Variant::Incomplete, {{}, ParseErrorKind::Tag}, needed};
}

// What a parser leaves and what it produced.
template <class T>
struct Parsed {
  std::string_view rest;
  T value;
};

template <class T>
class ParseResult {
 public:
  using value_type = T;

  ParseResult(std::string_view rest, T value) : outcome_(Parsed<T>{rest, std::move(value)}) {}
  ParseResult(ParseFailure failure) : outcome_(failure) {}  // NOLINT: failures convert implicitly

  bool ok() const noexcept { return outcome_.index() == 0; }
  explicit operator bool() const noexcept { return ok(); }
  // True for a recoverable Error (not Failure, not Incomplete).
  bool is_error() const noexcept { return !ok() && failure().is_error(); }

  // Success accessors; only valid when ok().
  std::string_view rest() const noexcept { return std::get_if<0>(&outcome_)->rest; }
  T& value() noexcept { return std::get_if<0>(&outcome_)->value; }
  const T& value() const noexcept { return std::get_if<0>(&outcome_)->value; }

  // Failure accessor; only valid when !ok().
  const ParseFailure& failure() const noexcept { return *std::get_if<1>(&outcome_); }

 private:
  std::variant<Parsed<T>, ParseFailure> outcome_;
};

// The value of a parser that produces nothing worth keeping.
struct Unit {
  friend bool operator==(Unit, Unit) noexcept { return true; }
};

}  // namespace corvane::parse
