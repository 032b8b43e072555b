#pragma once
// Repeated keys of YAML mappings. YAML requires the keys of a mapping to be unique, as values:
// resolved scalars compare by kind and value ("1" quoted is not 1 plain, 0x1 is 1), sequences
// item by item, mappings whatever the order of their entries. Every mapping of a document is
// checked, also those nothing is read from.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/serial/read_event.hpp"

namespace corvane::serial {

class DuplicateKeys {
 public:
  // Takes the document's next node event. When it completes a key that an earlier key of the same
  // mapping equals: where that key starts.
  std::optional<Position> repeated_by(const Event& event);

 private:
  // The keys one mapping has had, as comparable texts. Most mappings hold a few keys: those are
  // searched in order, and a set is built only for large ones.
  class KeySet {
   public:
    // False when `key` was already there.
    bool insert(std::string key);

   private:
    static constexpr std::size_t listed_at_most = 16;
    std::vector<std::string> listed_;
    std::unique_ptr<std::unordered_set<std::string>> hashed_;
  };

  // An open container outside any key.
  struct Level {
    bool mapping;
    bool expecting_key = true;  // mapping: the next node is a key
    KeySet keys;
  };

  // An open container inside a key: the comparable texts of its items so far.
  struct KeyPart {
    bool mapping;
    std::vector<std::string> items;
  };

  // A node ended at the current level: in a mapping, keys and values alternate.
  void node_ended() noexcept;
  // The key that started at `start` is complete: its place when the mapping already had it.
  std::optional<Position> key_ended(std::string key, Position start);

  std::vector<Level> levels_;
  std::vector<KeyPart> key_parts_;  // not empty while a collection used as a key is being read
  Position key_start_;              // where that collection starts
};

}  // namespace corvane::serial
