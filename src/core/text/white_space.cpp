#include "core/text/white_space.hpp"

#include "core/text/utf8.hpp"

namespace corvane::text {

namespace {

// Length of the White_Space character that ends at `end` (exclusive), or 0. White_Space
// characters are 1 to 3 bytes long in UTF-8.
std::size_t white_space_ending_at(std::string_view text, std::size_t end) noexcept {
  for (std::size_t length = 1; length <= 3 && length <= end; ++length) {
    const std::size_t start = end - length;
    const auto byte = static_cast<unsigned char>(text[start]);
    if ((byte & 0xC0) == 0x80) continue;  // continuation byte: look further back
    const Decoded decoded = decode_at(text, start);
    return decoded.length == length && is_white_space(decoded.code_point) ? length : 0;
  }
  return 0;
}

}  // namespace

std::string_view trim(std::string_view text) noexcept {
  // Most texts begin and end with a plain ASCII byte: nothing to remove.
  if (!text.empty() && is_ascii_non_white(text.front()) && is_ascii_non_white(text.back())) return text;
  std::size_t begin = 0;
  while (begin < text.size()) {
    const Decoded decoded = decode_at(text, begin);
    if (!is_white_space(decoded.code_point)) break;
    begin += decoded.length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    const std::size_t length = white_space_ending_at(text, end);
    if (length == 0) break;
    end -= length;
  }
  return text.substr(begin, end - begin);
}

}  // namespace corvane::text
