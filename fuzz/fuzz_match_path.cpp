// ASCII paths are read by hand and everything else by the regex engine: on any bytes, the
// answer of match_path is the engine's, group for group.
#include "checks.hpp"
#include "core/path/path_pattern.hpp"

namespace {

bool same_group(std::optional<std::string_view> a, std::optional<std::string_view> b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || (a->data() == b->data() && a->size() == b->size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvane;
  const std::string_view text = fuzz::as_text(data, size);
  const auto answer = path::match_path(text);
  const auto engine = path::match_path_with_engine(text);
  fuzz::require(answer.has_value() == engine.has_value());
  if (!answer) return 0;
  fuzz::require(same_group(answer->partition, engine->partition) && same_group(answer->name, engine->name) &&
                same_group(answer->rd, engine->rd) && same_group(answer->port, engine->port) &&
                same_group(answer->svc, engine->svc));
  return 0;
}
