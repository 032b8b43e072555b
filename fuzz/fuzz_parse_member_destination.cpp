// parse_member_destination on any text: a success always holds four digit runs joined by dots.
#include <algorithm>

#include "checks.hpp"
#include "core/parse/member_destination.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvane;
  const std::string_view text = fuzz::as_text(data, size);
  const auto result = parse::parse_member_destination(text);
  fuzz::check_outcome(result, text, fuzz::MayNeedMore::no);
  if (!result) return 0;
  const std::string& address = result.value().address;
  fuzz::require(std::count(address.begin(), address.end(), '.') == 3 &&
                std::all_of(address.begin(), address.end(), [](char c) { return c == '.' || (c >= '0' && c <= '9'); }));
  return 0;
}
