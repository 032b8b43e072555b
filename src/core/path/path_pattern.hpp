#pragma once
// The path pattern: the one regular expression that splits an object path into its components.
#include <optional>
#include <string_view>

namespace corvane::path {

// The groups of one match of the path pattern, as views into the matched text.
struct PathGroups {
  std::optional<std::string_view> partition;
  std::string_view name;  // always present in a match
  std::optional<std::string_view> rd;
  std::optional<std::string_view> port;
  std::optional<std::string_view> svc;
};

// Matches `text` against the path pattern. nullopt when the text does not match, including text
// that is not valid UTF-8 and any failure inside the engine. ASCII text, nearly every path, is
// read by hand; the rest by the regex engine.
std::optional<PathGroups> match_path(std::string_view text);

// The same answer from the regex engine alone (compiled once, on first use; allocation-free
// after that on each thread), whatever the text: what the hand reading is checked against.
std::optional<PathGroups> match_path_with_engine(std::string_view text);

}  // namespace corvane::path
