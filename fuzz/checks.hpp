#pragma once
// What every fuzz target checks besides the absence of crashes and sanitizer reports: where a
// parser leaves the rest and where its errors point, that no parser reports an outcome it never
// produces, and that both error texts of every failure can be built.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/parse/error_text.hpp"
#include "core/parse/outcome.hpp"

namespace corvane::fuzz {

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// A broken promise is a finding: abort, so libFuzzer keeps the input.
inline void require(bool holds) {
  if (!holds) std::abort();
}

// `part` lies within `text` (an empty part anywhere).
inline bool inside(std::string_view part, std::string_view text) {
  const auto begin = reinterpret_cast<std::uintptr_t>(text.data());
  const auto first = reinterpret_cast<std::uintptr_t>(part.data());
  return part.empty() || (first >= begin && first + part.size() <= begin + text.size());
}

// `tail` is the end of `text`: the rest a parser leaves, or an error's input, always runs to the
// end of the text the parser was given.
inline bool is_tail(std::string_view tail, std::string_view text) {
  return tail.empty() || (inside(tail, text) && tail.data() + tail.size() == text.data() + text.size());
}

enum class MayNeedMore : bool { no, yes };

template <class T>
void check_outcome(const parse::ParseResult<T>& result, std::string_view text, MayNeedMore may_need_more) {
  if (result) {
    require(is_tail(result.rest(), text));
    return;
  }
  const parse::ParseFailure& failure = result.failure();
  require(!parse::display_text(failure).empty() && !parse::debug_text(failure).empty());
  switch (failure.variant) {
    case parse::ParseFailure::Variant::Error:
      require(is_tail(failure.error.input, text));
      break;
    case parse::ParseFailure::Variant::Incomplete:
      require(may_need_more == MayNeedMore::yes && failure.needed.value_or(0) > 0);
      break;
    case parse::ParseFailure::Variant::Failure:
      require(false);  // no parser of the grammar produces it
      break;
  }
}

}  // namespace corvane::fuzz
