#pragma once
// Helpers for the parser tests: describing an outcome in one comparable string.
#include <string>
#include <string_view>

#include "core/parse/block_classes.hpp"
#include "core/parse/error_text.hpp"
#include "core/parse/outcome.hpp"

namespace corvane::parse::testing {

// "ok rest=<quoted rest>" or the failure's debug text, so one EXPECT_EQ shows both sides whole.
template <class T>
std::string outcome_of(const ParseResult<T>& result) {
  if (result.ok()) return "ok rest=" + std::string(result.rest());
  return debug_text(result.failure());
}

// The debug text of a ParseError of `kind` whose input is `input`.
inline std::string error_text(std::string_view input, ParseErrorKind kind) {
  return debug_text(ParseError{input, kind});
}

inline std::string name_of(BlockKernel kernel) {
  switch (kernel) {
    case BlockKernel::plain: return "plain";
    case BlockKernel::sse2: return "sse2";
    case BlockKernel::avx2: return "avx2";
  }
  return "kernel " + std::to_string(static_cast<int>(kernel));
}

}  // namespace corvane::parse::testing
