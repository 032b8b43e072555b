// parse_pool on any text, and the path accessors on every name it finds.
#include "checks.hpp"
#include "core/parse/pool.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvane;
  const std::string_view text = fuzz::as_text(data, size);
  const auto result = parse::parse_pool(text);
  // Passing MayNeedMore::no requires that a pool stanza never reports needing more input; only the
  // snatpool target allows that outcome.
  fuzz::check_outcome(result, text, fuzz::MayNeedMore::no);
  if (!result) return 0;
  const auto& pool = result.value();
  fuzz::require(fuzz::inside(pool.name_component(), text));
  (void)pool.partition_or("Common");
  for (const auto& member : pool.members) {
    // Each member's identity splits into a name and a port, and both must be views into the input
    // rather than copies.
    const auto identity = member.identity();
    fuzz::require(fuzz::inside(identity.name, text) && fuzz::inside(identity.port, text));
  }
  return 0;
}
