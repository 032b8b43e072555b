/*
 * Hands out str objects for short texts through a direct-mapped cache: text() packs a text of up
 * to sixteen bytes into two zero-padded words, hashes them to one slot, and returns that slot's
 * str on an exact match or makes a new one that replaces it. Slots are allocated lazily, and the
 * destructor drops each slot's reference.
 */
#include "python/repeated_texts.hpp"

#include <cstring>

#include "python/conversion.hpp"

namespace corvane::python {

namespace {

constexpr unsigned slot_bits = 10;

// Multiplicative hashing of the two words; the high bits of the product mix every byte.
std::size_t slot_of(std::uint64_t first, std::uint64_t second, std::size_t length) noexcept {
  const std::uint64_t mixed = (first * 0x9E3779B97F4A7C15u) ^ (second * 0xC2B2AE3D27D4EB4Fu) ^ length;
  return static_cast<std::size_t>((mixed * 0x9E3779B97F4A7C15u) >> (64 - slot_bits));
}

}  // namespace

RepeatedTexts::~RepeatedTexts() {
  if (!slots_) return;
  for (Slot& slot : *slots_) Py_XDECREF(slot.made);
}

Result<Ref> RepeatedTexts::text(std::string_view text) {
  static_assert(slot_count == std::size_t{1} << slot_bits, "the slot index is the hash's top bits");
  static_assert(max_length == sizeof(Words), "a remembered text fills at most both words");
  if (text.size() > max_length) return Convert<std::string_view>::to_python(text);
  if (!slots_) {
    // With texts_before_slots at 256, short texts 1 to 256 bypass the cache and the 257th
    // allocates it.
    if (made_without_slots_++ < texts_before_slots) return Convert<std::string_view>::to_python(text);
    slots_ = std::make_unique<std::array<Slot, slot_count>>();
  }
  Words words;  // zero past the text's end
  std::memcpy(&words, text.data(), text.size());
  Slot& slot = (*slots_)[slot_of(words.first, words.second, text.size())];
  if (slot.made != nullptr && slot.length == text.size() && slot.words == words) return Ref::borrow(slot.made);
  auto made = Convert<std::string_view>::to_python(text);
  if (!made.ok()) return made;
  // The old str is dropped only after the new one exists, so a failed conversion leaves the slot
  // as it was.
  Py_XDECREF(slot.made);
  slot.made = Ref::borrow(made.value().get()).release();
  slot.length = static_cast<std::uint8_t>(text.size());
  slot.words = words;
  return made;
}

}  // namespace corvane::python
