#include "core/parse/chain_memo.hpp"

namespace corvane::parse {

namespace {

// The memos of the parse running on this thread and where its text ends. Parsing is
// single-threaded per call; these only live while a MemoScope does.
thread_local ChainMemos* current_memos = nullptr;
thread_local const char* current_end = nullptr;

}  // namespace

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

ChainMemos* active_memos(std::string_view input) noexcept {
  return current_memos != nullptr && input.data() + input.size() == current_end ? current_memos : nullptr;
}

MemoScope::MemoScope(std::string_view text) noexcept
    : end_(text.data() + text.size()), saved_memos_(current_memos), saved_end_(current_end) {
  installed_ = current_memos == nullptr || current_end != end_;
  if (installed_) {
    current_memos = &memos_;
    current_end = end_;
  }
}

MemoScope::~MemoScope() {
  if (installed_) {
    current_memos = saved_memos_;
    current_end = saved_end_;
  }
}

}  // namespace corvane::parse
