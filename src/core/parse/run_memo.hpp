#pragma once
// Remembered failures of a property run followed by its closing brace. A document retries a
// failed stanza at each of its lines; when the runs of two attempts meet at a position where
// both try a property, everything after is the same, so the later attempt fails the same way
// without reading the rest again (a skipped block may carry many attempts to one shared tail).
#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "core/parse/outcome.hpp"

namespace corvane::parse {

class RunMemo {
 public:
  // The remembered failure when a run tries a property at `at` that the remembered run also
  // tried successfully.
  std::optional<ParseFailure> find(const char* at) const noexcept {
    if (!failure_ || !std::binary_search(positions_.begin(), positions_.end(), at)) return std::nullopt;
    return failure_;
  }
  // The positions of the run in progress; reused between runs.
  std::vector<const char*>& scratch() noexcept { return scratch_; }
  // Keeps the run in progress (its successful attempts) with the failure it ended in.
  void record(const ParseFailure& failure) {
    positions_.swap(scratch_);
    failure_ = failure;
  }

 private:
  std::vector<const char*> positions_;
  std::vector<const char*> scratch_;
  std::optional<ParseFailure> failure_;
};

// repeat0_each or repeat1_each (`at_least_one`) of `property`, then `close`, through `memo` when
// there is one. The outcome is the one without the memo.
template <class P, class Close>
ParseResult<Unit> run_then_close(RunMemo* memo, std::string_view input, bool at_least_one, P& property,
                                 Close close) {
  if (memo != nullptr) memo->scratch().clear();
  std::string_view at = input;
  for (bool first = true;; first = false) {
    if (memo != nullptr) {
      if (auto known = memo->find(at.data())) return *known;
    }
    auto result = property(at);
    if (!result.ok()) {
      if (!result.is_error() || (first && at_least_one)) return result.failure();
      break;
    }
    // The rule of repeat0 and repeat1: a success that consumes nothing ends the run, except the
    // first one of repeat1.
    if (result.rest().size() == at.size() && !(first && at_least_one)) {
      return error_at(at, at_least_one ? ParseErrorKind::Many1 : ParseErrorKind::Many0);
    }
    if (memo != nullptr) memo->scratch().push_back(at.data());
    at = result.rest();
  }
  auto closed = close(at);
  if (!closed.ok() && memo != nullptr) memo->record(closed.failure());
  return closed;
}

}  // namespace corvane::parse
