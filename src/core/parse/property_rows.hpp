#pragma once
// The known properties of a stanza level as a table of rows in the grammar's order, each with its
// number, and two ways of trying them: literally, every row in order as the grammar's ordered
// choice says, or only the rows whose key begins with the line's first byte, in the same order.
//
// A row that reads a block owns the lines that open it: a line whose first word is exactly its key
// and which opens a brace after that word is read by that row alone. When the row fails there,
// the property fails at the key (no skipped alternative may take part of a block the level knows,
// which would leave the rest of the block to be read as the stanza's own lines).
//
// A line row whose key is the line's first word but whose value does not convert leaves the line
// to the skipped alternatives, and the record keeps what it had: when the parse keeps a report,
// that refusal is recorded, and once the level has been read, what the record holds for the key.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include <type_traits>

#include "core/parse/outcome.hpp"
#include "core/parse/parse_context.hpp"
#include "core/parse/pieces.hpp"
#include "core/parse/primitives.hpp"
#include "core/parse/read_report.hpp"
#include "core/parse/stanza_support.hpp"

namespace corvane::parse {

// What a row reads after its key: the rest of a line (or a bare flag), or a brace block.
enum class RowShape { line, block };

template <class Draft>
struct PropertyRow {
  int number;            // the row's place in the grammar's order, from 1
  std::string_view key;  // every row begins with white space and then this key
  RowShape shape;
  // Reads the row from `input`; `key` is the row's own key, so that the key is written once.
  ParseResult<Unit> (*parse)(std::string_view input, std::string_view key, Draft& draft, ParseContext& context);
  // What the draft's record holds for the row's key (line rows; blocks refuse no single value).
  KeptValue (*kept)(const Draft& draft) = nullptr;
};

// A line row that stores its value in the record's field `Field`, read as the field's type asks:
// a flag is the key alone, a number converts to 16 bits unsigned, a text is the rest of the line.
template <class Draft, auto Field>
ParseResult<Unit> read_line_row(std::string_view input, std::string_view key, Draft& draft, ParseContext&) {
  auto& field = draft.record.*Field;
  using Value = std::remove_cvref_t<decltype(field)>;
  if constexpr (std::is_same_v<Value, bool>) {
    return keyword_flag(input, key, field);
  } else if constexpr (std::is_same_v<Value, std::uint16_t>) {
    return store_number(key_value_line(input, key), field);
  } else {
    return store(key_value_line(input, key), field);
  }
}

template <class Draft, auto Field>
KeptValue kept_line_value(const Draft& draft) {
  const auto& field = draft.record.*Field;
  using Value = std::remove_cvref_t<decltype(field)>;
  if constexpr (std::is_same_v<Value, std::optional<std::string_view>>) {
    return field ? KeptValue(*field) : KeptValue();
  } else {
    return KeptValue(field);
  }
}

template <class Draft, auto Field>
constexpr PropertyRow<Draft> line_row(int number, std::string_view key) {
  return {number, key, RowShape::line, &read_line_row<Draft, Field>, &kept_line_value<Draft, Field>};
}

template <class Draft, std::size_t N>
class PropertyRows {
  static_assert(N < 256, "row positions are kept in a byte");

 public:
  // Fails to compile when the rows are not numbered 1, 2, ... in order or a key is empty, so the
  // table reads in the grammar's order.
  consteval explicit PropertyRows(const std::array<PropertyRow<Draft>, N>& rows) : rows_(rows) {
    for (std::size_t i = 0; i < N; ++i) {
      if (rows[i].number != static_cast<int>(i + 1) || rows[i].key.empty()) throw "rows numbered 1, 2, ... in order";
      if (rows[i].shape == RowShape::block) {
        // So that a block row's own line meets no other row that may take it before it.
        for (std::size_t j = 0; j < i; ++j) {
          if (rows[i].key.starts_with(rows[j].key)) throw "a block row comes before every row whose key begins its key";
        }
        block_key_texts_[block_count_] = rows[i].key;
        block_rows_[block_count_++] = static_cast<std::uint8_t>(i);
      }
      // The key's first eight bytes as an eight-byte load of the line would hold them.
      for (std::size_t b = 0; b < rows[i].key.size() && b < 8; ++b) {
        const unsigned shift = std::endian::native == std::endian::little ? 8 * b : 56 - 8 * b;
        head_[i] |= std::uint64_t{static_cast<unsigned char>(rows[i].key[b])} << shift;
        head_mask_[i] |= std::uint64_t{0xFF} << shift;
      }
    }
    // The rows grouped by their key's first byte, in row order within a group.
    for (const auto& row : rows) ++first_of_byte_[static_cast<unsigned char>(row.key.front()) + 1];
    for (std::size_t b = 1; b < first_of_byte_.size(); ++b) first_of_byte_[b] += first_of_byte_[b - 1];
    std::array<std::uint8_t, 257> next = first_of_byte_;
    for (std::size_t i = 0; i < N; ++i) {
      by_first_byte_[next[static_cast<unsigned char>(rows[i].key.front())]++] = static_cast<std::uint8_t>(i);
    }
  }

