#pragma once
// What one top-level parse carries from call to call: the whole text every input is a rest of,
// how literally the grammar is read, the memos that keep retries linear, and the brace index.
// Stanza parsers receive it explicitly; an entry point without one makes its own.
#include <cstddef>
#include <optional>
#include <string_view>

#include "core/parse/brace_index.hpp"
#include "core/parse/chain_memo.hpp"
#include "core/parse/read_report.hpp"
#include "core/parse/run_memo.hpp"

namespace corvane::parse {

enum class Reading : bool {
  // Shortcuts that give the grammar's outcomes: alternatives that can only fail are not run,
  // memos answer retries, nested blocks are counted once and then indexed.
  optimised,
  // Every alternative in its order at every place, nothing remembered, braces counted by scanning.
  // The reference the optimised reading is checked against; quadratic on some texts.
  literal,
};

struct ChainMemos {
  ChainMemo line_lists;  // word_block bodies
  ChainMemo items;       // bracketed_list bodies
  ChainMemo pairs;       // pair_block bodies
  RunMemo virtual_properties;
  RunMemo pool_properties;
  RunMemo members;
  RunMemo member_properties;
};

class ParseContext {
 public:
  explicit ParseContext(std::string_view text, Reading reading = Reading::optimised,
                        ReadReport* report = nullptr) noexcept
      : text_(text), reading_(reading), report_(report) {}
  ParseContext(const ParseContext&) = delete;
  ParseContext& operator=(const ParseContext&) = delete;

  bool literal() const noexcept { return reading_ == Reading::literal; }

  // Where the parse records what it met, or nullptr when nobody asked.
  ReadReport* report() const noexcept { return report_; }

  // How many refused values are recorded: a level that fails drops those after its mark, since
  // a stanza that is not read refuses nothing.
  std::size_t refusal_mark() const noexcept { return report_ != nullptr ? report_->refused.size() : 0; }
  void drop_refusals(std::size_t mark) noexcept {
    if (report_ != nullptr && report_->refused.size() > mark) report_->refused.erase(report_->refused.begin() + static_cast<std::ptrdiff_t>(mark), report_->refused.end());
  }

  // The memo `which` for a list or run starting in `input`; nullptr when reading literally or when
  // `input` is not a rest of this context's text (a memo speaks only of positions in its text).
  template <class Memo>
  Memo* memo(Memo ChainMemos::*which, std::string_view input) noexcept {
    return serves(input) ? &(memos_.*which) : nullptr;
  }

  // Where the block whose "{" is the first byte of `at` ends, when its body holds a "{" before
  // its first "}" and its braces balance: the offset in `at` of the matching "}". nullopt
  // otherwise.
  std::optional<std::size_t> nested_block_end(std::string_view at);

 private:
  bool serves(std::string_view input) const noexcept {
    return !literal() && input.data() >= text_.data() && input.data() + input.size() == text_.data() + text_.size();
  }

  std::string_view text_;
  Reading reading_;
  ReadReport* report_;
  ChainMemos memos_;
  std::size_t unindexed_budget_ = text_.size();  // bytes nested blocks may still count unindexed
  std::optional<BraceIndex> braces_;             // built once that budget is spent
};

}  // namespace corvane::parse
