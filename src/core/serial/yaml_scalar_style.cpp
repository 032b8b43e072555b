#include "core/serial/yaml_scalar_style.hpp"

#include <pcre2.h>

#include <memory>
#include <string>

namespace corvane::serial {
namespace {

// Every plain scalar that a YAML 1.2 core-schema reader or a YAML 1.1 reader resolves to
// something other than a string. Each entry is the union of what the two readers accept (a little
// wider where that keeps the entry simple: quoting a string that needed none costs nothing).
constexpr std::string_view other_kinds[] = {
    // null
    R"(~|(?i:null)|)",
    // booleans, in any case
    R"((?i:true|false|yes|no|on|off|y|n))",
    // the merge key and the value key
    R"(<<|=)",
    // decimal integers and floats; YAML 1.1 allows "_" between digits
    R"([-+]?(?:[0-9][0-9_]*(?:\.[0-9_]*)?|\.[0-9_]+)(?:[eE][-+]?[0-9]+)?)",
    // binary, octal and hexadecimal integers
    R"([-+]?0(?:b[01_]+|o[0-7_]+|x[0-9a-fA-F_]+))",
    // base 60 integers and floats (12:30, 1:20:30.5)
    R"([-+]?[0-9][0-9_]*(?::[0-5]?[0-9])+(?:\.[0-9_]*)?)",
    // infinity and not-a-number
    R"([-+]?\.(?i:inf|nan))",
    // dates and timestamps
    R"([0-9]{4}-[0-9]{1,2}-[0-9]{1,2}(?:(?:[Tt]|[ \t]+)[0-9]{1,2}:[0-9]{2}:[0-9]{2}(?:\.[0-9]*)?)"
    R"((?:[ \t]*(?:Z|[-+][0-9]{1,2}(?::[0-9]{2})?))?)?)",
};

// Only texts starting with one of these bytes (or empty) can match an entry above; the check
// keeps the pattern off the common path texts and names.
constexpr std::string_view possible_first_bytes = "~nNtTfFyYoO<=+-.0123456789";

struct CodeDeleter {
  void operator()(pcre2_code* code) const noexcept { pcre2_code_free(code); }
};
struct MatchDataDeleter {
  void operator()(pcre2_match_data* data) const noexcept { pcre2_match_data_free(data); }
};

const pcre2_code* other_kinds_pattern() {
  static const std::unique_ptr<pcre2_code, CodeDeleter> code = [] {
    std::string pattern;
    for (std::string_view entry : other_kinds) {
      pattern += pattern.empty() ? "(?:" : "|(?:";
      pattern += entry;
      pattern += ')';
    }
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* compiled = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                         PCRE2_ANCHORED | PCRE2_ENDANCHORED, &error, &offset, nullptr);
    // Unavailable JIT only makes matching slower.
    if (compiled != nullptr) pcre2_jit_compile(compiled, PCRE2_JIT_COMPLETE);
    return std::unique_ptr<pcre2_code, CodeDeleter>(compiled);
  }();
  return code.get();
}

bool reads_as_other_kind(std::string_view text) {
  if (!text.empty() && possible_first_bytes.find(text.front()) == std::string_view::npos) return false;
  const pcre2_code* code = other_kinds_pattern();
  // The pattern is a constant of this file; a build where it does not compile quotes everything
  // that might need it rather than risk a plain scalar that reads back as another kind.
  if (code == nullptr) return true;
  thread_local const std::unique_ptr<pcre2_match_data, MatchDataDeleter> match(
      pcre2_match_data_create_from_pattern(code, nullptr));
  if (!match) return true;
  return pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, match.get(),
                     nullptr) >= 0;
}

bool holds_unicode_line_break(std::string_view text) {
  // U+0085 is C2 85; U+2028 and U+2029 are E2 80 A8 and E2 80 A9.
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const auto next = static_cast<unsigned char>(text[i + 1]);
    if (byte == 0xC2 && next == 0x85) return true;
    if (byte == 0xE2 && next == 0x80 && i + 2 < text.size()) {
      const auto last = static_cast<unsigned char>(text[i + 2]);
      if (last == 0xA8 || last == 0xA9) return true;
    }
  }
  return false;
}

}  // namespace

YamlScalarStyle yaml_text_style(std::string_view text) {
  if (holds_unicode_line_break(text)) return YamlScalarStyle::double_quoted;
  if (text.find('\n') != std::string_view::npos) return YamlScalarStyle::literal;
  if (reads_as_other_kind(text)) return YamlScalarStyle::single_quoted;
  return YamlScalarStyle::plain;
}

}  // namespace corvane::serial
