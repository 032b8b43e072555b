// Lines ended by "\r\n" read like lines ended by "\n": parse_config finds the same records, every
// field of them equal, when every line feed of a text gets a carriage return in front of it.
#include <string>

#include "checks.hpp"
#include "core/parse/config.hpp"
#include "records_json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvane;
  const std::string_view text = fuzz::as_text(data, size);
  std::string crlf;
  for (const char c : text) {
    if (c == '\n') crlf.push_back('\r');
    crlf.push_back(c);
  }
  const auto plain = parse::parse_config(text);
  const auto windows = parse::parse_config(crlf);
  fuzz::require(plain.ok() && windows.ok() && fuzz::records_json(plain.value()) == fuzz::records_json(windows.value()));
  return 0;
}
