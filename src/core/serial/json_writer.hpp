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
  void key(std::string_view name) {
    separate();
    append_json_string(out_, name);
    out_.push_back(':');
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

template <SchemaRecord Record>
std::string to_json(const Record& record) {
  std::string out;
  JsonEmitter emitter(out);
  emit_record(emitter, record);
  return out;
}

}  // namespace corvane::serial
