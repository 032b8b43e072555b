#include "core/path/service_names.hpp"

#include <array>
#include <bit>
#include <cstddef>
#include <iterator>

namespace corvane::path {

namespace {

struct ServiceRow {
  std::string_view name;
  std::uint16_t port;
};

// data/service-names.tsv, one {"name", port} row per line, in ascending port order.
constexpr ServiceRow rows[] = {
#include "service_names.inc"
};
constexpr std::size_t row_count = std::size(rows);

// An open-addressing hash map built by the compiler: each slot holds a row index + 1, or 0 when
// empty. At least twice as many slots as rows keeps probe runs short and leaves empty slots, so
// every probe ends.
constexpr std::size_t slot_count = std::bit_ceil(2 * row_count);
constexpr std::size_t slot_mask = slot_count - 1;
static_assert(row_count < 65535, "a slot holds a row index + 1 in 16 bits");

using Slots = std::array<std::uint16_t, slot_count>;

// FNV-1a: cheap, and spreads these short ASCII names well enough for linear probing.
constexpr std::uint32_t hash_name(std::string_view name) noexcept {
  std::uint32_t hash = 2166136261u;
  for (const char c : name) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return hash;
}

constexpr Slots build_slots() {
  Slots slots{};
  for (std::size_t row = 0; row < row_count; ++row) {
    std::size_t slot = hash_name(rows[row].name) & slot_mask;
    while (slots[slot] != 0 && rows[slots[slot] - 1].name != rows[row].name) {
      slot = (slot + 1) & slot_mask;
    }
    // A name inserted again would take the later row's port (the generator refuses repeats).
    slots[slot] = static_cast<std::uint16_t>(row + 1);
  }
  return slots;
}

constexpr Slots slots = build_slots();

}  // namespace

std::uint16_t service_port(std::string_view name) noexcept {
  for (std::size_t slot = hash_name(name) & slot_mask;; slot = (slot + 1) & slot_mask) {
    const std::uint16_t entry = slots[slot];
    if (entry == 0) return unknown_service_port;
    if (rows[entry - 1].name == name) return rows[entry - 1].port;
  }
}

}  // namespace corvane::path
