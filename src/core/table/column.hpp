#pragma once
// A table's columns in the Arrow columnar layout, filled a row at a time, so that a consumer of the
// Arrow interface reads the buffers as they are and the CSV writer reads the same cells.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::table {

enum class ColumnType : std::uint8_t {
  text,       // utf8: 32-bit offsets into the bytes
  uint16,     // unsigned 16-bit integers
  flag,       // boolean, a bit per row
  text_list,  // list<utf8>: offsets into the items, which are a text column of their own
};

struct ColumnInfo {
  std::string name;
  ColumnType type;
  bool nullable;

  friend bool operator==(const ColumnInfo&, const ColumnInfo&) = default;
};

// The characters of a column's texts: appended without a library call for the short texts most
// cells hold, which is where building a table spends its time.
class Bytes {
 public:
  Bytes() = default;
  Bytes(Bytes&&) noexcept = default;
  Bytes& operator=(Bytes&&) noexcept = default;

  std::size_t size() const noexcept { return size_; }
  const char* data() const noexcept { return data_.get(); }
  std::string_view view() const noexcept { return {data_.get(), size_}; }

  void append(std::string_view text) {
    if (capacity_ - size_ < text.size()) grow(text.size());
    copy(data_.get() + size_, text.data(), text.size());
    size_ += text.size();
  }

 private:
  // Overlapping fixed-size copies, which the compiler makes into a load and a store each.
  static void copy(char* to, const char* from, std::size_t size) noexcept {
    if (size > 64) {
      std::memcpy(to, from, size);
    } else if (size >= 32) {
      copy_both_ends<32>(to, from, size);
    } else if (size >= 16) {
      copy_both_ends<16>(to, from, size);
    } else if (size >= 8) {
      copy_both_ends<8>(to, from, size);
    } else if (size >= 4) {
      copy_both_ends<4>(to, from, size);
    } else if (size != 0) {
      to[0] = from[0];
      to[size / 2] = from[size / 2];
      to[size - 1] = from[size - 1];
    }
  }
  template <std::size_t Chunk>
  static void copy_both_ends(char* to, const char* from, std::size_t size) noexcept {
    char head[Chunk], tail[Chunk];
    std::memcpy(head, from, Chunk);
    std::memcpy(tail, from + size - Chunk, Chunk);
    std::memcpy(to, head, Chunk);
    std::memcpy(to + size - Chunk, tail, Chunk);
  }
  void grow(std::size_t more) {
    const std::size_t capacity = std::max({capacity_ * 2, size_ + more, std::size_t{256}});
    auto data = std::make_unique_for_overwrite<char[]>(capacity);
    if (size_ != 0) std::memcpy(data.get(), data_.get(), size_);
    data_ = std::move(data);
    capacity_ = capacity;
  }

  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// One column of one batch. Only the buffers of its type are used; the offsets start at 0, as the
// Arrow layout wants them even for no rows.
struct ColumnData {
  std::int64_t length = 0;
  std::vector<std::uint8_t> validity;  // nullable columns: bit i is set when row i has a value
  std::int64_t null_count = 0;
  std::vector<std::int32_t> offsets{0};       // text: into bytes; text_list: into item_offsets
  std::vector<std::uint16_t> numbers;         // uint16
  std::vector<std::uint8_t> bits;             // flag
  std::vector<std::int32_t> item_offsets{0};  // text_list: into bytes
  Bytes bytes;                                // the characters of the texts or of the items
};

// Bit `index` of a bit-packed buffer filled in order (the least significant bit first).
inline void push_bit(std::vector<std::uint8_t>& bits, std::int64_t index, bool set) {
  if (index % 8 == 0) bits.push_back(0);
  if (set) bits.back() = static_cast<std::uint8_t>(bits.back() | (1u << (index % 8)));
}

inline bool bit(std::span<const std::uint8_t> bits, std::int64_t index) {
  return (bits[static_cast<std::size_t>(index / 8)] >> (index % 8)) & 1u;
}

// Text offsets are 32 bits wide; the batches are closed long before, so only a single value of
// more than a gigabyte could reach the end (and is then out of memory, as far as the caller knows).
inline std::int32_t offset_of(std::size_t size) {
  if (size > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    throw std::length_error("a table column's text exceeds 2 GiB in one batch");
  }
  return static_cast<std::int32_t>(size);
}

// ---- appending one row's cell ---------------------------------------------------------------

// Whether the row has a value, for a nullable column.
inline void mark_valid(ColumnData& column, bool valid) {
  push_bit(column.validity, column.length, valid);
  if (!valid) ++column.null_count;
}

inline void append_text(ColumnData& column, std::string_view text) {
  column.bytes.append(text);
  column.offsets.push_back(offset_of(column.bytes.size()));
  ++column.length;
}

inline void append_null_text(ColumnData& column) {
  mark_valid(column, false);
  column.offsets.push_back(column.offsets.back());
  ++column.length;
}

inline void append_number(ColumnData& column, std::uint16_t number) {
  column.numbers.push_back(number);
  ++column.length;
}

inline void append_null_number(ColumnData& column) {
  mark_valid(column, false);
  append_number(column, 0);
}

inline void append_flag(ColumnData& column, bool flag) {
  push_bit(column.bits, column.length, flag);
  ++column.length;
}

// A list cell: each item, then the end of the list.
inline void append_item(ColumnData& column, std::string_view item) {
  column.bytes.append(item);
  column.item_offsets.push_back(offset_of(column.bytes.size()));
}

inline void end_list(ColumnData& column) {
  column.offsets.push_back(offset_of(column.item_offsets.size() - 1));
  ++column.length;
}

// ---- reading a cell back --------------------------------------------------------------------

inline bool is_null(const ColumnData& column, std::int64_t row) {
  return column.null_count != 0 && !bit(column.validity, row);
}

inline std::string_view text_at(const ColumnData& column, std::int64_t row) {
  const auto begin = static_cast<std::size_t>(column.offsets[static_cast<std::size_t>(row)]);
  const auto end = static_cast<std::size_t>(column.offsets[static_cast<std::size_t>(row) + 1]);
  return column.bytes.view().substr(begin, end - begin);
}

// Item `item` of the whole column's items (a list cell holds those from offsets[row] to
// offsets[row + 1]).
inline std::string_view item_at(const ColumnData& column, std::int32_t item) {
  const auto begin = static_cast<std::size_t>(column.item_offsets[static_cast<std::size_t>(item)]);
  const auto end = static_cast<std::size_t>(column.item_offsets[static_cast<std::size_t>(item) + 1]);
  return column.bytes.view().substr(begin, end - begin);
}

// ---- a table --------------------------------------------------------------------------------

// A run of rows with a buffer set per column. A table is several only when one batch's text would
// outgrow the 32-bit offsets.
struct Batch {
  std::int64_t rows = 0;
  std::vector<ColumnData> columns;
};

// A table built from an LTM: it owns its cells and shares its batches with every Arrow array made
// from them, so either may outlive the other and the LTM.
struct Table {
  std::string_view name;                     // static
  const std::vector<ColumnInfo>* columns;    // static, in column order
  std::vector<std::shared_ptr<const Batch>> batches;
  std::int64_t rows = 0;
};

}  // namespace corvane::table
