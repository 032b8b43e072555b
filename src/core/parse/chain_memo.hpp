#pragma once
// Remembered outcomes of brace-closed lists, so that retrying a list from a later position does
// not rescan what an earlier attempt already read.
//
// The lists of line items, bracketed items and pairs have one property in common: no item holds
// a line end, and the separator between items takes all the white space there is. So within the
// stretch an attempt has read, every position that follows a line end and white space is a
// position where that attempt tried an item, and from any such position the list continues the
// same way to the same end. A later attempt that arrives at such a position shares the earlier
// outcome: the closing brace found (and the rest after it), or the same error at the same place.
// That turns the quadratic retries of unclosed blocks (every skipped line of a document tries a
// block that scans to the end of the text) into linear work.
//
// The memory lives for one top-level parse, in its ParseContext.
#include <optional>
#include <string_view>

#include "core/parse/outcome.hpp"

namespace corvane::parse {

class ChainMemo {
 public:
  // The remembered outcome for a list whose first item attempt is at `at`; `after_line_end` tells
  // whether the white space before `at` held a line end. Successes are handed out only when
  // `want_success` (a caller that keeps the items must read them itself).
  std::optional<ParseResult<Unit>> find(const char* at, bool after_line_end, bool want_success) const noexcept;

  // Records a scan that began its items at `start`, tried its last item at `reach`, and ended
  // with `outcome`. `joined` says the scan took its outcome from this memo at a later position.
  void record(const char* start, const char* reach, const ParseResult<Unit>& outcome, bool joined) noexcept;

 private:
  const char* start_ = nullptr;
  const char* reach_ = nullptr;
  std::optional<ParseResult<Unit>> outcome_;
};

}  // namespace corvane::parse
