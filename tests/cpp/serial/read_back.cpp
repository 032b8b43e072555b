/*
 * Reads the writers' output back with each format's own parser (RapidJSON, libfyaml, toml++) into
 * the shared Node tree, so tests can compare what a real reader sees with the tree the write walk
 * describes. Each read_* returns either a tree with an empty error or an empty Node with a
 * message. Scalars keep a kind: YAML plain scalars are resolved by core-schema expressions through
 * PCRE2, and any number that is not an unsigned integer becomes marker text that no expected tree
 * holds. sorted_by_key puts maps in key order for TOML, and PrintTo lets googletest print trees in
 * failures.
 */
#include "read_back.hpp"

#include <libfyaml.h>
#include <pcre2.h>
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <algorithm>
#include <toml++/toml.h>

namespace corvane::serial::testing {
namespace {

// A leaf with no members or items, so the defaulted == compares only kind and text.
Node scalar(Node::Kind kind, std::string text) { return Node{kind, std::move(text), {}, {}}; }

// Mirrors RapidJSON's types recursively; object members stay in document order, and duplicate keys
// are kept rather than merged.
Node from_json_value(const rapidjson::Value& value) {
  switch (value.GetType()) {
    case rapidjson::kNullType:
      return Node{};
    case rapidjson::kFalseType:
      return scalar(Node::Kind::flag, "false");
    case rapidjson::kTrueType:
      return scalar(Node::Kind::flag, "true");
    case rapidjson::kStringType:
      return scalar(Node::Kind::text, std::string(value.GetString(), value.GetStringLength()));
    case rapidjson::kNumberType:
      // Only values RapidJSON can hold as uint64 keep their digits, e.g. 65535 gives "65535"; -1
      // or 1.5 become fixed text that never equals a writer's integer node.
      return scalar(Node::Kind::number, value.IsUint64() ? std::to_string(value.GetUint64()) : "not an unsigned integer");
    case rapidjson::kArrayType: {
      Node node;
      node.kind = Node::Kind::list;
      for (const auto& item : value.GetArray()) node.items.push_back(from_json_value(item));
      return node;
    }
    case rapidjson::kObjectType: {
      Node node;
      node.kind = Node::Kind::map;
      for (const auto& member : value.GetObject()) {
        node.members.emplace_back(std::string(member.name.GetString(), member.name.GetStringLength()),
                                  from_json_value(member.value));
      }
      return node;
    }
  }
  // Reached only if GetType returns a value outside the cases above.
  return Node{};
}

// With both anchors set, the pattern must cover the whole text, so "1.5x" matches no number
// expression; the pattern is compiled on each call and freed before returning.
bool matches_whole(std::string_view pattern, std::string_view text) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                   PCRE2_ANCHORED | PCRE2_ENDANCHORED, &error, &offset, nullptr);
  pcre2_match_data* match = pcre2_match_data_create_from_pattern(code, nullptr);
  const bool matched =
      pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, match, nullptr) >= 0;
  pcre2_match_data_free(match);
  pcre2_code_free(code);
  return matched;
}

// A plain scalar as a YAML 1.2 core-schema reader resolves it (the schema's own expressions).
Node resolve_plain(std::string text) {
  // The trailing empty alternative makes an empty plain scalar null.
  if (matches_whole("~|null|Null|NULL|", text)) return Node{};
  if (matches_whole("true|True|TRUE", text)) return scalar(Node::Kind::flag, "true");
  if (matches_whole("false|False|FALSE", text)) return scalar(Node::Kind::flag, "false");
  // Integers keep their text as written, so "0x1F" stays "0x1F" and differs from the writer's
  // decimal digits.
  if (matches_whole("[-+]?[0-9]+|0o[0-7]+|0x[0-9a-fA-F]+", text)) return scalar(Node::Kind::number, std::move(text));
  if (matches_whole(R"([-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?|[-+]?\.(inf|Inf|INF)|\.(nan|NaN|NAN))",
                    text)) {
    // The prefix keeps floats apart from integers: "1.5" becomes "float 1.5", which no expected
    // node holds.
    return scalar(Node::Kind::number, "float " + text);
  }
  return scalar(Node::Kind::text, std::move(text));
}

// Only plain scalars go through resolution; quoted and block scalars always stay text, and mapping
// keys are taken as raw scalar text without resolution.
Node from_yaml_node(fy_node* node) {
  switch (fy_node_get_type(node)) {
    case FYNT_SCALAR: {
      std::size_t size = 0;
      const char* data = fy_node_get_scalar(node, &size);
      std::string text(data, size);
      if (fy_node_get_style(node) == FYNS_PLAIN) return resolve_plain(std::move(text));
      return scalar(Node::Kind::text, std::move(text));
    }
    case FYNT_SEQUENCE: {
      Node list;
      list.kind = Node::Kind::list;
      void* iterator = nullptr;
      while (fy_node* item = fy_node_sequence_iterate(node, &iterator)) list.items.push_back(from_yaml_node(item));
      return list;
    }
    case FYNT_MAPPING: {
      Node map;
      map.kind = Node::Kind::map;
      void* iterator = nullptr;
      while (fy_node_pair* pair = fy_node_mapping_iterate(node, &iterator)) {
        std::size_t size = 0;
        const char* key = fy_node_get_scalar(fy_node_pair_key(pair), &size);
        map.members.emplace_back(std::string(key, size), from_yaml_node(fy_node_pair_value(pair)));
      }
      return map;
    }
  }
  // Any other node type becomes a null node.
  return Node{};
}

