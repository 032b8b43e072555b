#pragma once
// YAML anchors and aliases. The events of every anchored node are kept (once, however many
// anchors enclose them) so that an alias can replay the node it names; an alias inside an
// anchored node is kept as a reference, not as its expansion.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/serial/read_event.hpp"

namespace corvane::serial {

// A node event as the YAML reader hands it on.
struct YamlNodeEvent {
  EventKind kind = EventKind::scalar;
  Position position;
  bool plain = false;     // scalar: plain and not tagged as a string, so resolved by the core schema
  std::string_view text;  // scalar: its value
};

class YamlAnchors {
 public:
  // Takes the document's next own event (not an alias); `anchor` is the anchor its node carries,
  // empty for none.
  void record(const YamlNodeEvent& event, std::string_view anchor);

  enum class Lookup : std::uint8_t { found, unknown, recursive };
  struct AliasTarget {
    Lookup lookup;
    std::size_t anchor;  // found: what replay takes
  };
  // Takes an alias in place of a node: the node it names, the latest earlier one with that anchor.
  // An alias inside the node it names would make the document infinite: it is `recursive`.
  AliasTarget alias(std::string_view name);

  // Calls `take(const YamlNodeEvent&)` for each event of the anchored node, aliases within it
  // replayed in turn, until `take` returns false. Returns whether every call returned true.
  template <class Take>
  bool replay(std::size_t anchor, Take take) const;

 private:
  struct Kept {
    EventKind kind;
    bool plain;
    bool is_alias;
    std::size_t target;  // alias: the anchor it names
    Position position;
    std::size_t text_begin;  // scalar: its value in text_
    std::size_t text_size;
  };
  struct Anchored {
    std::size_t begin;  // its events in kept_
    std::size_t end;
    bool complete;
  };
  struct Open {
    std::size_t anchor;
    std::size_t depth;  // the depth its node starts at
  };

  void keep(const Kept& event);
  // Completes the anchored nodes that the last event closed.
  void close_ended();

  std::vector<Kept> kept_;  // appended only while an anchored node is open
  std::string text_;
  std::vector<Anchored> anchors_;
  std::unordered_map<std::string, std::size_t> latest_;
  std::vector<Open> open_;
  std::size_t depth_ = 0;
};

template <class Take>
bool YamlAnchors::replay(std::size_t anchor, Take take) const {
  // An explicit stack: aliases may name nodes holding aliases, as deep as the document makes them.
  struct Range {
    std::size_t at;
    std::size_t end;
  };
  std::vector<Range> stack{{anchors_[anchor].begin, anchors_[anchor].end}};
  while (!stack.empty()) {
    Range& top = stack.back();
    if (top.at == top.end) {
      stack.pop_back();
      continue;
    }
    const Kept& event = kept_[top.at++];
    if (event.is_alias) {
      stack.push_back({anchors_[event.target].begin, anchors_[event.target].end});
      continue;
    }
    const YamlNodeEvent node{event.kind, event.position, event.plain,
                             std::string_view(text_).substr(event.text_begin, event.text_size)};
    if (!take(node)) return false;
  }
  return true;
}

}  // namespace corvane::serial
