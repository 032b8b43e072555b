#include "core/serial/yaml_events.hpp"

#include <yaml.h>

#include <cstdio>
#include <new>
#include <utility>

#include "core/serial/yaml_anchors.hpp"
#include "core/serial/yaml_keys.hpp"
#include "core/serial/yaml_scalar.hpp"

namespace corvane::serial {
namespace {

// Replayed events beyond this many times the document's own node events, plus a fixed allowance,
// are refused: a few lines of nested aliases can otherwise stand for billions of events.
constexpr std::size_t alias_expansion_factor = 10;
constexpr std::size_t alias_expansion_allowance = 10'000;

// libyaml's scanner looks at every open flow collection for each token it reads, so its time grows
// with the flow nesting depth times the length of the text. Flow collections nested deeper than
// the field reader's own limit are refused wherever they are, which keeps that product small.
constexpr std::size_t max_flow_depth = max_read_depth;

std::string_view text_of(const yaml_char_t* text, std::size_t length) noexcept {
  return text != nullptr ? std::string_view(reinterpret_cast<const char*>(text), length) : std::string_view();
}

std::string_view text_of(const yaml_char_t* text) noexcept {
  return text != nullptr ? std::string_view(reinterpret_cast<const char*>(text)) : std::string_view();
}

Position position_of(const yaml_mark_t& mark) noexcept { return {mark.line + 1, mark.column + 1}; }

// The line and column of byte `offset` of `text`, columns counted in characters. For the
// reader's errors, which libyaml places by offset only.
Position position_at(std::string_view text, std::size_t offset) noexcept {
  Position at{1, 1};
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\n' || (byte == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
      at = {at.line + 1, 1};
    } else if ((byte & 0xC0) != 0x80) {
      ++at.column;
    }
  }
  return at;
}

// One libyaml event parser over a text, read as UTF-8 whatever its first bytes.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {
    if (!yaml_parser_initialize(&parser_)) throw std::bad_alloc();
    yaml_parser_set_input_string(&parser_, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    yaml_parser_set_encoding(&parser_, YAML_UTF8_ENCODING);
  }
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;
  ~Parser() { yaml_parser_delete(&parser_); }

  // The next event into `event`, which the caller deletes; false on an error (error_text says it).
  bool next(yaml_event_t& event) {
    if (yaml_parser_parse(&parser_, &event)) return true;
    if (parser_.error == YAML_MEMORY_ERROR) throw std::bad_alloc();
    return false;
  }

  // The error the last `next` met, with its place.
  std::string error_text() const {
    std::string message(parser_.problem != nullptr ? parser_.problem : "invalid YAML");
    if (parser_.error == YAML_READER_ERROR) {
      if (parser_.problem_value != -1) {
        char code[16];
        std::snprintf(code, sizeof code, " (#x%X)", static_cast<unsigned>(parser_.problem_value));
        message += code;
      }
      return located(std::move(message), position_at(text_, parser_.problem_offset));
    }
    message = located(std::move(message), position_of(parser_.problem_mark));
    if (parser_.context != nullptr) message += located(std::string(", ") + parser_.context, position_of(parser_.context_mark));
    return message;
  }

 private:
  std::string_view text_;
  yaml_parser_t parser_;
};

// An event of the parser, deleted when it goes out of scope.
class ParsedEvent {
 public:
  ParsedEvent() noexcept = default;
  ParsedEvent(const ParsedEvent&) = delete;
  ParsedEvent& operator=(const ParsedEvent&) = delete;
  ~ParsedEvent() { yaml_event_delete(&event); }
  yaml_event_t event{};
};

// The node events (scalars, aliases, collection starts and ends) of the first document: the
// measure of how much replaying its aliases may add.
std::size_t count_node_events(std::string_view text) {
  Parser parser(text);
  std::size_t count = 0;
  for (;;) {
    ParsedEvent current;
    if (!parser.next(current.event)) return count;
    switch (current.event.type) {
      case YAML_SCALAR_EVENT:
      case YAML_ALIAS_EVENT:
      case YAML_SEQUENCE_START_EVENT:
      case YAML_SEQUENCE_END_EVENT:
      case YAML_MAPPING_START_EVENT:
      case YAML_MAPPING_END_EVENT:
        ++count;
        break;
      case YAML_DOCUMENT_END_EVENT:
      case YAML_STREAM_END_EVENT:
        return count;
      default:
        break;
    }
  }
}

// Scalars tagged !!str or with the non-specific tag "!" are strings whatever their style.
bool tagged_as_string(std::string_view tag) noexcept { return tag == "!" || tag == "tag:yaml.org,2002:str"; }

Event event_of(const YamlNodeEvent& node) noexcept {
  Event event;
  event.kind = node.kind;
  event.position = node.position;
  if (node.kind != EventKind::scalar) return event;
  if (node.plain) {
    event.scalar = resolve_plain_scalar(node.text);
  } else {
    event.scalar.kind = ScalarKind::string;
    event.scalar.text = node.text;
  }
  return event;
}

