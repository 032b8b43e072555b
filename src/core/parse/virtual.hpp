#pragma once
// The "ltm virtual" stanza.
#include <optional>
#include <string_view>
#include <vector>

#include "core/parse/outcome.hpp"

namespace corvane::parse {

struct ParsedProfile {
  std::string_view name;                    // the entry's header word
  std::optional<std::string_view> context;  // the entry's last "context" value
  friend bool operator==(const ParsedProfile&, const ParsedProfile&) = default;
};

struct ParsedSnat {
  std::string_view type_;
  std::string_view pool;
  friend bool operator==(const ParsedSnat&, const ParsedSnat&) = default;
};

struct ParsedPolicy {
  std::string_view name;
  std::vector<std::string_view> lines;
  friend bool operator==(const ParsedPolicy&, const ParsedPolicy&) = default;
};

// Texts are views of the input; lists are owned. Line values are verbatim unless noted.
struct ParsedVirtual {
  std::string_view name;         // trimmed
  std::string_view destination;  // trimmed
  std::string_view description;
  std::string_view partition;
  std::string_view ip_protocol;
  std::optional<std::string_view> creation_time;
  std::optional<std::string_view> last_modified_time;
  std::vector<ParsedProfile> profiles;
  std::string_view mask;
  std::string_view pool;  // trimmed
  ParsedSnat snat;
  std::string_view translate_address;
  std::string_view translate_port;
  std::vector<std::string_view> vlans;
  bool vlans_enabled = false;
  std::string_view source;
  bool disabled = false;
  std::vector<std::string_view> rules;
  std::vector<ParsedPolicy> policies;
  std::optional<std::string_view> fw_enforced_policy;
  std::vector<std::string_view> security_log_profiles;
  // Texts compare by content.
  friend bool operator==(const ParsedVirtual&, const ParsedVirtual&) = default;
};

class ParseContext;

// One stanza; the rest begins after the white space that follows its closing brace.
ParseResult<ParsedVirtual> parse_virtual(std::string_view input);
// The same within a larger parse: `input` is a rest of the context's text.
ParseResult<ParsedVirtual> parse_virtual(std::string_view input, ParseContext& context);

}  // namespace corvane::parse
