#include "core/parse/parse_context.hpp"

namespace corvane::parse {

std::optional<std::size_t> ParseContext::nested_block_end(std::string_view at) {
  if (!serves(at) || !BraceIndex::fits(text_)) return scan_nested_block_end(at);
  if (!braces_) {
    // Most skipped blocks hold no block: their first brace closes them, and then no index is
    // needed. The stretches up to the next brace of distinct blocks do not overlap, so these
    // looks stay linear in the text.
    const std::size_t first = next_brace(at, 1);
    if (first == at.size() || at[first] == '}') return std::nullopt;
    braces_.emplace(text_);
  }
  const auto offset = static_cast<std::size_t>(at.data() - text_.data());
  const auto end = braces_->nested_block_end(offset);
  if (!end) return std::nullopt;
  return *end - offset;
}

}  // namespace corvane::parse