  static constexpr std::size_t size() noexcept { return N; }

  // The keys of every row, in the grammar's order.
  constexpr std::array<std::string_view, N> keys() const noexcept {
    std::array<std::string_view, N> out{};
    for (std::size_t i = 0; i < N; ++i) out[i] = rows_[i].key;
    return out;
  }

  // The keys of the rows that read blocks, in the grammar's order: the blocks a skipped nested
  // block may not be taken for.
  std::span<const std::string_view> block_keys() const noexcept { return {block_key_texts_.data(), block_count_}; }

  // The grammar's ordered choice over every row: the first outcome that is not an Error, else the
  // last row's Error.
  ParseResult<Unit> literal(std::string_view input, Draft& draft, ParseContext& context) const {
    for (std::size_t i = 0;; ++i) {
      auto result = rows_[i].parse(input, rows_[i].key, draft, context);
      if (!result.is_error() || i + 1 == N) return result;
    }
  }

  // One property of the level: the rows, then `skipped` (the level's skipped alternatives, a
  // callable on the input), read as the context says. The optimised reading reads the white space
  // once: every alternative begins with it, so the rest start after it. Inlined into the level's
  // repetition, which runs it on every line.
  template <class Skipped>
  [[gnu::always_inline]] ParseResult<Unit> property(std::string_view input, Draft& draft, ParseContext& context,
                                                    Skipped skipped) const {
    const std::string_view at = space_any(input).rest();
    if (context.literal()) {
      for (std::size_t b = 0; b < block_count_; ++b) {
        if (opens_block_of(at, rows_[block_rows_[b]].key)) return own_block(input, at, block_rows_[b], draft, context);
      }
      auto known = literal(input, draft, context);
      if (!known.is_error()) return known;
      auto skip = skipped(input);
      if (skip.ok()) note_refusal(context, line_row_keyed(at), at);
      return skip;
    }
    bool block_line = false;
    std::size_t refused_row = N;
    auto known = dispatch(at, draft, context, block_line, refused_row);
    if (!known.is_error() || block_line) return known;
    auto skip = skipped(at);
    if (skip.ok()) note_refusal(context, refused_row, at);
    return skip;
  }

  // Records, when the context keeps a report, that row `row` (N for none) refused the value of
  // the line at `at`, which the skipped alternatives then took.
  [[gnu::always_inline]] void note_refusal(ParseContext& context, std::size_t row, std::string_view at) const {
    if (row < N && context.report() != nullptr) record_refusal(*context.report(), row, at);
  }

  // The outcome of note_refusal, out of line: refusals are rare.
  [[gnu::noinline]] void record_refusal(ReadReport& report, std::size_t row, std::string_view at) const {
    const std::string_view key = rows_[row].key;
    const std::string_view value = at.substr(key.size() + detail::span_of(at.substr(key.size()), blanks, true));
    report.refused.push_back(RefusedValue{.stanza = 0,
                                           .at = at.data(),
                                           .key = key,
                                           .value = value.substr(0, detail::span_of(value, line_end, false)),
                                           .kept = {},
                                           .rows = this,
                                           .row = static_cast<std::uint8_t>(row)});
  }

  // Gives the refusals this table recorded since `mark` what `draft`, the level's finished draft,
  // holds for their keys. Refusals of a level within this one were settled when it was read.
  void settle(ParseContext& context, std::size_t mark, const Draft& draft) const {
    ReadReport* report = context.report();
    if (report == nullptr) return;
    for (std::size_t i = mark; i < report->refused.size(); ++i) {
      RefusedValue& refused = report->refused[i];
      if (refused.settled || refused.rows != this) continue;
      refused.kept = rows_[refused.row].kept(draft);
      refused.settled = true;
    }
  }

