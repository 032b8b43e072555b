#pragma once
// Block-style YAML through libyaml's event emitter: two-space indentation, unlimited width,
// characters written as UTF-8, block mappings and sequences, "[]" for an empty list, no document
// markers, one final line break. Text styles come from yaml_text_style().
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/serial/write_walk.hpp"

namespace corvane::serial {

// Receives the events of the write walk and hands them to libyaml, which writes into one buffer.
// The first event the emitter refuses (text that is not UTF-8, or no memory) stops the document.
class YamlEmitter {
 public:
  YamlEmitter();
  ~YamlEmitter();
  YamlEmitter(const YamlEmitter&) = delete;
  YamlEmitter& operator=(const YamlEmitter&) = delete;

  void begin_record();
  void end_record();
  void key(std::string_view name);
  void begin_list(std::size_t size);
  void end_list();
  void text(std::string_view value);
  void integer(std::uint16_t value);
  void flag(bool value);
  void null();

  // Ends the document; the text, or nullopt when the emitter refused an event.
  std::optional<std::string> finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// nullopt only when libyaml refuses the record (its texts are not UTF-8, or memory ran out).
template <SchemaRecord Record>
std::optional<std::string> to_yaml(const Record& record) {
  YamlEmitter emitter;
  emit_record(emitter, record);
  return emitter.finish();
}

}  // namespace corvane::serial
