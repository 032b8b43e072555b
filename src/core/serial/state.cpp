/*
 * StateReader takes a state apart from the front of rest_, checking the bytes left before taking
 * any. On failure it keeps a message and returns false, so from_state can chain its steps with ||.
 * Integers and the fingerprint are little-endian, and lengths and counts must be LEB128 in their
 * shortest form.
 */
#include "core/serial/state.hpp"

#include "core/text/utf8.hpp"

namespace corvane::serial::state_detail {

namespace {
constexpr std::string_view cut_short = "the state ends inside a value";
}  // namespace

bool StateReader::fail(std::string message) {
  error_ = std::move(message);
  return false;
}

bool StateReader::fingerprint(std::uint32_t expected) {
  std::uint32_t found = 0;
  if (rest_.size() >= 4) {
    // Reads byte 3 first and shifts left, so bytes 01 02 03 04 give 0x04030201.
    for (int i = 3; i >= 0; --i) found = (found << 8) | static_cast<unsigned char>(rest_[static_cast<std::size_t>(i)]);
  }
  if (rest_.size() < 4 || found != expected) return fail("the state was not written for this layout of the value");
  rest_.remove_prefix(4);
  return true;
}

bool StateReader::integer(std::uint16_t& out) {
  if (rest_.size() < 2) return fail(std::string(cut_short));
  // Bytes 0x34 0x12 give 0x1234.
  out = static_cast<std::uint16_t>(static_cast<unsigned char>(rest_[0]) | static_cast<unsigned char>(rest_[1]) << 8);
  rest_.remove_prefix(2);
  return true;
}

bool StateReader::flag(bool& out) {
  if (rest_.empty()) return fail(std::string(cut_short));
  const auto byte = static_cast<unsigned char>(rest_.front());
  if (byte > 1) return fail("the state holds " + std::to_string(byte) + " where 0 or 1 belongs");
  out = byte == 1;
  rest_.remove_prefix(1);
  return true;
}

// Unsigned LEB128, shortest form only: a last byte of 0 after others would be a second encoding.
bool StateReader::count(std::uint64_t& out) {
  out = 0;
  for (unsigned shift = 0; shift < 64; shift += 7) {
    if (rest_.empty()) return fail(std::string(cut_short));
    const auto byte = static_cast<unsigned char>(rest_.front());
    rest_.remove_prefix(1);
    const std::uint64_t bits = byte & 0x7Fu;
    // At shift 63 only one bit of 64 is left, so a larger group overflows; a tenth byte that still
    // continues also ends here.
    if (shift == 63 && bits > 1) break;  // past 64 bits
    out |= bits << shift;
    if ((byte & 0x80) == 0) {
      // A trailing zero group is refused: 0x80 0x00 would be a second way to write 0, whose only
      // form is 0x00.
      if (byte == 0 && shift > 0) return fail("the state holds a count in a longer form than its shortest");
      return true;
    }
  }
  return fail("the state holds a count past 64 bits");
}

bool StateReader::text(std::string_view& out) {
  std::uint64_t length = 0;
  if (!count(length)) return false;
  if (length > rest_.size()) return fail(std::string(cut_short));
  out = rest_.substr(0, static_cast<std::size_t>(length));
  if (!text::is_utf8(out)) return fail("the state holds a text that is not UTF-8");
  rest_.remove_prefix(out.size());
  return true;
}

bool StateReader::items(std::size_t& out, std::size_t least_item_size) {
  std::uint64_t count = 0;
  if (!this->count(count)) return false;
  // Dividing rather than multiplying cannot overflow: 10 bytes left with items of 2 bytes or more
  // allow at most 5.
  if (count > rest_.size() / least_item_size) return fail(std::string(cut_short));
  out = static_cast<std::size_t>(count);
  return true;
}

bool StateReader::end() {
  if (rest_.empty()) return true;
  return fail("the state has " + std::to_string(rest_.size()) + " bytes after its value");
}

}  // namespace corvane::serial::state_detail
