#include "core/parse/chain_memo.hpp"

namespace corvane::parse {

std::optional<ParseResult<Unit>> ChainMemo::find(const char* at, bool after_line_end, bool want_success) const noexcept {
  if (!outcome_) return std::nullopt;
  const bool on_chain = at == start_ || (after_line_end && at > start_ && at <= reach_);
  if (!on_chain) return std::nullopt;
  if (outcome_->ok() && !want_success) return std::nullopt;
  return outcome_;
}

void ChainMemo::record(const char* start, const char* reach, const ParseResult<Unit>& outcome, bool joined) noexcept {
  if (joined) {
    // The new scan ran into the remembered one: together they cover from the earlier start.
    if (start < start_) start_ = start;
    return;
  }
  start_ = start;
  reach_ = reach;
  outcome_ = outcome;
}

}  // namespace corvane::parse
