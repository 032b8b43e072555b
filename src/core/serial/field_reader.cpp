/*
 * Reads one record from format events. feed hands the first event to the root record's begin_value
 * and each later one to the innermost open frame, dropping a frame once it reports its end. The
 * begin_value overloads check the first event's kind, store scalars directly and open a frame for
 * containers. A wrong kind becomes an "invalid type" error, raised at once for a scalar or, for a
 * container, after a SkipFrame has walked it.
 */
#include "core/serial/field_reader.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include "core/text/debug_quote.hpp"

namespace corvane::serial {
namespace {

std::string integer_text(const Scalar& scalar) {
  // The magnitude is absent when the integer did not fit it, and the text stays as read. A zero
  // magnitude drops the sign, so "-0" becomes "0".
  if (!scalar.magnitude) return std::string(scalar.text);
  std::string text = scalar.negative && *scalar.magnitude != 0 ? "-" : "";
  return text + std::to_string(*scalar.magnitude);
}

// The shortest text that reads back as the same double, always with a fraction or an exponent.
std::string floating_text(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, result.ptr);
  // to_chars gives 1.0 as "1", and the suffix makes it "1.0".
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

// What was found, as "invalid type" messages name it.
std::string describe(const Event& event) {
  switch (event.kind) {
    case EventKind::map_start:
      return "map";
    case EventKind::seq_start:
      return "sequence";
    case EventKind::end:
      return "end of container";
    case EventKind::scalar:
      break;
  }
  const Scalar& scalar = event.scalar;
  switch (scalar.kind) {
    case ScalarKind::null:
      return "null";
    case ScalarKind::boolean:
      return scalar.boolean ? "boolean `true`" : "boolean `false`";
    case ScalarKind::integer:
      return "integer `" + integer_text(scalar) + "`";
    case ScalarKind::floating:
      return "floating point `" + floating_text(scalar.floating) + "`";
    case ScalarKind::string: {
      std::string text = "string ";
      text::append_debug_quoted(text, scalar.text);
      return text;
    }
    case ScalarKind::other:
      break;
  }
  // A scalar of another kind is named by its own text.
  return std::string(scalar.text);
}

bool is_scalar(const Event& event, ScalarKind kind) noexcept {
  return event.kind == EventKind::scalar && event.scalar.kind == kind;
}

// Walks through a container nothing is read from, counting its nesting. When `pending` is set,
// the container was a value of the wrong kind: that error is raised at its end, unless nesting
// beyond the limit is found first.
class SkipFrame final : public ReadFrame {
 public:
  // base_depth is the number of frames below this one. nesting_ starts at 1 because the
  // container's opening event was already taken.
  SkipFrame(std::size_t base_depth, std::optional<ReadError> pending) noexcept
      : base_depth_(base_depth), pending_(std::move(pending)) {}

  Step on_event(FieldReader& reader, const Event& event) override {
    switch (event.kind) {
      case EventKind::map_start:
      case EventKind::seq_start:
        ++nesting_;
        // Only a pending error checks depth. With base 127, the skipped container sits at 128, and
        // one nested inside it reaches 129, which is over the limit.
        if (pending_ && base_depth_ + nesting_ > max_read_depth) {
          reader.fail_at("recursion limit exceeded", event.position);
          return Step::failed;
        }
        return Step::more;
      case EventKind::end:
        // nesting_ returns to 0 only at the end that matches the container's own start.
        if (--nesting_ != 0) return Step::more;
        if (pending_) {
          // The pending error is placed at the container's start, where the wrong value began, not
          // at this end.
          reader.fail_at(std::move(pending_->message), pending_->subject);
          return Step::failed;
        }
        return Step::done;
      case EventKind::scalar:
        return Step::more;
    }
    return Step::more;
  }
  bool skips_next_value() const noexcept override { return true; }
  // A value of the wrong kind is refused for its nesting first.
  bool ignores_next_value() const noexcept override { return !pending_; }

 private:
  std::size_t base_depth_;
  std::size_t nesting_ = 1;
  std::optional<ReadError> pending_;
};

// A pair: exactly two items, a text and a list of texts.
class PairFrame final : public ReadFrame {
 public:
  PairFrame(model::Policy& pair, Position start) noexcept : pair_(pair), start_(start) {}

  Step on_event(FieldReader& reader, const Event& event) override {
    if (event.kind == EventKind::end) {
      // Exactly two items close the pair. Otherwise the error is raised at this end, with the
      // pair's start as the subject.
      if (items_ == 2) return Step::done;
      reader.fail("invalid length " + std::to_string(items_) + ", expected a tuple of size 2", start_);
      return Step::failed;
    }
    // Items past the second are still counted, so a three-item sequence reports "invalid length
    // 3".
    switch (++items_) {
      case 1:
        return step(begin_value(reader, pair_.first, event));
      case 2:
        return step(begin_value(reader, pair_.second, event));
      default:
        return step(reader.skip(event));  // counted; reported at the end
    }
  }
  bool skips_next_value() const noexcept override { return items_ >= 2; }

