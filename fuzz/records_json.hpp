#pragma once
// Every field of every record a configuration parse kept, as one comparable text: the owned
// records written as JSON, so that each field takes part without being listed here.
#include <string>

#include "core/model/from_parsed.hpp"
#include "core/model/records.hpp"
#include "core/parse/config.hpp"
#include "core/serial/json_writer.hpp"

namespace corvane::fuzz {

inline std::string records_json(const parse::ParsedConfig& parsed) {
  model::LTM ltm;
  for (const auto& p : parsed.partitions) ltm.partitions.push_back(model::from_parsed(p));
  for (const auto& v : parsed.virtual_servers) ltm.virtual_servers.push_back(model::from_parsed(v));
  for (const auto& p : parsed.pools) ltm.pools.push_back(model::from_parsed(p));
  for (const auto& s : parsed.snat_pools) ltm.snat_pools.push_back(model::from_parsed(s));
  return serial::to_json(ltm);
}

}  // namespace corvane::fuzz
