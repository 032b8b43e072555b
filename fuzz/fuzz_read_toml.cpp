// The TOML reader on any text, into the configuration and every record type; what it accepts
// must write and read back unchanged in every format.
#include "reader_checks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  corvane::fuzz::read_into_every_record<corvane::fuzz::FromToml>(corvane::fuzz::as_text(data, size));
  return 0;
}
