#include "core/parse/brace_index.hpp"

#include <algorithm>

#include "core/parse/primitives.hpp"

namespace corvane::parse {

namespace {

constexpr CharSet braces{"{}"};

}  // namespace

std::size_t next_brace(std::string_view text, std::size_t from) noexcept {
  return from + detail::span_of(text.substr(from), braces, false);
}

BraceIndex::BraceIndex(std::string_view text) {
  std::vector<std::uint32_t> open;  // positions in opening_ of the braces not yet matched
  for (std::size_t at = next_brace(text, 0); at < text.size(); at = next_brace(text, at + 1)) {
    if (text[at] == '{') {
      open.push_back(static_cast<std::uint32_t>(opening_.size()));
      opening_.push_back(static_cast<std::uint32_t>(at));
      matching_.push_back(unmatched);
    } else if (!open.empty()) {
      matching_[open.back()] = static_cast<std::uint32_t>(at);
      open.pop_back();
    }
  }
}

std::optional<std::size_t> BraceIndex::nested_block_end(std::size_t offset) const noexcept {
  const auto found = std::lower_bound(opening_.begin(), opening_.end(), offset);
  if (found == opening_.end() || *found != offset) return std::nullopt;
  const auto i = static_cast<std::size_t>(found - opening_.begin());
  const std::uint32_t end = matching_[i];
  // The body's first brace is a "{" exactly when the next opening brace comes before the match:
  // were the first brace a "}", it would be the match itself.
  if (end == unmatched || i + 1 == opening_.size() || opening_[i + 1] > end) return std::nullopt;
  return end;
}

BoundedBlockScan scan_nested_block_end(std::string_view at, std::size_t budget) noexcept {
  std::size_t depth = 0;
  bool nested = false;
  for (std::size_t i = next_brace(at, 0); i < at.size(); i = next_brace(at, i + 1)) {
    if (i > budget) return {false, std::nullopt, i};
    if (at[i] == '{') {
      ++depth;
      if (depth == 2) nested = true;
    } else {
      if (!nested) return {true, std::nullopt, i + 1};  // the first brace of the body closes it
      if (--depth == 0) return {true, i, i + 1};
    }
  }
  return {true, std::nullopt, at.size()};
}

std::optional<std::size_t> scan_nested_block_end(std::string_view at) noexcept {
  return scan_nested_block_end(at, at.size()).end;
}

}  // namespace corvane::parse
