// parse_partition on any text; an unconvertible route domain is an ordinary parse failure.
#include "checks.hpp"
#include "core/parse/partition.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvane;
  const std::string_view text = fuzz::as_text(data, size);
  const auto result = parse::parse_partition(text);
  fuzz::check_outcome(result, text, fuzz::MayNeedMore::no);
  if (result) fuzz::require(fuzz::inside(result.value().name, text) && fuzz::inside(result.value().description, text));
  return 0;
}
