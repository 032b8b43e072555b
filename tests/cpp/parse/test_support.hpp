#pragma once
// Helpers for the parser tests: describing an outcome in one comparable string.
#include <string>
#include <string_view>
#include <variant>

#include "core/parse/block_classes.hpp"
#include "core/parse/kept_keywords.hpp"
#include "core/parse/read_report.hpp"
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

// A reading's report, an entry a line, so that one EXPECT_EQ shows both sides whole.
inline std::string report_text(const ReadReport& report) {
  std::string out = report.common_added ? "Common added\n" : "";
  std::size_t errors = 0;
  for (const MetStanza& s : report.stanzas) {
    out += std::string(kept_keywords[s.kind].kind) + " '" + std::string(s.path) + "' line " +
           std::to_string(s.header.line) + " character " + std::to_string(s.header.character) +
           (s.read ? " read" : " not read: " + (errors < report.errors.size() ? report.errors[errors++] : "?")) + "\n";
  }
  if (errors != report.errors.size()) out += "errors left over\n";
  for (const RefusedValue& r : report.refused) {
    std::string kept = "none";
    if (const auto* text = std::get_if<std::string_view>(&r.kept)) kept = "'" + std::string(*text) + "'";
    if (const auto* number = std::get_if<std::uint16_t>(&r.kept)) kept = std::to_string(*number);
    if (const auto* flag = std::get_if<bool>(&r.kept)) kept = *flag ? "true" : "false";
    out += "stanza " + std::to_string(r.stanza) + " line " + std::to_string(r.line) + " " + std::string(r.key) +
           " '" + std::string(r.value) + "' kept " + kept + (r.settled ? "" : " (unsettled)") + "\n";
  }
  return out;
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
