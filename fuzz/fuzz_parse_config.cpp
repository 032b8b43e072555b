// parse_config succeeds on every text and keeps every record text inside it.
#include "checks.hpp"
#include "core/parse/config.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvane;
  const std::string_view text = fuzz::as_text(data, size);
  const auto result = parse::parse_config(text);
  fuzz::require(result.ok());
  fuzz::check_outcome(result, text, fuzz::MayNeedMore::no);
  for (const auto& pool : result.value().pools) fuzz::require(fuzz::inside(pool.name, text));
  return 0;
}