// Tables become maps in toml++'s iteration order, integers become decimal text, and floats, dates
// and other kinds become one marker text.
Node from_toml_node(const toml::node& node) {
  if (const auto* table = node.as_table()) {
    Node map;
    map.kind = Node::Kind::map;
    for (const auto& [key, value] : *table) map.members.emplace_back(std::string(key.str()), from_toml_node(value));
    return map;
  }
  if (const auto* array = node.as_array()) {
    Node list;
    list.kind = Node::Kind::list;
    for (const auto& item : *array) list.items.push_back(from_toml_node(item));
    return list;
  }
  if (const auto* text = node.as_string()) return scalar(Node::Kind::text, text->get());
  if (const auto* number = node.as_integer()) return scalar(Node::Kind::number, std::to_string(number->get()));
  if (const auto* flag = node.as_boolean()) return scalar(Node::Kind::flag, flag->get() ? "true" : "false");
  return scalar(Node::Kind::text, "a TOML value of another kind");
}

// Texts are quoted so that an empty text prints as '' and differs from null; each item is followed
// by a space, so a list of 1 and "a" prints as [1 'a' ].
void print(const Node& node, std::ostream& out) {
  switch (node.kind) {
    case Node::Kind::null:
      out << "null";
      return;
    case Node::Kind::text:
      out << '\'' << node.scalar << '\'';
      return;
    case Node::Kind::number:
    case Node::Kind::flag:
      out << node.scalar;
      return;
    case Node::Kind::list:
      out << '[';
      for (const auto& item : node.items) {
        print(item, out);
        out << ' ';
      }
      out << ']';
      return;
    case Node::Kind::map:
      out << '{';
      for (const auto& [key, value] : node.members) {
        out << key << ": ";
        print(value, out);
        out << ' ';
      }
      out << '}';
      return;
  }
}

}  // namespace

// googletest finds this through argument-dependent lookup when printing a Node in a failed
// assertion.
void PrintTo(const Node& node, std::ostream* out) { print(node, *out); }

// Parses with an explicit length so that text holding a NUL is read whole; a failure gives
// RapidJSON's English message and the byte offset.
ReadBack read_json(std::string_view text) {
  rapidjson::Document document;
  document.Parse(text.data(), text.size());
  if (document.HasParseError()) {
    return {{}, std::string(rapidjson::GetParseError_En(document.GetParseError())) + " at offset " +
                    std::to_string(document.GetErrorOffset())};
  }
  return {from_json_value(document), {}};
}

// The rules pick which YAML version libfyaml assumes for a document without a version directive,
// and QUIET keeps its diagnostics off the output. The tree copies every string out, so the
// document can be destroyed right after conversion.
ReadBack read_yaml(std::string_view text, YamlRules rules) {
  fy_parse_cfg config{};
  config.flags = static_cast<fy_parse_cfg_flags>(
      FYPCF_QUIET | (rules == YamlRules::v1_1 ? FYPCF_DEFAULT_VERSION_1_1 : FYPCF_DEFAULT_VERSION_1_2));
  fy_document* document = fy_document_build_from_string(&config, text.data(), text.size());
  if (document == nullptr) return {{}, "libfyaml refused the document"};
  ReadBack result{from_yaml_node(fy_document_root(document)), {}};
  fy_document_destroy(document);
  return result;
}

// toml::parse reports failure by throwing parse_error, which becomes the message with the start
// line and column.
ReadBack read_toml(std::string_view text) {
  try {
    const toml::table table = toml::parse(text);
    return {from_toml_node(table), {}};
  } catch (const toml::parse_error& error) {
    return {{}, std::string(error.description()) + " at line " + std::to_string(error.source().begin.line) +
                    " column " + std::to_string(error.source().begin.column)};
  }
}

// Children are sorted first, then the members of this node; the stable sort keeps duplicate keys
// in their original order, and lists keep their order.
Node sorted_by_key(Node node) {
  for (auto& item : node.items) item = sorted_by_key(std::move(item));
  for (auto& member : node.members) member.second = sorted_by_key(std::move(member.second));
  std::stable_sort(node.members.begin(), node.members.end(),
                   [](const auto& left, const auto& right) { return left.first < right.first; });
  return node;
}

}  // namespace corvane::serial::testing
