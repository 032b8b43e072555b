// parse_virtual on any text.
#include "checks.hpp"
#include "core/parse/virtual.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvane;
  const std::string_view text = fuzz::as_text(data, size);
  const auto result = parse::parse_virtual(text);
  fuzz::check_outcome(result, text, fuzz::MayNeedMore::no);
  // On success the name and destination must both point into the input text, so a copied or
  // out-of-range view fails here.
  if (result) fuzz::require(fuzz::inside(result.value().name, text) && fuzz::inside(result.value().destination, text));
  return 0;
}
