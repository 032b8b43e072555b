// parse_snatpool on any text: the one stanza that may report Incomplete.
#include "checks.hpp"
#include "core/parse/snatpool.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvane;
  const std::string_view text = fuzz::as_text(data, size);
  const auto result = parse::parse_snatpool(text);
  fuzz::check_outcome(result, text, fuzz::MayNeedMore::yes);
  if (!result) return 0;
  for (const auto member : result.value().members) fuzz::require(fuzz::inside(member, text));
  (void)result.value().partition_or(std::nullopt);
  return 0;
}
