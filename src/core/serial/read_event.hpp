#pragma once
// The events every format reader turns its input into, the failure the field reader reports, and
// the result every record reader returns. A mapping is map_start, then key and value events in
// turn, then end; a sequence is seq_start, its items, then end. Keys are scalar events whose text
// is the key.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::serial {

// 1-based line and column; line 0 means the format's reader does not know the place.
struct Position {
  std::size_t line = 0;
  std::size_t column = 0;
  friend bool operator==(const Position&, const Position&) = default;
};

// `message` followed by " at line L column C", or alone when the place is not known.
inline std::string located(std::string message, Position at) {
  if (at.line == 0) return message;
  return message + " at line " + std::to_string(at.line) + " column " + std::to_string(at.column);
}

enum class ScalarKind : std::uint8_t { null, boolean, integer, floating, string, other };

struct Scalar {
  ScalarKind kind = ScalarKind::null;
  // string: the value; other: the whole description used in messages (e.g. "date `2024-01-02`");
  // the remaining kinds: the text as written.
  std::string_view text;
  bool boolean = false;
  bool negative = false;                   // integer: below zero
  std::optional<std::uint64_t> magnitude;  // integer: absolute value; nullopt beyond 64 bits
  double floating = 0.0;
};

enum class EventKind : std::uint8_t { map_start, seq_start, end, scalar };

struct Event {
  EventKind kind = EventKind::scalar;
  Position position;  // where the event's token starts (JSON: where the reader stands after it)
  Scalar scalar;      // kind == scalar only
};

// A field-reader failure. `event` is where the reader stood when the fault showed; `subject` is
// where the value the message is about starts (the mapping of a missing field, the sequence of
// a wrong length, the mismatched value). Each format reports the place its users expect.
struct ReadError {
  std::string message;
  Position event;
  Position subject;
};

// A record read from text or state: the record on success, else the reader's text alone.
template <class R>
struct ReadResult {
  std::optional<R> record;  // set on success
  std::string error;        // the reader's text otherwise

  explicit operator bool() const noexcept { return record.has_value(); }
};

}  // namespace corvane::serial