// What every node of the document goes through: its anchor is noted, an alias is replaced by
// the events of the node it names, repeated keys are refused, and the field reader takes the rest.
class DocumentFeed {
 public:
  DocumentFeed(std::string_view text, FieldReader& reader) noexcept : text_(text), reader_(reader) {}

  // nullopt, or the error that ends the read.
  std::optional<std::string> node(const YamlNodeEvent& node, std::string_view anchor) {
    anchors_.record(node, anchor);
    return take(node);
  }

  std::optional<std::string> alias(std::string_view name, Position at) {
    const YamlAnchors::AliasTarget target = anchors_.alias(name);
    switch (target.lookup) {
      case YamlAnchors::Lookup::unknown:
        return located("unknown anchor `" + std::string(name) + "`", at);
      case YamlAnchors::Lookup::recursive:
        return located("alias `" + std::string(name) + "` inside the node it names", at);
      case YamlAnchors::Lookup::found:
        break;
    }
    // The document's size is counted once, when it first uses an alias.
    if (!expansion_budget_) expansion_budget_ = alias_expansion_factor * count_node_events(text_) + alias_expansion_allowance;
    std::optional<std::string> error;
    anchors_.replay(target.anchor, [&](const YamlNodeEvent& replayed) {
      if (++replayed_ > *expansion_budget_) {
        error = located("alias expansion limit exceeded", at);
        return false;
      }
      YamlNodeEvent placed = replayed;
      placed.position = at;  // what goes wrong in a replayed node shows at the alias
      error = take(placed);
      return !error;
    });
    return error;
  }

 private:
  std::optional<std::string> take(const YamlNodeEvent& node) {
    const Event event = event_of(node);
    // The field reader sees the key first, so that a record's field keeps its own message.
    if (!reader_.feed(event)) return located(reader_.error().message, reader_.error().subject);
    if (const auto repeated = keys_.repeated_by(event)) {
      // A scalar event that completes a key is the key itself.
      if (event.kind == EventKind::scalar) return located("duplicate key `" + std::string(node.text) + "`", *repeated);
      return located("duplicate key", *repeated);
    }
    return std::nullopt;
  }

  std::string_view text_;
  FieldReader& reader_;
  YamlAnchors anchors_;
  DuplicateKeys keys_;
  std::optional<std::size_t> expansion_budget_;
  std::size_t replayed_ = 0;
};

// The nesting of flow collections, from the start and end events. A flow collection holds only
// flow collections, so while one is open every end closes a flow collection.
class FlowDepth {
 public:
  // False when the collection starting here nests flow collections too deep.
  bool start(bool flow) {
    depth_ += flow ? 1 : 0;
    return depth_ <= max_flow_depth;
  }
  void end() {
    if (depth_ > 0) --depth_;
  }

 private:
  std::size_t depth_ = 0;
};

}  // namespace

std::optional<std::string> read_yaml(std::string_view text, FieldReader& reader) {
  Parser parser(text);
  DocumentFeed feed(text, reader);
  FlowDepth flow;
  std::size_t documents = 0;
  for (;;) {
    ParsedEvent current;
    if (!parser.next(current.event)) return parser.error_text();
    const yaml_event_t& event = current.event;
    const Position at = position_of(event.start_mark);
    std::optional<std::string> error;
    switch (event.type) {
      case YAML_STREAM_END_EVENT:
        if (documents == 0 && !reader.feed(Event{})) {  // no document: one null value
          return located(reader.error().message, reader.error().subject);
        }
        return std::nullopt;
      case YAML_DOCUMENT_START_EVENT:
        if (++documents > 1) return located("the input holds more than one document", at);
        continue;
      case YAML_SCALAR_EVENT: {
        const auto& scalar = event.data.scalar;
        const bool plain = scalar.style == YAML_PLAIN_SCALAR_STYLE && !tagged_as_string(text_of(scalar.tag));
        error = feed.node({EventKind::scalar, at, plain, text_of(scalar.value, scalar.length)}, text_of(scalar.anchor));
        break;
      }
      case YAML_SEQUENCE_START_EVENT:
        if (!flow.start(event.data.sequence_start.style == YAML_FLOW_SEQUENCE_STYLE)) {
          return located("recursion limit exceeded", at);
        }
        error = feed.node({EventKind::seq_start, at, false, {}}, text_of(event.data.sequence_start.anchor));
        break;
      case YAML_MAPPING_START_EVENT:
        if (!flow.start(event.data.mapping_start.style == YAML_FLOW_MAPPING_STYLE)) {
          return located("recursion limit exceeded", at);
        }
        error = feed.node({EventKind::map_start, at, false, {}}, text_of(event.data.mapping_start.anchor));
        break;
      case YAML_SEQUENCE_END_EVENT:
      case YAML_MAPPING_END_EVENT:
        flow.end();
        error = feed.node({EventKind::end, at, false, {}}, {});
        break;
      case YAML_ALIAS_EVENT:
        error = feed.alias(text_of(event.data.alias.anchor), at);
        break;
      case YAML_NO_EVENT:
      case YAML_STREAM_START_EVENT:
      case YAML_DOCUMENT_END_EVENT:
        continue;
    }
    if (error) return error;
  }
}

}  // namespace corvane::serial
