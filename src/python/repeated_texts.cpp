#include "python/repeated_texts.hpp"

#include <cstring>

#include "python/conversion.hpp"

namespace corvane::python {

namespace {

// FNV-1a: the texts are at most sixteen bytes, so a byte loop is short.
std::size_t slot_of(std::string_view text, std::size_t slot_count) noexcept {
  std::uint32_t hash = 2166136261u;
  for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  return hash & (slot_count - 1);
}

}  // namespace

RepeatedTexts::~RepeatedTexts() {
  if (!slots_) return;
  for (Slot& slot : *slots_) Py_XDECREF(slot.made);
}

Result<Ref> RepeatedTexts::text(std::string_view text) {
  static_assert((slot_count & (slot_count - 1)) == 0, "the slot index is taken with a mask");
  if (text.size() > max_length) return Convert<std::string_view>::to_python(text);
  if (!slots_) {
    if (made_without_slots_++ < texts_before_slots) return Convert<std::string_view>::to_python(text);
    slots_ = std::make_unique<std::array<Slot, slot_count>>();
  }
  Slot& slot = (*slots_)[slot_of(text, slot_count)];
  if (slot.made != nullptr && slot.length == text.size() && std::memcmp(slot.bytes, text.data(), text.size()) == 0) {
    return Ref::borrow(slot.made);
  }
  auto made = Convert<std::string_view>::to_python(text);
  if (!made.ok()) return made;
  Py_XDECREF(slot.made);
  slot.made = Ref::borrow(made.value().get()).release();
  slot.length = static_cast<std::uint8_t>(text.size());
  std::memcpy(slot.bytes, text.data(), text.size());
  return made;
}

}  // namespace corvane::python
