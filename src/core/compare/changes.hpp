#pragma once
// What differs between two configurations, object by object. Partitions are matched by name;
// virtual servers, pools and SNAT pools by their full paths (model/full_path.hpp). When a path
// occurs more than once on a side, its records are matched in order of appearance. Matched records
// are compared whole (every field, through their defaulted equality), so the unchanged majority of
// a large configuration costs a hash lookup and a comparison each, and nothing more.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/records.hpp"

namespace corvane::compare {

// A kind of record, by the place of its stanza's keyword in parse::kept_keywords, which names it.
enum class Kind : std::uint8_t { virtual_server = 0, pool = 1, snat_pool = 2, partition = 3 };
enum class Action : std::uint8_t { added, removed, changed };
// Each Action's name, by its value.
inline constexpr std::string_view action_names[] = {"added", "removed", "changed"};

struct Change {
  Kind kind;
  Action action;
  std::string path;                   // the name of a partition, the full path of the others
  std::optional<std::size_t> before;  // the record's place in its list, on each side that has it
  std::optional<std::size_t> after;

  friend bool operator==(const Change&, const Change&) = default;
};

// The changes from `before` to `after`: partitions, virtual servers, pools, SNAT pools, each kind's changes by path
// (then by place), unchanged records left out.
std::vector<Change> changes(const model::LTM& before, const model::LTM& after);

}  // namespace corvane::compare
