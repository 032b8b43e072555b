/*
 * Formats a stack local's address as "0x" plus lowercase hex; the buffer holds every uintptr_t
 * digit.
 */
#include "python/local_address.hpp"

#include <charconv>
#include <cstdint>

namespace corvane::python {

std::string local_address() {
  char local = 0;
  char digits[2 * sizeof(std::uintptr_t)];
  auto end = std::to_chars(digits, digits + sizeof digits, reinterpret_cast<std::uintptr_t>(&local), 16).ptr;
  return "0x" + std::string(digits, end);
}

}  // namespace corvane::python
