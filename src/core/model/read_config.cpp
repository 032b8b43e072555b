#include "core/model/read_config.hpp"

#include <utility>

#include "core/model/from_parsed.hpp"
#include "core/parse/config.hpp"

namespace corvane::model {

namespace {

class ConvertingSink final : public parse::StanzaSink {
 public:
  explicit ConvertingSink(LTM& ltm) noexcept : ltm_(ltm) {}
  void partition(parse::ParsedPartition&& stanza) override { ltm_.partitions.push_back(from_parsed(stanza)); }
  void virtual_server(parse::ParsedVirtual&& stanza) override {
    ltm_.virtual_servers.push_back(from_parsed(stanza));
  }
  void pool(parse::ParsedPool&& stanza) override { ltm_.pools.push_back(from_parsed(stanza)); }
  void snat_pool(parse::ParsedSnatPool&& stanza) override { ltm_.snat_pools.push_back(from_parsed(stanza)); }

 private:
  LTM& ltm_;
};

}  // namespace

parse::ParseResult<LTM> read_config(std::string_view text) {
  LTM ltm;
  ConvertingSink sink(ltm);
  auto outcome = parse::parse_config(text, sink);
  if (!outcome.ok()) return outcome.failure();
  return {outcome.rest(), std::move(ltm)};
}

}  // namespace corvane::model
