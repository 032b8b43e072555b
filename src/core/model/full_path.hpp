#pragma once
// The full path of a record kept in a partition (a virtual server, pool or SNAT pool): its name in
// its own partition when the name has one, else in its stored partition when that is not blank,
// else in Common. Tables and comparisons name records by it.
#include <string_view>

#include "core/model/records.hpp"
#include "core/path/ltm_path.hpp"

namespace corvane::model {

// Views into `name` and `partition` (or a static "Common").
path::FullPathParts full_path(std::string_view name, const Text& partition);

}  // namespace corvane::model
