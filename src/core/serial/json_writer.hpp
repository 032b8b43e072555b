#pragma once
// Compact JSON: no white space between tokens, members in field order, text escaped only where
// JSON requires it (quote, backslash, control characters) and every other byte written as is.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/serial/write_walk.hpp"

namespace corvane::serial {

// Appends `text` between double quotes, escaping `"`, `\` and U+0000..U+001F (\b \t \n \f \r by
// name, the rest as \u00xx in lowercase hexadecimal).
void append_json_string(std::string& out, std::string_view text);

// Receives the events of the write walk and appends JSON tokens to one buffer.
class JsonEmitter {
 public:
  explicit JsonEmitter(std::string& out) noexcept : out_(out) {}

  void begin_record() { open('{'); }
  void end_record() { out_.push_back('}'); }
  // Serialized names are letters, digits, "-" and "_" (the field tables): nothing to escape.
  void key(std::string_view name) {
    separate();
    out_.push_back('"');
    out_.append(name);
    out_.append("\":", 2);
  }
  void begin_list(std::size_t) { open('['); }
  void end_list() { out_.push_back(']'); }
  void text(std::string_view value) {
    separate();
    append_json_string(out_, value);
  }
  void integer(std::uint16_t value) {
    separate();
    append_decimal(out_, value);
  }
  void flag(bool value) {
    separate();
    out_.append(value ? std::string_view("true") : std::string_view("false"));
  }
  void null() {
    separate();
    out_.append("null");
  }

 private:
  void open(char bracket) {
    separate();
    out_.push_back(bracket);
  }
  // A comma goes before every member and item except the first of its object or array; the
  // token before a first one is always "{", "[" or the ":" after its key.
  void separate() {
    if (out_.empty()) return;
    const char last = out_.back();
    if (last != '{' && last != '[' && last != ':') out_.push_back(',');
  }

  std::string& out_;
};

// Counts the bytes of the JSON text as if no text needed an escape (a separator counted for every
// token), so that the buffer can be allocated once instead of regrowing and copying.
class JsonSizeEstimate {
 public:
  void begin_record() { bytes_ += 2; }
  void end_record() {}
  void key(std::string_view name) { bytes_ += name.size() + 4; }
  void begin_list(std::size_t) { bytes_ += 2; }
  void end_list() {}
  void text(std::string_view value) { bytes_ += value.size() + 3; }
  void integer(std::uint16_t) { bytes_ += 6; }
  void flag(bool) { bytes_ += 6; }
  void null() { bytes_ += 5; }

  std::size_t bytes() const noexcept { return bytes_; }

 private:
  std::size_t bytes_ = 0;
};

template <SchemaRecord Record>
std::string to_json(const Record& record) {
  JsonSizeEstimate estimate;
  emit_record(estimate, record);
  std::string out;
  out.reserve(estimate.bytes());
  JsonEmitter emitter(out);
  emit_record(emitter, record);
  return out;
}

}  // namespace corvane::serial