 private:
  model::Policy& pair_;
  Position start_;
  std::size_t items_ = 0;
};

}  // namespace

bool FieldReader::feed(const Event& event) {
  // current_ is the place that fail and open report.
  current_ = event.position;
  if (frames_.empty()) {
    // With no frames once started, the root value is complete, so any further event is a second
    // top-level value.
    if (started_) return fail_at("unexpected value after the end of the input", event.position);
    started_ = true;
    return begin_root_(*this, root_, event);
  }
  // The frame may open a child frame; only a frame that reports `done` is closed.
  ReadFrame& frame = *frames_.back();
  // The frame lives on the heap, so this reference stays valid when on_event pushes a child frame
  // and the vector grows.
  switch (frame.on_event(*this, event)) {
    case Step::more:
      return true;
    case Step::done:
      frames_.pop_back();
      return true;
    case Step::failed:
      break;
  }
  return false;
}

void FieldReader::restart() noexcept {
  frames_.clear();
  error_ = {};
  started_ = false;
}

bool FieldReader::open(std::unique_ptr<ReadFrame> frame) {
  // The new frame is counted: with 128 frames open, the 129th container is refused.
  if (frames_.size() + 1 > max_read_depth) return fail_at("recursion limit exceeded", current_);
  frames_.push_back(std::move(frame));
  return true;
}

bool FieldReader::mismatch(const Event& found, std::string_view expected) {
  std::string message = "invalid type: " + describe(found) + ", expected ";
  message += expected;
  // A scalar of the wrong kind fails at once. A container is pushed directly as a SkipFrame, under
  // the same depth limit as open.
  if (found.kind != EventKind::map_start && found.kind != EventKind::seq_start) {
    return fail_at(std::move(message), found.position);
  }
  if (frames_.size() + 1 > max_read_depth) return fail_at("recursion limit exceeded", found.position);
  frames_.push_back(std::make_unique<SkipFrame>(
      frames_.size(), ReadError{std::move(message), found.position, found.position}));
  return true;
}

bool FieldReader::skip(const Event& first) {
  // A scalar needs nothing more. A container gets a SkipFrame with no pending error, which never
  // fails on depth.
  if (first.kind == EventKind::map_start || first.kind == EventKind::seq_start) {
    frames_.push_back(std::make_unique<SkipFrame>(frames_.size(), std::nullopt));
  }
  return true;
}

bool FieldReader::fail(std::string message, Position subject) {
  error_ = ReadError{std::move(message), current_, subject};
  return false;
}

bool FieldReader::fail_at(std::string message, Position place) {
  error_ = ReadError{std::move(message), place, place};
  return false;
}

bool begin_value(FieldReader& reader, model::Text& target, const Event& event) {
  if (!is_scalar(event, ScalarKind::string)) return reader.mismatch(event, "a string");
  target.assign(event.scalar.text);
  return true;
}

bool begin_value(FieldReader& reader, std::uint16_t& target, const Event& event) {
  if (!is_scalar(event, ScalarKind::integer)) return reader.mismatch(event, "u16");
  const Scalar& scalar = event.scalar;
  // A sign is accepted only on zero, so "-0" gives 0. A missing magnitude, or 70000, fails as out
  // of range.
  const bool in_range = scalar.magnitude && (!scalar.negative || *scalar.magnitude == 0) &&
                        *scalar.magnitude <= std::numeric_limits<std::uint16_t>::max();
  if (!in_range) return reader.fail_at("invalid value: integer `" + integer_text(scalar) + "`, expected u16", event.position);
  target = static_cast<std::uint16_t>(*scalar.magnitude);
  return true;
}

bool begin_value(FieldReader& reader, bool& target, const Event& event) {
  if (!is_scalar(event, ScalarKind::boolean)) return reader.mismatch(event, "a boolean");
  target = event.scalar.boolean;
  return true;
}

bool begin_value(FieldReader& reader, std::optional<model::Text>& target, const Event& event) {
  // A null clears the optional. Any other non-string is an invalid type that names "a string".
  if (is_scalar(event, ScalarKind::null)) {
    target.reset();
    return true;
  }
  if (!is_scalar(event, ScalarKind::string)) return reader.mismatch(event, "a string");
  target.emplace(event.scalar.text);
  return true;
}

bool begin_value(FieldReader& reader, path::LtmPath& target, const Event& event) {
  if (!is_scalar(event, ScalarKind::string)) return reader.mismatch(event, "a string");
  target = path::LtmPath::from_stored(event.scalar.text);  // kept exactly as stored
  return true;
}

bool begin_value(FieldReader& reader, model::Policy& target, const Event& event) {
  if (event.kind != EventKind::seq_start) return reader.mismatch(event, "a tuple of size 2");
  target = {};
  return reader.open(std::make_unique<PairFrame>(target, event.position));
}

}  // namespace corvane::serial
