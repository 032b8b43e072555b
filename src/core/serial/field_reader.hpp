#pragma once
// The one field reader: it consumes the events of any format reader against a record's field
// table and fills the record, or stops at the first fault with the exact message. It is driven
// by the format readers (push), keeps one frame per open container on the heap, and counts the
// nesting depth; nothing here recurses with the input's depth.
#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "core/model/records.hpp"
#include "core/path/ltm_path.hpp"
#include "core/serial/read_event.hpp"
#include "core/serial/record_schemas.hpp"
#include "core/serial/schema.hpp"

namespace corvane::serial {

// Containers nested deeper than this are refused with "recursion limit exceeded".
inline constexpr std::size_t max_read_depth = 128;

class FieldReader;

enum class Step : std::uint8_t { more, done, failed };
inline Step step(bool ok) noexcept { return ok ? Step::more : Step::failed; }

// One open container of the value being read.
class ReadFrame {
 public:
  virtual ~ReadFrame() = default;
  // Takes the next event inside this container; `done` when it was the container's end.
  virtual Step on_event(FieldReader& reader, const Event& event) = 0;
  // Whether the next value in this container is skipped rather than read.
  virtual bool skips_next_value() const noexcept { return false; }
  // Whether nothing inside the next value can matter, not even its nesting: a reader holding the
  // whole value may then give its start and its end alone.
  virtual bool ignores_next_value() const noexcept { return skips_next_value(); }
};

class FieldReader {
 public:
  // Reads the top-level value into `record`.
  template <SchemaRecord R>
  explicit FieldReader(R& record) noexcept : root_(&record), begin_root_(&begin_root<R>) {}
  FieldReader(const FieldReader&) = delete;
  FieldReader& operator=(const FieldReader&) = delete;

  // Takes the next event; false once reading has failed (error() then says why).
  bool feed(const Event& event);
  const ReadError& error() const noexcept { return error_; }
  // Whether the next value is skipped (under an unknown key, beyond a record's fields, or inside a
  // value being skipped) rather than read: only its syntax matters.
  bool skips_next_value() const noexcept { return !frames_.empty() && frames_.back()->skips_next_value(); }
  // Whether nothing inside the next value can matter (see ReadFrame).
  bool ignores_next_value() const noexcept { return !frames_.empty() && frames_.back()->ignores_next_value(); }
  // Forgets everything fed so far, to read the value again from its first event; the record is
  // set back to its read defaults when that event opens it.
  void restart() noexcept;

  // For the value readers below. Enters the container that the current event starts.
  bool open(std::unique_ptr<ReadFrame> frame);
  // A value of the wrong kind: "invalid type: <found>, expected <expected>". A container is read
  // through first, so that nesting beyond the limit inside it is what gets reported.
  bool mismatch(const Event& found, std::string_view expected);
  // Skips a value nothing is read from (an unknown key's value, an extra item), at any depth.
  bool skip(const Event& first);
  // Fails at the current event; `subject` is where the value concerned starts.
  bool fail(std::string message, Position subject);
  // Fails where the event and the subject are the same place.
  bool fail_at(std::string message, Position place);

 private:
  template <SchemaRecord R>
  static bool begin_root(FieldReader& reader, void* record, const Event& event);

  void* root_;
  bool (*begin_root_)(FieldReader&, void*, const Event&);
  std::vector<std::unique_ptr<ReadFrame>> frames_;
  Position current_;
  ReadError error_;
  bool started_ = false;
};

// Reading one value of each kind. Each takes the value's first event; a container value opens a
// frame that takes the rest. A field of a kind with no overload here fails to compile in
// FieldIndex::read.
bool begin_value(FieldReader& reader, model::Text& target, const Event& event);
bool begin_value(FieldReader& reader, std::uint16_t& target, const Event& event);
bool begin_value(FieldReader& reader, bool& target, const Event& event);
bool begin_value(FieldReader& reader, std::optional<model::Text>& target, const Event& event);
bool begin_value(FieldReader& reader, path::LtmPath& target, const Event& event);
bool begin_value(FieldReader& reader, model::Policy& target, const Event& event);
template <class Item>
bool begin_value(FieldReader& reader, model::List<Item>& target, const Event& event);
template <SchemaRecord R>
bool begin_value(FieldReader& reader, R& target, const Event& event);

// The field table of R as arrays indexed by field position.
template <SchemaRecord R>
struct FieldIndex {
  static constexpr std::size_t count = field_count<R>;
  using ValueReader = bool (*)(FieldReader&, R&, const Event&);

  template <std::size_t I>
  static bool read(FieldReader& reader, R& record, const Event& event) {
    return begin_value(reader, std::get<I>(RecordSchema<R>::fields).get(record), event);
  }
  template <std::size_t... I>
  static constexpr auto make_readers(std::index_sequence<I...>) {
    return std::array<ValueReader, count>{&read<I>...};
  }
  template <std::size_t... I>
  static constexpr auto make_keys(std::index_sequence<I...>) {
    return std::array<std::string_view, count>{std::get<I>(RecordSchema<R>::fields).key...};
  }
  template <std::size_t... I>
  static constexpr auto make_required(std::index_sequence<I...>) {
    return std::array<bool, count>{(std::get<I>(RecordSchema<R>::fields).presence == Presence::required)...};
  }

