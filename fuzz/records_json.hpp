#pragma once
// Every field of every record a configuration parse kept, as one comparable text: the owned
// records written as JSON, so that each field takes part without being listed here.
#include <string>

#include "core/model/from_parsed.hpp"
#include "core/parse/config.hpp"
#include "core/serial/json_writer.hpp"

namespace corvane::fuzz {

inline std::string records_json(const parse::ParsedConfig& parsed) {
  return serial::to_json(model::from_parsed(parsed));
}

}  // namespace corvane::fuzz
