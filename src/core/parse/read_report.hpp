#pragma once
// What a document's reading met besides the stanzas it kept: every stanza of the kept kinds whose
// header it came to, read or not, every value a read stanza refused, and whether the "Common"
// partition was added. Filled during the same pass, when the parse's context is given one.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/parse/block_classes.hpp"

namespace corvane::parse {

// What a record holds for a refused key: a text, a number, a flag, or nothing (a field without a
// value until one is read).
using KeptValue = std::variant<std::monostate, std::string_view, std::uint16_t, bool>;

// The line (from 1) and the character (code point) offset of a place in a UTF-8 text. A line ends
// at a line feed, a carriage return, or both together.
struct TextPosition {
  std::size_t line;
  std::size_t character;
  friend bool operator==(const TextPosition&, const TextPosition&) = default;
};

// Counts lines and characters (UTF-8 sequences) from a place in a text onwards, to places in
// rising order.
class PositionCounter {
 public:
  // From the start of `text`. When the caller knows the text to be ASCII, characters are bytes.
  // The bytes are counted a block at a time by the kernel `kernel`, one of runnable_kernels(), the
  // widest by default: the positions are the same whichever it is.
  PositionCounter(std::string_view text, bool ascii, BlockKernel kernel = widest_kernel()) noexcept;
  // From `place`, which is at `position`.
  PositionCounter(std::string_view text, const char* place, TextPosition position) noexcept;

  // The position of `place`, which is not before the last place asked for.
  TextPosition advance_to(const char* place) noexcept;

  // What a kernel counted, in blocks of sixty-four bytes, the last perhaps in part.
  struct Counts {
    std::size_t lines = 0;
    std::size_t continuations = 0;
    std::size_t bytes = 0;  // the bytes counted
  };
  // Each reads the whole of the blocks the bytes lie in, and the byte after them.
  struct Kernels {
    // Line feeds in ASCII text, up to the first block that holds a carriage return.
    Counts (*line_feeds)(const char* at, std::size_t size) noexcept;
    // Every kind of line end, and the continuation bytes.
    Counts (*every_byte)(const char* at, std::size_t size) noexcept;
  };

 private:
  const char* start_;  // characters are the bytes since here, less the continuation bytes counted
  const char* at_;
  const char* end_;
  bool ascii_;
  bool carriage_returns_ = false;  // one was met: line feeds alone no longer tell the lines
  Kernels kernels_;
  std::size_t line_ = 1;
  std::size_t continuations_ = 0;
};

// Small, as a long text meets tens of thousands: the error of a stanza not read is kept apart.
struct MetStanza {
  std::uint8_t kind;      // its place in kept_keywords
  bool read;
  std::string_view path;  // the header's name as written
  const char* at;         // where its keyword begins
  TextPosition header;    // the position of `at`
  friend bool operator==(const MetStanza&, const MetStanza&) = default;
};

struct RefusedValue {
  std::size_t stanza;     // its stanza's place in ReadReport::stanzas
  const char* at;         // where the refused line's key begins in the text
  std::size_t line = 0;   // its line, once the reading has ended
  std::string_view key;
  std::string_view value;  // as written: after the key and its blanks, up to the line end
  KeptValue kept;          // what the record holds for the key once its level has been read
  // Which row table refused it and the row's place there, until its level has been read.
  const void* rows;
  std::uint8_t row;
  bool settled = false;
  friend bool operator==(const RefusedValue&, const RefusedValue&) = default;
};

// The report of one reading of `text`. Positions are counted as the reading goes, while the text
// it has just read is still in the processor's caches.
class ReadReport {
 public:
  ReadReport(std::string_view text, bool ascii) noexcept : text_(text), counter_(text, ascii) {}

  std::vector<MetStanza> stanzas;     // in text order
  // The stanza parser's failure for each stanza not read, in their order, its input shown up to
  // the end of its line.
  std::vector<std::string> errors;
  std::vector<RefusedValue> refused;  // in text order
  bool common_added = false;

  // The position of `place`, the header of the next stanza met.
  TextPosition position_of(const char* place) noexcept { return counter_.advance_to(place); }
  // Gives the refused values their lines, once the reading has ended.
  void number_refused_lines() noexcept;

 private:
  std::string_view text_;
  PositionCounter counter_;
};

}  // namespace corvane::parse