  static constexpr auto readers = make_readers(std::make_index_sequence<count>{});
  static constexpr auto keys = make_keys(std::make_index_sequence<count>{});
  static constexpr auto required = make_required(std::make_index_sequence<count>{});

  static std::optional<std::size_t> find(std::string_view key) noexcept {
    for (std::size_t i = 0; i < count; ++i) {
      if (keys[i] == key) return i;
    }
    return std::nullopt;
  }
  // "invalid length N, expected struct R with M elements"
  static std::string length_message(std::size_t items) {
    return "invalid length " + std::to_string(items) + ", expected struct " + std::string(RecordSchema<R>::name) +
           " with " + std::to_string(count) + " elements";
  }
};

// A record written as a mapping: fields by exact key, unknown keys skipped.
template <SchemaRecord R>
class MapFrame final : public ReadFrame {
 public:
  MapFrame(R& record, Position start) noexcept : record_(record), start_(start) {}

  Step on_event(FieldReader& reader, const Event& event) override {
    using Index = FieldIndex<R>;
    switch (state_) {
      case State::value:
        state_ = State::key;
        return step(Index::readers[field_](reader, record_, event));
      case State::unknown_value:
        state_ = State::key;
        return step(reader.skip(event));
      case State::key:
        break;
    }
    if (event.kind == EventKind::end) {
      for (std::size_t i = 0; i < Index::count; ++i) {
        if (Index::required[i] && !given_[i]) {
          reader.fail("missing field `" + std::string(Index::keys[i]) + "`", start_);
          return Step::failed;
        }
      }
      return Step::done;
    }
    if (event.kind != EventKind::scalar) return step(reader.mismatch(event, "a field name"));
    const auto index = Index::find(event.scalar.text);
    if (!index) {
      state_ = State::unknown_value;
      return Step::more;
    }
    if (given_[*index]) {
      reader.fail_at("duplicate field `" + std::string(Index::keys[*index]) + "`", event.position);
      return Step::failed;
    }
    given_[*index] = true;
    field_ = *index;
    state_ = State::value;
    return Step::more;
  }

 private:
  bool skips_next_value() const noexcept override { return state_ == State::unknown_value; }

  enum class State : std::uint8_t { key, value, unknown_value };
  R& record_;
  Position start_;
  std::bitset<FieldIndex<R>::count> given_;
  std::size_t field_ = 0;
  State state_ = State::key;
};

// A record written as a sequence of its values in field order.
template <SchemaRecord R>
class SeqFrame final : public ReadFrame {
 public:
  SeqFrame(R& record, Position start) noexcept : record_(record), start_(start) {}

  Step on_event(FieldReader& reader, const Event& event) override {
    using Index = FieldIndex<R>;
    if (event.kind == EventKind::end) {
      // Too many items, or a required field among those not given.
      bool short_of_required = false;
      for (std::size_t i = items_; i < Index::count; ++i) short_of_required = short_of_required || Index::required[i];
      if (items_ > Index::count || short_of_required) {
        reader.fail(Index::length_message(items_), start_);
        return Step::failed;
      }
      return Step::done;
    }
    const std::size_t index = items_++;
    if (index < Index::count) return step(Index::readers[index](reader, record_, event));
    return step(reader.skip(event));  // counted; reported at the end
  }
  bool skips_next_value() const noexcept override { return items_ >= FieldIndex<R>::count; }

 private:
  R& record_;
  Position start_;
  std::size_t items_ = 0;
};

template <class Item>
class ListFrame final : public ReadFrame {
 public:
  explicit ListFrame(model::List<Item>& list) noexcept : list_(list) {}

  Step on_event(FieldReader& reader, const Event& event) override {
    if (event.kind == EventKind::end) return Step::done;
    list_.emplace_back();
    return step(begin_value(reader, list_.back(), event));
  }

 private:
  model::List<Item>& list_;
};

template <class Item>
bool begin_value(FieldReader& reader, model::List<Item>& target, const Event& event) {
  if (event.kind != EventKind::seq_start) return reader.mismatch(event, "a sequence");
  target.clear();
  return reader.open(std::make_unique<ListFrame<Item>>(target));
}

template <SchemaRecord R>
bool begin_value(FieldReader& reader, R& target, const Event& event) {
  switch (event.kind) {
    case EventKind::map_start:
      target = RecordSchema<R>::read_defaults();
      return reader.open(std::make_unique<MapFrame<R>>(target, event.position));
    case EventKind::seq_start:
      target = RecordSchema<R>::read_defaults();
      return reader.open(std::make_unique<SeqFrame<R>>(target, event.position));
    case EventKind::end:
    case EventKind::scalar:
      break;
  }
  return reader.mismatch(event, "struct " + std::string(RecordSchema<R>::name));
}

template <SchemaRecord R>
bool FieldReader::begin_root(FieldReader& reader, void* record, const Event& event) {
  return begin_value(reader, *static_cast<R*>(record), event);
}

}  // namespace corvane::serial
