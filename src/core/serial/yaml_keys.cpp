/*
 * Finds repeated mapping keys by reducing each key, scalar or collection, to a text that is equal
 * exactly for equal values, then inserting it into the set of its mapping. levels_ follows the
 * open collections and whether each mapping awaits a key or a value. While a collection key is
 * open, its events build key_parts_ instead, and each inner part is folded into its parent at its
 * end. Every event must reach repeated_by in document order.
 */
#include "core/serial/yaml_keys.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

namespace corvane::serial {
namespace {

// `tag` then `text`, built by appending (GCC 12 misreports "literal" + string at -O3).
std::string tagged(std::string_view tag, std::string_view text) {
  std::string out;
  out.reserve(tag.size() + text.size());
  out += tag;
  out += text;
  return out;
}

// A text that equals another exactly when the two scalars are equal YAML values.
std::string comparable_scalar(const Scalar& scalar) {
  switch (scalar.kind) {
    case ScalarKind::null:
      return "~";
    case ScalarKind::boolean:
      return scalar.boolean ? "b1" : "b0";
    case ScalarKind::integer:
      // Beyond 64 bits only the spelling is known; equal spellings are still caught.
      if (!scalar.magnitude) return tagged("I", scalar.text);
      // The sign is dropped for zero, so -0 and 0 both give i+0, while -5 gives i-5.
      return tagged(scalar.negative && *scalar.magnitude != 0 ? "i-" : "i+", std::to_string(*scalar.magnitude));
    case ScalarKind::floating: {
      if (std::isnan(scalar.floating)) return "fnan";
      char buffer[40];
      // to_chars writes the shortest text that reads back to the same double, so 1.0 and 1.00 both
      // give f1.
      const auto written = std::to_chars(buffer, buffer + sizeof buffer, scalar.floating);
      return tagged("f", std::string_view(buffer, static_cast<std::size_t>(written.ptr - buffer)));
    }
    case ScalarKind::string:
      return tagged("s", scalar.text);
    case ScalarKind::other:
      break;
  }
  return tagged("o", scalar.text);
}

// Each item with its length in front, so that no two lists of items read the same.
void append_item(std::string& out, const std::string& item) {
  // For example "ab" becomes 2:ab, so the items a and b (1:a1:b) never read like the single item
  // ab.
  out += std::to_string(item.size());
  out += ':';
  out += item;
}

std::string comparable_collection(bool mapping, std::vector<std::string> items) {
  std::string out = mapping ? "{" : "[";
  if (!mapping) {
    for (const std::string& item : items) append_item(out, item);
  } else {
    // Entries in any order are the same mapping.
    std::vector<std::string> entries;
    entries.reserve(items.size() / 2);
    for (std::size_t i = 0; i + 1 < items.size(); i += 2) {
      std::string entry;
      append_item(entry, items[i]);
      append_item(entry, items[i + 1]);
      entries.push_back(std::move(entry));
    }
    // Sorted entries make {a: 1, b: 2} and {b: 2, a: 1} give the same text.
    std::sort(entries.begin(), entries.end());
    for (const std::string& entry : entries) append_item(out, entry);
  }
  out += mapping ? "}" : "]";
  return out;
}

}  // namespace

bool DuplicateKeys::KeySet::insert(std::string key) {
  if (hashed_) return hashed_->insert(std::move(key)).second;
  if (std::find(listed_.begin(), listed_.end(), key) != listed_.end()) return false;
  listed_.push_back(std::move(key));
  // Small sets are searched linearly; once listed_at_most is exceeded, the keys move into a hash
  // set for good.
  if (listed_.size() > listed_at_most) {
    hashed_ = std::make_unique<std::unordered_set<std::string>>(std::make_move_iterator(listed_.begin()),
                                                                std::make_move_iterator(listed_.end()));
    listed_.clear();
  }
  return true;
}

void DuplicateKeys::node_ended() noexcept {
  // Within a mapping, each finished node switches between key and value.
  if (!levels_.empty() && levels_.back().mapping) levels_.back().expecting_key = !levels_.back().expecting_key;
}

std::optional<Position> DuplicateKeys::key_ended(std::string key, Position start) {
  // Only called when the innermost level is a mapping awaiting a key.
  const bool repeated = !levels_.back().keys.insert(std::move(key));
  node_ended();
  if (repeated) return start;
  return std::nullopt;
}

std::optional<Position> DuplicateKeys::repeated_by(const Event& event) {
  if (!key_parts_.empty()) {
    switch (event.kind) {
      case EventKind::map_start:
      case EventKind::seq_start:
        key_parts_.push_back({event.kind == EventKind::map_start, {}});
        return std::nullopt;
      case EventKind::scalar:
        key_parts_.back().items.push_back(comparable_scalar(event.scalar));
        return std::nullopt;
      case EventKind::end:
        break;
    }
    // An end closes the innermost key part; its text becomes an item of the enclosing part, or,
    // for the outermost part, the key checked at the place where it started.
    KeyPart part = std::move(key_parts_.back());
    key_parts_.pop_back();
    std::string text = comparable_collection(part.mapping, std::move(part.items));
    if (key_parts_.empty()) return key_ended(std::move(text), key_start_);
    key_parts_.back().items.push_back(std::move(text));
    return std::nullopt;
  }

  const bool at_key = !levels_.empty() && levels_.back().mapping && levels_.back().expecting_key;
  switch (event.kind) {
    case EventKind::map_start:
    case EventKind::seq_start:
      if (at_key) {
        key_parts_.push_back({event.kind == EventKind::map_start, {}});
        key_start_ = event.position;
      } else {
        levels_.push_back({event.kind == EventKind::map_start, true, {}});
      }
      return std::nullopt;
    case EventKind::scalar:
      if (at_key) return key_ended(comparable_scalar(event.scalar), event.position);
      node_ended();
      return std::nullopt;
    case EventKind::end:
      // The ended collection then counts as one finished node of its parent.
      if (!levels_.empty()) levels_.pop_back();
      node_ended();
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace corvane::serial
