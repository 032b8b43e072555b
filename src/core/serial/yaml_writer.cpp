#include "core/serial/yaml_writer.hpp"

#include <yaml.h>

#include <limits>

#include "core/serial/yaml_astral.hpp"
#include "core/serial/yaml_scalar_style.hpp"

namespace corvane::serial {
namespace {

int append_output(void* buffer, unsigned char* bytes, std::size_t size) {
  static_cast<std::string*>(buffer)->append(reinterpret_cast<const char*>(bytes), size);
  return 1;
}

yaml_scalar_style_t libyaml_style(YamlScalarStyle style) {
  switch (style) {
    case YamlScalarStyle::plain:
      return YAML_PLAIN_SCALAR_STYLE;
    case YamlScalarStyle::single_quoted:
      return YAML_SINGLE_QUOTED_SCALAR_STYLE;
    case YamlScalarStyle::double_quoted:
      return YAML_DOUBLE_QUOTED_SCALAR_STYLE;
    case YamlScalarStyle::literal:
      return YAML_LITERAL_SCALAR_STYLE;
  }
  return YAML_ANY_SCALAR_STYLE;
}

}  // namespace

struct YamlEmitter::State {
  yaml_emitter_t emitter;
  std::string out;
  bool failed = false;
  bool stood_in = false;  // a text went to the emitter with stand-ins (see yaml_astral.hpp)

  // Emits one prepared event; `prepared` is false when libyaml refused to build it.
  void emit(yaml_event_t& event, int prepared) {
    if (failed) {
      if (prepared) yaml_event_delete(&event);
      return;
    }
    // yaml_emitter_emit takes the event, also when it fails.
    failed = !prepared || !yaml_emitter_emit(&emitter, &event);
  }

  void scalar(std::string_view value, yaml_scalar_style_t style) {
    if (needs_stand_ins(value)) {
      stood_in = true;
      const std::string stand_ins = with_stand_ins(value);
      return emit_scalar(stand_ins, style);
    }
    emit_scalar(value, style);
  }

  void emit_scalar(std::string_view value, yaml_scalar_style_t style) {
    yaml_event_t event;
    // libyaml takes an int length; a longer text is refused rather than cut.
    const int prepared = value.size() <= static_cast<std::size_t>(std::numeric_limits<int>::max()) &&
                         yaml_scalar_event_initialize(
                             &event, nullptr, nullptr,
                             reinterpret_cast<yaml_char_t*>(const_cast<char*>(value.data())),
                             static_cast<int>(value.size()), 1, 1, style);
    emit(event, prepared);
  }
};

YamlEmitter::YamlEmitter() : state_(std::make_unique<State>()) {
  yaml_emitter_t& emitter = state_->emitter;
  if (!yaml_emitter_initialize(&emitter)) {
    state_->failed = true;
    return;
  }
  yaml_emitter_set_output(&emitter, append_output, &state_->out);
  yaml_emitter_set_encoding(&emitter, YAML_UTF8_ENCODING);
  yaml_emitter_set_indent(&emitter, 2);
  yaml_emitter_set_width(&emitter, -1);
  yaml_emitter_set_unicode(&emitter, 1);
  yaml_emitter_set_break(&emitter, YAML_LN_BREAK);

  yaml_event_t event;
  state_->emit(event, yaml_stream_start_event_initialize(&event, YAML_UTF8_ENCODING));
  state_->emit(event, yaml_document_start_event_initialize(&event, nullptr, nullptr, nullptr, 1));
}

YamlEmitter::~YamlEmitter() { yaml_emitter_delete(&state_->emitter); }

void YamlEmitter::begin_record() {
  yaml_event_t event;
  state_->emit(event, yaml_mapping_start_event_initialize(&event, nullptr, nullptr, 1, YAML_BLOCK_MAPPING_STYLE));
}

void YamlEmitter::end_record() {
  yaml_event_t event;
  state_->emit(event, yaml_mapping_end_event_initialize(&event));
}

void YamlEmitter::key(std::string_view name) { state_->scalar(name, YAML_PLAIN_SCALAR_STYLE); }

void YamlEmitter::begin_list(std::size_t size) {
  // An empty block sequence has no form of its own; "[]" is the flow form.
  const yaml_sequence_style_t style = size == 0 ? YAML_FLOW_SEQUENCE_STYLE : YAML_BLOCK_SEQUENCE_STYLE;
  yaml_event_t event;
  state_->emit(event, yaml_sequence_start_event_initialize(&event, nullptr, nullptr, 1, style));
}

void YamlEmitter::end_list() {
  yaml_event_t event;
  state_->emit(event, yaml_sequence_end_event_initialize(&event));
}

void YamlEmitter::text(std::string_view value) { state_->scalar(value, libyaml_style(yaml_text_style(value))); }

void YamlEmitter::integer(std::uint16_t value) {
  std::string digits;  // five digits at most: held inline, no allocation
  append_decimal(digits, value);
  state_->scalar(digits, YAML_PLAIN_SCALAR_STYLE);
}

void YamlEmitter::flag(bool value) { state_->scalar(value ? "true" : "false", YAML_PLAIN_SCALAR_STYLE); }

void YamlEmitter::null() { state_->scalar("null", YAML_PLAIN_SCALAR_STYLE); }

std::optional<std::string> YamlEmitter::finish() {
  yaml_event_t event;
  state_->emit(event, yaml_document_end_event_initialize(&event, 1));
  state_->emit(event, yaml_stream_end_event_initialize(&event));
  if (state_->failed) return std::nullopt;
  // After a final "|+" block the emitter closes the open-ended document with "...", a marker the
  // layout does not have. Every other line of a record's document is indented or holds ": ".
  std::string& out = state_->out;
  constexpr std::string_view end_marker = "\n...\n";
  if (out.ends_with(end_marker)) out.resize(out.size() - end_marker.size() + 1);
  if (state_->stood_in) restore_stand_ins(out);
  return std::move(out);
}

}  // namespace corvane::serial
