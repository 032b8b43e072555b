#pragma once
// A whole configuration text: the four stanza kinds kept, everything else skipped.
#include <string_view>
#include <vector>

#include "core/parse/outcome.hpp"
#include "core/parse/partition.hpp"
#include "core/parse/pool.hpp"
#include "core/parse/snatpool.hpp"
#include "core/parse/virtual.hpp"

namespace corvane::parse {

struct ParsedConfig {
  std::vector<ParsedPartition> partitions;  // in input order, then "Common" if none has that name
  std::vector<ParsedVirtual> virtual_servers;
  std::vector<ParsedPool> pools;
  std::vector<ParsedSnatPool> snat_pools;
};

// Never fails for any text. The rest is what the item repetition left: empty, or a SNAT pool
// stanza cut off at the end, or a trailing beginning of its keyword.
ParseResult<ParsedConfig> parse_config(std::string_view text);

}  // namespace corvane::parse
