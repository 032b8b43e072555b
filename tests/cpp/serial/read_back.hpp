#pragma once
// Reading a writer's output back with a real reader of its format, into one small tree that
// can be compared with the tree the write walk describes.
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/serial/write_walk.hpp"

namespace corvane::serial::testing {

struct Node {
  enum class Kind { map, list, text, number, flag, null };
  Kind kind = Kind::null;
  std::string scalar;  // the text, the number's decimal digits, or "true"/"false"
  std::vector<std::pair<std::string, Node>> members;
  std::vector<Node> items;

  friend bool operator==(const Node&, const Node&) = default;
};

void PrintTo(const Node& node, std::ostream* out);

// The outcome of a read: `error` is empty when `node` holds the document.
struct ReadBack {
  Node node;
  std::string error;
};

ReadBack read_json(std::string_view text);                      // RapidJSON's DOM
enum class YamlRules { v1_1, v1_2 };
ReadBack read_yaml(std::string_view text, YamlRules rules);     // libfyaml's document API
ReadBack read_toml(std::string_view text);                      // toml++

// The same tree with every mapping's members sorted by key (TOML tables keep no order).
Node sorted_by_key(Node node);

// Builds the tree of the write walk's events: what every reader should find.
class TreeEmitter {
 public:
  void begin_record() { open(Node::Kind::map); }
  void end_record() { stack_.pop_back(); }
  void key(std::string_view name) { key_ = name; }
  void begin_list(std::size_t) { open(Node::Kind::list); }
  void end_list() { stack_.pop_back(); }
  void text(std::string_view value) { add(Node{Node::Kind::text, std::string(value), {}, {}}); }
  void integer(std::uint16_t value) { add(Node{Node::Kind::number, std::to_string(value), {}, {}}); }
  void flag(bool value) { add(Node{Node::Kind::flag, value ? "true" : "false", {}, {}}); }
  void null() { add(Node{}); }

  Node root;

 private:
  Node& add(Node node) {
    if (stack_.empty()) {
      root = std::move(node);
      return root;
    }
    Node& parent = *stack_.back();
    if (parent.kind == Node::Kind::map) {
      parent.members.emplace_back(key_, std::move(node));
      return parent.members.back().second;
    }
    parent.items.push_back(std::move(node));
    return parent.items.back();
  }
  void open(Node::Kind kind) {
    Node node;
    node.kind = kind;
    stack_.push_back(&add(std::move(node)));
  }

  std::vector<Node*> stack_;
  std::string key_;
};

template <SchemaRecord Record>
Node expected_tree(const Record& record) {
  TreeEmitter emitter;
  emit_record(emitter, record);
  return std::move(emitter.root);
}

}  // namespace corvane::serial::testing
