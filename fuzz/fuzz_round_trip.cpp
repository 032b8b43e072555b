// A configuration text read into records, then written in every format and read back: the same
// records each time.
#include "core/model/read_config.hpp"
#include "reader_checks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvane;
  const std::string_view text = fuzz::as_text(data, size);
  if (!fuzz::is_utf8(text)) return 0;
  const auto config = model::read_config(text);
  if (config) fuzz::require_round_trips(config.value());
  return 0;
}
