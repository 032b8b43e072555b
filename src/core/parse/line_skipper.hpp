#pragma once
// The document's skipping of what it does not keep, sixty-four bytes at a time.
//
// Between kept stanzas a document reads one item per line: a line whose first word (after white
// space) opens no stanza, no word block and no bracketed list is skipped to its end, and a word
// block is skipped to its first "}". Most of a real configuration is such lines and blocks. Their
// line starts (the first byte after a line end and the white space after it) are found here from
// bit masks of a whole block of text, and only the few that may be more than a plain line (a "{"
// in or right after their first word, or a first word that may begin a kept stanza) are looked at
// one by one; a word block that simply closes is skipped on the spot.
#include <string_view>

#include "core/parse/block_classes.hpp"

namespace corvane::parse {

class LineSkipper {
 public:
  // `opens_kept_stanza(at)` tells whether a kept stanza's parser may answer at `at` (a line after
  // its white space): the document then tries it, so the skipping stops there. Lines where no
  // kept keyword may begin are skipped without asking it. `classify` reads the text's blocks.
  using StanzaTest = bool (*)(std::string_view at) noexcept;
  LineSkipper(StanzaTest opens_kept_stanza, BlockClassifier classify) noexcept
      : opens_kept_stanza_(opens_kept_stanza), classify_(classify) {}

  // The rest at which the document's next item must be read in full, from `input` (a rest of the
  // text, where the document expects an item): what comes before it is lines the item would skip
  // to their end with its last alternative, and word blocks it would skip whole. The outcome of
  // reading those one by one, at a cost close to a pass over their bytes.
  std::string_view next_item(std::string_view input) noexcept;

 private:
  const char* word_block_end(std::string_view opening) noexcept;
  const char* first_closing_brace(const char* from, const char* end) noexcept;
  bool close_follows_separator(const char* body, const char* brace) noexcept;

  StanzaTest opens_kept_stanza_;
  BlockClassifier classify_;
  // Answers remembered for the document's next calls, which only move forward: without them a
  // run of blocks that fail to close would each search the same text again.
  const char* searched_from_ = nullptr;  // the first "}" at or after searched_from_ is found_brace_
  const char* found_brace_ = nullptr;    // (the text's end when there is none)
  const char* judged_brace_ = nullptr;   // the "}" whose preceding bytes were last looked at
  bool judged_after_separator_ = false;
};

}  // namespace corvane::parse
