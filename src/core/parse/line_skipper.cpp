#include "core/parse/line_skipper.hpp"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#include "core/parse/block_classes.hpp"
#include "core/parse/pieces.hpp"
#include "core/parse/primitives.hpp"

namespace corvane::parse {

namespace {

std::uint64_t bits_up_to(int bit) noexcept { return bit == 63 ? ~std::uint64_t{0} : (std::uint64_t{2} << bit) - 1; }

int highest_bit(std::uint64_t bits) noexcept { return 63 - std::countl_zero(bits); }

// Whether the bytes strictly between bits `start` and `brace` are a word's rest and then white
// space, at least one byte of it: only then does a word block open at `brace`.
bool one_word_then_white(std::uint64_t white, int start, int brace) noexcept {
  const std::uint64_t between = bits_up_to(brace - 1) & ~bits_up_to(start);
  const std::uint64_t white_between = white & between;
  if (white_between == 0) return false;
  return (~white & between & ~bits_up_to(std::countr_zero(white_between))) == 0;
}

bool is_line_end(char c) noexcept { return c == '\n' || c == '\r'; }

// The rest after the line that begins at `line`: from its first line end, or empty at the end.
std::string_view rest_after_line(const char* line, const char* end) noexcept {
  const char* at = line;
  while (at != end && !is_line_end(*at)) ++at;
  return {at, static_cast<std::size_t>(end - at)};
}

// The rest after the line before `line`, a line start that is not the first one looked at: the
// previous line's content runs up to the first line end after its last non-white byte.
std::string_view rest_before_line(const char* line, const char* end) noexcept {
  const char* at = line - 1;
  while (white_space.contains(*at)) --at;
  return rest_after_line(at + 1, end);
}

}  // namespace


const char* LineSkipper::first_closing_brace(const char* from, const char* end) noexcept {
  if (searched_from_ == nullptr || from < searched_from_ || from > found_brace_) {
    const void* found = std::memchr(from, '}', static_cast<std::size_t>(end - from));
    searched_from_ = from;
    found_brace_ = found != nullptr ? static_cast<const char*>(found) : end;
  }
  return found_brace_;
}

// A word block's body is items up to a tab or line end, each followed by white space; the block
// ends at its first "}". It closes there when the bytes from the last tab or line end before it
// are spaces only; otherwise the item that runs into the brace leaves no white space before it.
// `body` (not white space) lies before `brace`, so the answer depends on `brace` alone.
bool LineSkipper::close_follows_separator(const char* body, const char* brace) noexcept {
  if (judged_brace_ != brace) {
    const char* at = brace - 1;
    while (at > body && *at == ' ') --at;
    judged_brace_ = brace;
    judged_after_separator_ = *at == '\t' || is_line_end(*at);
  }
  return judged_after_separator_;
}

// Where the word block whose "{" is the first byte of `opening` ends (after its "}") when it
// closes; nullptr when it does not, and the document's item is left to find out what the line is.
const char* LineSkipper::word_block_end(std::string_view opening) noexcept {
  const std::string_view body = space_any(opening.substr(1)).rest();
  const char* end = body.data() + body.size();
  const char* brace = first_closing_brace(body.data(), end);
  if (brace == end) return nullptr;
  if (brace != body.data() && !close_follows_separator(body.data(), brace)) return nullptr;
  return brace + 1;
}

std::string_view LineSkipper::next_item(std::string_view input) noexcept {
  const char* const end = input.data() + input.size();
  // Read once: as far as the compiler knows, the calls below may change the member, which it would
  // then read again for every block.
  const BlockClassifier classify = classify_;
  for (;;) {
    const char* stop = nullptr;    // the line start the item must read
    const char* resume = nullptr;  // or the rest after a word block skipped here
    // Whether the line at `line` is one the item would skip to its end; else it stops the
    // skipping there, or the word block it opens is skipped. `shown_opening` is the "{" after
    // its first word when the block's masks show one, nullptr when they show there is none,
    // nullopt when they cannot tell.
    const auto passes = [&](const char* line, std::optional<const char*> shown_opening) {
      const std::string_view at(line, static_cast<std::size_t>(end - line));
      if (at.front() == '{' || opens_kept_stanza_(at)) {
        stop = line;
        return false;
      }
      const char* opening = shown_opening ? *shown_opening : nullptr;
      if (!shown_opening) {
        const std::string_view brace = word_block_brace(at);
        if (!brace.empty()) opening = brace.data();
      }
      if (opening == nullptr) return true;
      resume = word_block_end({opening, static_cast<std::size_t>(end - opening)});
      if (resume == nullptr) stop = line;
      return false;
    };

    // Line starts are the non-white bytes reached from a line end over spaces and tabs: each run
    // of those after a line end is added to itself, and its carry lands on the byte after it. A
    // run that reaches a block's end carries into the next block. The item reads its first line
    // from `input` on, so `input` counts as coming after a line end.
    const char* first_line = nullptr;
    const char* last_line = nullptr;  // the last line start of the blocks before
    std::uint64_t carry = 1;
    for (const char* block = input.data(); block < end && stop == nullptr && resume == nullptr; block += block_size) {
      const auto left = static_cast<std::size_t>(end - block);
      const BlockMasks masks = left > block_size ? classify(block) : classify_last(classify, block, left);
      const std::uint64_t blanks = masks.white & ~masks.line_end;
      const std::uint64_t after_line_end = (masks.line_end << 1) | carry;
      std::uint64_t carried = 0;
      const bool overflow = __builtin_add_overflow(after_line_end & blanks, blanks, &carried);
      const std::uint64_t line_starts = ((carried | after_line_end) & ~blanks) & ~masks.white;
      carry = (masks.line_end >> 63) | static_cast<std::uint64_t>(overflow);
      if (first_line == nullptr && line_starts != 0) first_line = block + std::countr_zero(line_starts);

      // The lines to look at: those that begin with "{" or may begin a kept stanza, and those
      // whose first word this "{" may follow after white space (`may_open_block`): the line
      // holding it, or the line before when the brace begins a line. A line begun in an earlier
      // block is looked at whenever a brace may concern it.
      std::uint64_t look_at = line_starts & (masks.opening_brace | masks.stanza_letter);
      std::uint64_t may_open_block = 0;
      std::array<const char*, block_size> opening_of;  // set for the bits of may_open_block
      bool look_at_last_line = false;
      for (std::uint64_t braces = masks.opening_brace; braces != 0; braces &= braces - 1) {
        const int brace = std::countr_zero(braces);
        std::uint64_t before = line_starts & bits_up_to(brace);
        if (before != 0 && highest_bit(before) == brace) before &= ~(std::uint64_t{1} << brace);
        if (before == 0) {
          look_at_last_line = true;
        } else if (const int start = highest_bit(before); one_word_then_white(masks.white, start, brace)) {
          may_open_block |= std::uint64_t{1} << start;
          opening_of[start] = block + brace;
        }
      }
      // Without a line before, the brace begins the first line, which is looked at below.
      if (look_at_last_line && last_line != nullptr && !passes(last_line, std::nullopt)) break;
      for (look_at |= may_open_block; look_at != 0; look_at &= look_at - 1) {
        const int line = std::countr_zero(look_at);
        const char* opening = ((may_open_block >> line) & 1) != 0 ? opening_of[line] : nullptr;
        if (!passes(block + line, opening)) break;
      }
      if (line_starts != 0) last_line = block + highest_bit(line_starts);
    }
    if (resume != nullptr) {
      // A word block was skipped: the document reads on from its end as from a new input.
      input = {resume, static_cast<std::size_t>(end - resume)};
      continue;
    }
    if (stop == first_line || first_line == nullptr) return input;
    if (stop != nullptr) return rest_before_line(stop, end);
    return rest_after_line(last_line, end);
  }
}

}  // namespace corvane::parse
