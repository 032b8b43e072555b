#include "core/parse/parse_context.hpp"

#include <algorithm>

namespace corvane::parse {

std::optional<std::size_t> ParseContext::nested_block_end(std::string_view at) {
  if (!serves(at) || !BraceIndex::fits(text_)) return scan_nested_block_end(at);
  if (!braces_) {
    // Most nested blocks are small: counting their braces from the "{" costs less than indexing
    // the whole text. Once the counting has looked at as many bytes as the text holds (many
    // blocks, or blocks that never balance and reach the end), the index answers the rest, so
    // the work stays linear in the text.
    const BoundedBlockScan scan = scan_nested_block_end(at, unindexed_budget_);
    if (scan.settled) {
      unindexed_budget_ -= std::min(scan.looked_at, unindexed_budget_);
      return scan.end;
    }
    braces_.emplace(text_);
  }
  const auto offset = static_cast<std::size_t>(at.data() - text_.data());
  const auto end = braces_->nested_block_end(offset);
  if (!end) return std::nullopt;
  return *end - offset;
}

}  // namespace corvane::parse
