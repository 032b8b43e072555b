#include "core/model/read_config.hpp"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "core/model/from_parsed.hpp"
#include "core/parse/config.hpp"

namespace corvane::model {

namespace {

// The records' texts and inner lists go into the LTM's arena.
class ConvertingSink final : public parse::StanzaSink {
 public:
  explicit ConvertingSink(LTM& ltm) noexcept : ltm_(ltm), arena_(ltm.arena.get()) {}
  void partition(parse::ParsedPartition&& stanza) override {
    ltm_.partitions.push_back(from_parsed(stanza, arena_));
  }
  void virtual_server(parse::ParsedVirtual&& stanza) override {
    ltm_.virtual_servers.push_back(from_parsed(stanza, arena_));
  }
  void pool(parse::ParsedPool&& stanza) override { ltm_.pools.push_back(from_parsed(stanza, arena_)); }
  void snat_pool(parse::ParsedSnatPool&& stanza) override {
    ltm_.snat_pools.push_back(from_parsed(stanza, arena_));
  }

 private:
  LTM& ltm_;
  Allocator arena_;
};

// The arena's first block. The kept records take well under a quarter of the text; a block the
// records do not reach is never touched, so it costs address space rather than memory.
std::size_t first_block_size(std::string_view text) { return std::max<std::size_t>(4096, text.size() / 4); }

}  // namespace

parse::ParseResult<LTM> read_config(std::string_view text, parse::ReadReport* report) {
  LTM ltm(Arena(first_block_size(text)));
  ConvertingSink sink(ltm);
  auto outcome = parse::parse_config(text, sink, report);
  if (!outcome.ok()) return outcome.failure();
  return {outcome.rest(), std::move(ltm)};
}

}  // namespace corvane::model
