#pragma once
// The complete state of a record or an object path, as bytes: every field of the record's table,
// in table order, none left out. The writers' omission rules leave out blank texts and usual
// values, which their readers bring back as defaults; a state keeps every field as it is, so
// reading it back gives the same value exactly. It is what a pickled object carries.
//
// A state is the layout fingerprint of its value (4 bytes, little-endian), then the value:
//   text, path      byte length, then the UTF-8 bytes
//   integer         2 bytes, little-endian
//   flag            1 byte: 0 or 1
//   optional text   1 byte (0: absent, 1: present), then the text when present
//   list            item count, then the items
//   pair            first, then second
//   record          its fields in table order
// Lengths and counts are unsigned LEB128 in their shortest form. Every value has exactly one
// encoding, so a state that reads writes back byte for byte. The fingerprint hashes the field
// tables' keys and value kinds, nested records included: a state written by a build whose tables
// differ is refused rather than misread.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "core/model/records.hpp"
#include "core/path/ltm_path.hpp"
#include "core/serial/read_event.hpp"
#include "core/serial/record_schemas.hpp"
#include "core/serial/schema.hpp"
#include "core/serial/write_walk.hpp"

namespace corvane::serial {

// What a state holds at its top: a record or an object path.
template <class Value>
concept StateValue = SchemaRecord<Value> || std::is_same_v<Value, path::LtmPath>;

namespace state_detail {

// FNV-1a over the tokens, each closed by a byte no key holds, so that the token boundaries count.
constexpr std::uint32_t mix(std::uint32_t hash, std::string_view token) {
  for (const char c : token) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  return (hash ^ 0xFFu) * 16777619u;
}

template <class Value>
constexpr std::uint32_t layout(std::uint32_t hash) {
  if constexpr (std::is_same_v<Value, model::Text>) {
    return mix(hash, "text");
  } else if constexpr (std::is_same_v<Value, path::LtmPath>) {
    return mix(hash, "path");
  } else if constexpr (std::is_same_v<Value, std::uint16_t>) {
    return mix(hash, "integer");
  } else if constexpr (std::is_same_v<Value, bool>) {
    return mix(hash, "flag");
  } else if constexpr (std::is_same_v<Value, std::optional<model::Text>>) {
    return mix(hash, "optional text");
  } else if constexpr (is_list<Value>) {
    return layout<typename Value::value_type>(mix(hash, "list"));
  } else if constexpr (is_pair<Value>) {
    return layout<typename Value::second_type>(layout<typename Value::first_type>(mix(hash, "pair")));
  } else if constexpr (SchemaRecord<Value>) {
    hash = mix(mix(hash, "record"), RecordSchema<Value>::name);
    for_each_field<Value>([&](const auto& field) {
      hash = layout<typename std::remove_cvref_t<decltype(field)>::value_type>(mix(hash, field.key));
    });
    return mix(hash, "end");
  } else {
    static_assert(unknown_field_kind<Value>, "a field kind the state does not know");
  }
}

// From the FNV-1a offset basis.
template <StateValue Value>
inline constexpr std::uint32_t fingerprint = layout<Value>(2166136261u);

// The fewest bytes a value of the kind takes in a state: an empty text, list or absent option is
// one byte.
template <class Value>
constexpr std::size_t least_size() {
  if constexpr (std::is_same_v<Value, std::uint16_t>) {
    return 2;
  } else if constexpr (is_pair<Value>) {
    return least_size<typename Value::first_type>() + least_size<typename Value::second_type>();
  } else if constexpr (SchemaRecord<Value>) {
    std::size_t size = 0;
    for_each_field<Value>(
        [&](const auto& field) { size += least_size<typename std::remove_cvref_t<decltype(field)>::value_type>(); });
    return size;
  } else {
    return 1;
  }
}

// Counts the bytes of a state.
class SizeSink {
 public:
  void byte(std::uint8_t) noexcept { ++size_; }
  void bytes(std::string_view data) noexcept { size_ += data.size(); }
  std::size_t size() const noexcept { return size_; }

 private:
  std::size_t size_ = 0;
};

// Writes a state into a buffer of exactly its size.
class BufferSink {
 public:
  explicit BufferSink(char* at) noexcept : at_(at) {}
  void byte(std::uint8_t value) noexcept { *at_++ = static_cast<char>(value); }
  void bytes(std::string_view data) noexcept {
    if (data.empty()) return;  // an empty view may have no address, which memcpy must not see
    std::memcpy(at_, data.data(), data.size());
    at_ += data.size();
  }