  // The same outcome as `literal` on `input` whenever that is not an Error, where `at_key` is
  // `input` after its white space: a row whose key is not there fails with an Error without being
  // run, and a row that is run starts there (every row begins with white space, so it reads the
  // same from either place). When no row takes the line the Error is that of the missing key;
  // every caller follows the rows with alternatives of its own, whose last Error is the one that
  // counts. A block row's own line is read by that row alone, and fails at its key when the row
  // does: no row before it in the table may take the line (the constructor sees to that).
  ParseResult<Unit> dispatch(std::string_view at_key, Draft& draft, ParseContext& context) const {
    bool block_line = false;
    std::size_t refused_row = N;
    return dispatch(at_key, draft, context, block_line, refused_row);
  }

  // dispatch, telling in `block_line` whether the line opens a block row's block, whose Error no
  // other alternative may follow, and in `refused_row` which line row, if any, failed on a line
  // whose first word is its key (N when none did).
  [[gnu::always_inline]] ParseResult<Unit> dispatch(std::string_view at_key, Draft& draft, ParseContext& context,
                                                    bool& block_line, std::size_t& refused_row) const {
    if (at_key.empty()) return error_at(at_key, ParseErrorKind::Tag);
    const auto byte = static_cast<unsigned char>(at_key.front());
    for (std::size_t i = first_of_byte_[byte]; i < first_of_byte_[byte + 1]; ++i) {
      const std::size_t r = by_first_byte_[i];
      if (!begins_with(at_key, r)) continue;
      const PropertyRow<Draft>& row = rows_[r];
      if (row.shape == RowShape::block && block_follows(at_key.substr(row.key.size()))) {
        block_line = true;
        return own_block(at_key, at_key, r, draft, context);
      }
      auto result = row.parse(at_key, row.key, draft, context);
      if (!result.is_error()) return result;
      if (row.shape == RowShape::line && word_ends(at_key, row.key.size())) refused_row = r;
    }
    return error_at(at_key, ParseErrorKind::Tag);
  }

 private:
  // Whether `at` (a line after its white space) opens the block of the row keyed `key`: its first
  // word, up to white space or a brace, is exactly the key, and a "{" follows after white space.
  static bool opens_block_of(std::string_view at, std::string_view key) noexcept {
    return at.starts_with(key) && block_follows(at.substr(key.size()));
  }

  // Whether `at`'s first word is `size` bytes long: white space follows it.
  static bool word_ends(std::string_view at, std::size_t size) noexcept {
    return at.size() > size && white_space.contains(at[size]);
  }

  // The line row whose key is the first word of `at`, or N.
  std::size_t line_row_keyed(std::string_view at) const noexcept {
    for (std::size_t r = 0; r < N; ++r) {
      if (rows_[r].shape == RowShape::line && at.starts_with(rows_[r].key) && word_ends(at, rows_[r].key.size())) return r;
    }
    return N;
  }

  // Whether the text after a key ends the line's first word there and opens a block.
  static bool block_follows(std::string_view after_key) noexcept {
    if (after_key.empty()) return false;
    if (after_key.front() != '{' && after_key.front() != '}' && !white_space.contains(after_key.front())) return false;
    const std::string_view brace = space_any(after_key).rest();
    return !brace.empty() && brace.front() == '{';
  }

  // Row r on its own line: its outcome, or an Error "Tag" at its key when it fails.
  ParseResult<Unit> own_block(std::string_view input, std::string_view at, std::size_t r, Draft& draft,
                              ParseContext& context) const {
    auto result = rows_[r].parse(input, rows_[r].key, draft, context);
    if (result.is_error()) return error_at(at, ParseErrorKind::Tag);
    return result;
  }

  // Whether `text` begins with row r's key. One eight-byte comparison settles nearly every row
  // that is not the line's key; a call to compare each key cost more than the rest of the row.
  bool begins_with(std::string_view text, std::size_t r) const noexcept {
    const std::string_view key = rows_[r].key;
    if (text.size() < key.size()) return false;
    if (text.size() >= 8) {
      std::uint64_t line_head;
      std::memcpy(&line_head, text.data(), 8);
      if ((line_head & head_mask_[r]) != head_[r]) return false;
      return key.size() <= 8 || text.substr(8).starts_with(key.substr(8));
    }
    return text.starts_with(key);
  }

  std::array<PropertyRow<Draft>, N> rows_;
  std::array<std::uint64_t, N> head_{};
  std::array<std::uint64_t, N> head_mask_{};
  // Bytes, so that the whole index stays in a few cache lines.
  std::array<std::uint8_t, 257> first_of_byte_{};  // where each byte's group starts in by_first_byte_
  std::array<std::uint8_t, N> by_first_byte_{};
  // The block rows: their positions and their keys.
  std::array<std::uint8_t, N> block_rows_{};
  std::array<std::string_view, N> block_key_texts_{};
  std::size_t block_count_ = 0;
};

}  // namespace corvane::parse
