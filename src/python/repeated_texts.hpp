#pragma once
// One str object for each short text that repeats within one conversion to Python values.
// Configurations repeat a few short words thousands of times ("enabled", "up", "tcp",
// "255.255.255.255"); making each once spares an allocation, a decode and a free per repeat.
// A str is immutable, so sharing one between several places of a result shows only to `is`.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "python/error.hpp"
#include "python/python.hpp"

namespace corvane::python {

class RepeatedTexts {
 public:
  RepeatedTexts() = default;
  RepeatedTexts(const RepeatedTexts&) = delete;
  RepeatedTexts& operator=(const RepeatedTexts&) = delete;
  ~RepeatedTexts();

  // A new reference to a str holding `text`: the one made earlier for the same short text while
  // it is still remembered, else a new one.
  Result<Ref> text(std::string_view text);

 private:
  // Longer texts are mostly names and descriptions, which seldom repeat.
  static constexpr std::size_t max_length = 16;
  // Direct-mapped: a text that does not repeat only replaces one slot.
  static constexpr std::size_t slot_count = 1024;
  // The slots are made only once this many texts have been made without them, so that the
  // conversion of a small record does not pay for clearing and releasing them.
  static constexpr std::size_t texts_before_slots = 256;

  // A short text's bytes, zero after its end: two words hash and compare it.
  struct Words {
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    friend bool operator==(const Words&, const Words&) = default;
  };
  struct Slot {
    PyObject* made = nullptr;  // strong reference, or none
    std::uint8_t length = 0;
    Words words;
  };
  std::size_t made_without_slots_ = 0;
  std::unique_ptr<std::array<Slot, slot_count>> slots_;
};

}  // namespace corvane::python
