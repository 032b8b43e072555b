#include "core/serial/yaml_events.hpp"

#include <libfyaml.h>

#include <memory>

#include "core/serial/yaml_scalar.hpp"
#include "core/text/utf8.hpp"

namespace corvane::serial {
namespace {

// Collected errors are released only when collecting is switched off; the diag object itself
// does not free them.
struct DiagUnref {
  void operator()(fy_diag* diag) const noexcept {
    fy_diag_set_collect_errors(diag, false);
    fy_diag_unref(diag);
  }
};
struct ParserDestroy {
  void operator()(fy_parser* parser) const noexcept { fy_parser_destroy(parser); }
};

// One event of the parser, released when it goes out of scope.
class ParserEvent {
 public:
  ParserEvent(fy_parser* parser, fy_event* event) noexcept : parser_(parser), event_(event) {}
  ParserEvent(const ParserEvent&) = delete;
  ParserEvent& operator=(const ParserEvent&) = delete;
  ~ParserEvent() {
    if (event_ != nullptr) fy_parser_event_free(parser_, event_);
  }
  fy_event* get() const noexcept { return event_; }

 private:
  fy_parser* parser_;
  fy_event* event_;
};

// Scalars tagged !!str or with the non-specific tag "!" are strings whatever their style.
bool tagged_as_string(fy_token* tag) noexcept {
  if (tag == nullptr) return false;
  std::size_t length = 0;
  const char* text = fy_token_get_text(tag, &length);
  const std::string_view name(text != nullptr ? text : "", text != nullptr ? length : 0);
  return name == "!" || name == "tag:yaml.org,2002:str";
}

Scalar scalar_of(const fy_event_scalar_data& data) noexcept {
  std::size_t length = 0;
  const char* text = fy_token_get_text(data.value, &length);
  const std::string_view value(text != nullptr ? text : "", text != nullptr ? length : 0);
  if (fy_token_scalar_style(data.value) == FYSS_PLAIN && !tagged_as_string(data.tag)) return resolve_plain_scalar(value);
  Scalar scalar;
  scalar.kind = ScalarKind::string;
  scalar.text = value;
  return scalar;
}

// The first error the parser collected, with its place (libfyaml counts from 1 here).
std::string parser_error(fy_diag* diag) {
  void* iterator = nullptr;
  if (const fy_diag_error* error = fy_diag_errors_iterate(diag, &iterator)) {
    const Position at{error->line > 0 ? static_cast<std::size_t>(error->line) : 0,
                      error->column > 0 ? static_cast<std::size_t>(error->column) : 0};
    return located(error->msg != nullptr ? error->msg : "invalid YAML", at);
  }
  return "invalid YAML";
}

// The place of the first byte that is not well-formed UTF-8. libfyaml can loop forever on such
// bytes (in a directive); Python text never holds them, but the core has other callers.
std::optional<Position> first_invalid_utf8(std::string_view text) noexcept {
  Position at{1, 1};
  for (std::size_t i = 0; i < text.size();) {
    const text::Decoded decoded = text::decode_at(text, i);
    if (decoded.code_point == text::invalid_code_point) return at;
    i += decoded.length;
    if (decoded.code_point == '\n') {
      at = {at.line + 1, 1};
    } else {
      ++at.column;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> read_yaml(std::string_view text, FieldReader& reader) {
  if (const auto bad = first_invalid_utf8(text)) return located("invalid UTF-8", *bad);
  fy_diag_cfg diag_config;
  fy_diag_cfg_default(&diag_config);
  diag_config.fp = nullptr;
  diag_config.output_fn = [](fy_diag*, void*, const char*, std::size_t) {};  // collected, never printed
  const std::unique_ptr<fy_diag, DiagUnref> diag(fy_diag_create(&diag_config));
  if (!diag) return "out of memory";
  fy_diag_set_collect_errors(diag.get(), true);

  fy_parse_cfg config{};
  config.flags = static_cast<fy_parse_cfg_flags>(FYPCF_QUIET | FYPCF_COLLECT_DIAG | FYPCF_DEFAULT_VERSION_1_2);
  config.diag = diag.get();
  const std::unique_ptr<fy_parser, ParserDestroy> parser(fy_parser_create(&config));
  if (!parser || fy_parser_set_string(parser.get(), text.data(), text.size()) != 0) return "out of memory";

  std::size_t documents = 0;
  Position last_known{1, 1};  // events without a mark (implicit ones) take the last place seen
  const auto fail = [&reader] { return located(reader.error().message, reader.error().subject); };
  while (true) {
    const ParserEvent current(parser.get(), fy_parser_parse(parser.get()));
    fy_event* event = current.get();
    if (event == nullptr) break;
    if (const fy_mark* mark = fy_event_start_mark(event)) {
      last_known = {static_cast<std::size_t>(mark->line) + 1, static_cast<std::size_t>(mark->column) + 1};
    }
    Event out;
    out.position = last_known;
    switch (event->type) {
      case FYET_DOCUMENT_START:
        if (++documents > 1) return located("the input holds more than one document", last_known);
        continue;
      case FYET_MAPPING_START:
        out.kind = EventKind::map_start;
        break;
      case FYET_SEQUENCE_START:
        out.kind = EventKind::seq_start;
        break;
      case FYET_MAPPING_END:
      case FYET_SEQUENCE_END:
        out.kind = EventKind::end;
        break;
      case FYET_SCALAR:
        out.scalar = scalar_of(event->scalar);
        break;
      case FYET_ALIAS:
        return located("aliases are not supported", last_known);
      default:  // stream start and end, document end
        continue;
    }
    if (!reader.feed(out)) return fail();
  }
  if (fy_parser_get_stream_error(parser.get())) return parser_error(diag.get());
  if (documents == 0 && !reader.feed(Event{})) return fail();  // no document: one null value
  return std::nullopt;
}

}  // namespace corvane::serial