 private:
  char* at_;
};

template <class Sink>
void put_count(Sink& out, std::uint64_t count) {
  while (count >= 0x80) {
    out.byte(static_cast<std::uint8_t>(count | 0x80));
    count >>= 7;
  }
  out.byte(static_cast<std::uint8_t>(count));
}

template <class Sink>
void put_text(Sink& out, std::string_view text) {
  put_count(out, text.size());
  out.bytes(text);
}

template <class Sink, class Value>
void put(Sink& out, const Value& value) {
  if constexpr (is_text<Value>) {
    put_text(out, text_of(value));
  } else if constexpr (std::is_same_v<Value, std::uint16_t>) {
    out.byte(static_cast<std::uint8_t>(value & 0xFF));
    out.byte(static_cast<std::uint8_t>(value >> 8));
  } else if constexpr (std::is_same_v<Value, bool>) {
    out.byte(value ? 1 : 0);
  } else if constexpr (std::is_same_v<Value, std::optional<model::Text>>) {
    out.byte(value ? 1 : 0);
    if (value) put_text(out, *value);
  } else if constexpr (is_list<Value>) {
    put_count(out, value.size());
    for (const auto& item : value) put(out, item);
  } else if constexpr (is_pair<Value>) {
    put(out, value.first);
    put(out, value.second);
  } else if constexpr (SchemaRecord<Value>) {
    // Every field, whatever its omission rule says.
    for_each_field<Value>([&](const auto& field) { put(out, field.get(value)); });
  } else {
    static_assert(unknown_field_kind<Value>, "a field kind the state does not know");
  }
}

template <StateValue Value, class Sink>
void put_state(Sink& out, const Value& value) {
  for (int shift = 0; shift < 32; shift += 8) out.byte(static_cast<std::uint8_t>(fingerprint<Value> >> shift));
  put(out, value);
}

// Takes a state apart from its front; every step checks what is left. Failures say what was
// wrong, not where: a state is not meant to be read by people.
class StateReader {
 public:
  explicit StateReader(std::string_view state) noexcept : rest_(state) {}

  bool fingerprint(std::uint32_t expected);
  bool integer(std::uint16_t& out);
  bool flag(bool& out);
  // A text's bytes, checked to be UTF-8 (a view into the state).
  bool text(std::string_view& out);
  // A list's item count. Items of `least_item_size` bytes or more that would not fit in the bytes
  // left are refused before any is made, so that a few bytes cannot ask for a vast list.
  bool items(std::size_t& out, std::size_t least_item_size);
  // The end of the state, with nothing after the value.
  bool end();

  const std::string& error() const noexcept { return error_; }

 private:
  bool count(std::uint64_t& out);
  bool fail(std::string message);

  std::string_view rest_;
  std::string error_;
};

template <class Value>
bool get(StateReader& in, Value& target) {
  if constexpr (std::is_same_v<Value, model::Text>) {
    std::string_view text;
    if (!in.text(text)) return false;
    target.assign(text);
    return true;
  } else if constexpr (std::is_same_v<Value, path::LtmPath>) {
    std::string_view text;
    if (!in.text(text)) return false;
    target = path::LtmPath::from_stored(text);
    return true;
  } else if constexpr (std::is_same_v<Value, std::uint16_t>) {
    return in.integer(target);
  } else if constexpr (std::is_same_v<Value, bool>) {
    return in.flag(target);
  } else if constexpr (std::is_same_v<Value, std::optional<model::Text>>) {
    bool present = false;
    if (!in.flag(present)) return false;
    if (!present) {
      target.reset();
      return true;
    }
    return get(in, target.emplace());
  } else if constexpr (is_list<Value>) {
    std::size_t count = 0;
    if (!in.items(count, least_size<typename Value::value_type>())) return false;
    target.clear();
    target.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      if (!get(in, target.emplace_back())) return false;
    }
    return true;
  } else if constexpr (is_pair<Value>) {
    return get(in, target.first) && get(in, target.second);
  } else if constexpr (SchemaRecord<Value>) {
    return all_fields<Value>([&](const auto& field) { return get(in, field.get(target)); });
  } else {
    static_assert(unknown_field_kind<Value>, "a field kind the state does not know");
  }
}

}  // namespace state_detail

// The state's size in bytes.
template <StateValue Value>
std::size_t state_size(const Value& value) {
  state_detail::SizeSink size;
  state_detail::put_state(size, value);
  return size.size();
}

// Writes the state into `out`, which holds exactly state_size(value) bytes.
template <StateValue Value>
void write_state(const Value& value, std::span<char> out) {
  state_detail::BufferSink sink(out.data());
  state_detail::put_state(sink, value);
}

template <StateValue Value>
std::string to_state(const Value& value) {
  std::string out(state_size(value), '\0');
  write_state(value, out);
  return out;
}

// The value a state holds, or what is wrong with the state. Any bytes may be given: nothing is
// read beyond them, and no list is sized beyond what they could hold.
template <StateValue Value>
ReadResult<Value> from_state(std::string_view state) {
  state_detail::StateReader in(state);
  Value value{};
  if (!in.fingerprint(state_detail::fingerprint<Value>) || !state_detail::get(in, value) || !in.end()) {
    return {std::nullopt, in.error()};
  }
  return {std::move(value), {}};
}

}  // namespace corvane::serial
