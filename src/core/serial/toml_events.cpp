#include "core/serial/toml_events.hpp"

#include <toml++/toml.h>

#include <algorithm>
#include <sstream>
#include <utility>
#include <vector>

#include "core/serial/toml_key_depth.hpp"

namespace corvane::serial {
namespace {

Position position_of(const toml::source_region& region) noexcept {
  return {region.begin.line, region.begin.column};
}

std::string_view line_at(std::string_view text, std::size_t line) noexcept {
  std::size_t start = 0;
  for (std::size_t n = 1; n < line; ++n) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) return {};
    start = end + 1;
  }
  std::string_view rest = text.substr(start);
  rest = rest.substr(0, rest.find('\n'));
  if (!rest.empty() && rest.back() == '\r') rest.remove_suffix(1);
  return rest;
}

template <class Value>
std::string described(std::string_view kind, const Value& value) {
  std::ostringstream out;
  out << kind << " `" << value << '`';
  return out.str();
}

// Feeds a parsed tree to the field reader without recursion: one frame per open table or array.
// The entries of the open tables, in document order, share one stack. A value the reader ignores
// whole is given as its start and end alone.
class TreeWalker {
 public:
  explicit TreeWalker(FieldReader& reader) noexcept : reader_(reader) {}

  bool walk(const toml::table& root) {
    if (!enter(root)) return false;
    while (!frames_.empty()) {
      Frame& frame = frames_.back();
      if (frame.next == frame.size) {
        const Position end = frame.position;
        if (frame.array == nullptr) entries_.resize(frame.first);
        frames_.pop_back();
        if (!feed_container(EventKind::end, end)) return false;
        continue;
      }
      const std::size_t index = frame.next++;
      if (frame.array != nullptr) {
        if (!enter((*frame.array)[index])) return false;
        continue;
      }
      const auto [key, node] = entries_[frame.first + index];
      Event event;
      event.position = position_of(key->source());
      event.scalar.kind = ScalarKind::string;
      event.scalar.text = key->str();
      if (!reader_.feed(event) || !enter(*node)) return false;
    }
    return true;
  }

 private:
  using Entry = std::pair<const toml::key*, const toml::node*>;

  struct Frame {
    Position position;
    const toml::array* array;  // else a table, whose entries start at `first`
    std::size_t first;
    std::size_t size;
    std::size_t next;
  };

  bool feed_container(EventKind kind, Position at) {
    Event event;
    event.kind = kind;
    event.position = at;
    return reader_.feed(event);
  }

  bool enter(const toml::node& node) {
    const Position at = position_of(node.source());
    const toml::table* table = node.as_table();
    const toml::array* array = table == nullptr ? node.as_array() : nullptr;
    if (table == nullptr && array == nullptr) return reader_.feed(scalar_event(node, at));
    const EventKind start = table != nullptr ? EventKind::map_start : EventKind::seq_start;
    if (reader_.ignores_next_value()) return feed_container(start, at) && feed_container(EventKind::end, at);
    if (array != nullptr) {
      frames_.push_back(Frame{at, array, 0, array->size(), 0});
      return feed_container(start, at);
    }
    const std::size_t first = entries_.size();
    for (const auto& [key, value] : *table) entries_.emplace_back(&key, &value);
    // By place in the text, then in the table's own order (by key), as a stable sort would leave
    // them, without the buffer a stable sort takes for each table.
    std::sort(entries_.begin() + static_cast<std::ptrdiff_t>(first), entries_.end(), [](const Entry& a, const Entry& b) {
      const auto& x = a.first->source().begin;
      const auto& y = b.first->source().begin;
      if (x.line != y.line) return x.line < y.line;
      if (x.column != y.column) return x.column < y.column;
      return a.first->str() < b.first->str();
    });
    frames_.push_back(Frame{at, nullptr, first, entries_.size() - first, 0});
    return feed_container(start, at);
  }

  Event scalar_event(const toml::node& node, Position at) {
    Event event;
    event.position = at;
    Scalar& scalar = event.scalar;
    if (const auto* text = node.as_string()) {
      scalar.kind = ScalarKind::string;
      scalar.text = text->get();
    } else if (const auto* integer = node.as_integer()) {
      const std::int64_t value = integer->get();
      scalar.kind = ScalarKind::integer;
      scalar.negative = value < 0;
      // Two's complement: the magnitude of INT64_MIN fits in 64 unsigned bits.
      scalar.magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    } else if (const auto* floating = node.as_floating_point()) {
      scalar.kind = ScalarKind::floating;
      scalar.floating = floating->get();
    } else if (const auto* boolean = node.as_boolean()) {
      scalar.kind = ScalarKind::boolean;
      scalar.boolean = boolean->get();
    } else {
      if (const auto* date = node.as_date()) {
        description_ = described("date", date->get());
      } else if (const auto* time = node.as_time()) {
        description_ = described("time", time->get());
      } else if (const auto* date_time = node.as_date_time()) {
        description_ = described("datetime", date_time->get());
      }
      scalar.kind = ScalarKind::other;
      scalar.text = description_;
    }
    return event;
  }

  FieldReader& reader_;
  std::vector<Frame> frames_;
  std::vector<Entry> entries_;
  std::string description_;  // the text of the last date or time value
};

}  // namespace

std::string toml_report(std::string_view text, Position at, std::string_view message) {
  const std::string line_number = std::to_string(at.line);
  const std::string gutter(line_number.size(), ' ');
  std::string report = "TOML parse error at line " + line_number + ", column " + std::to_string(at.column) + "\n";
  report += gutter + " |\n";
  report += line_number + " | ";
  report += line_at(text, at.line);
  report += "\n" + gutter + " | " + std::string(at.column > 0 ? at.column - 1 : 0, ' ') + "^\n";
  report += message;
  report += "\n";
  return report;
}

std::optional<std::string> read_toml(std::string_view text, FieldReader& reader) {
  // The library refuses arrays and inline tables nested deeper than its limit, but recurses
  // with the number of parts of a dotted key; those are held to the same limit beforehand.
  if (const auto dot = find_overlong_dotted_key(text, TOML_MAX_NESTED_VALUES)) {
    return toml_report(text, *dot, "recursion limit exceeded");
  }
  toml::table root;
  try {
    root = toml::parse(text);
  } catch (const toml::parse_error& error) {  // the library's way to report malformed text
    const bool too_deep = error.description().find("nested value depth") != std::string_view::npos;
    return toml_report(text, position_of(error.source()), too_deep ? "recursion limit exceeded" : error.description());
  }
  TreeWalker walker(reader);
  if (!walker.walk(root)) return toml_report(text, reader.error().subject, reader.error().message);
  return std::nullopt;
}

}  // namespace corvane::serial
