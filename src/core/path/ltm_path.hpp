#pragma once
// Object paths ("/Common/10.1.1.1%2:443"): the value type and the questions it answers. The
// components are never stored; every question matches the text against the path pattern.
#include <cstdint>
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/path/path_pattern.hpp"

namespace corvane::path {

// The failure of `full_path` when no partition is known.
inline constexpr std::string_view invalid_partition_message = "Invalid partition name!";

// The failure of `name` and `address` on a text the path pattern does not match:
// "Invalid object path: " and the text in debug quoting.
std::string invalid_object_path_message(std::string_view path_text);

// Strict dotted-decimal IPv4 (or RFC 4291 IPv6) text in canonical form, or nullopt.
std::optional<std::string> canonical_address(std::string_view text);

// The full path of an object path, as LtmPath::full_path writes it: "/" + partition + "/" + rest.
// Both are views into the path's text or the default partition, so that a caller may write them
// where it wants them.
struct FullPathParts {
  std::string_view partition;
  std::string_view rest;
};

// The parts of the full path of `text`; nullopt when no partition is known.
std::optional<FullPathParts> full_path_parts(std::string_view text, std::optional<std::string_view> default_partition);

// "/" + partition + "/" + rest.
std::string full_path_text(const FullPathParts& parts);

class LtmPath {
 public:
  LtmPath() = default;

  // The text is allocated with `allocator` (the heap by default); a copy of the path allocates
  // from the heap whatever the original used.
  // Not named allocator_type: containers of paths must not pass it to a constructor.
  using Allocator = std::pmr::polymorphic_allocator<>;

  // Construction from text: leading and trailing Unicode White_Space removed, nothing checked.
  static LtmPath from_text(std::string_view text, Allocator allocator = {});
  // Construction from a serialized string: kept exactly as stored.
  static LtmPath from_stored(std::string_view text, Allocator allocator = {});

  std::string_view val() const noexcept { return text_; }

  // Views returned below point into this path's text (or into the caller's default).

  // The `name` group; nullopt when the text does not match the pattern.
  std::optional<std::string_view> name() const;
  // The `partition` group when the text matches and the group is present, else the default.
  std::optional<std::string_view> partition(std::optional<std::string_view> default_partition = std::nullopt) const;
  std::optional<std::uint16_t> rd() const;
  // The `port` group as a number; else the service-name table's port for the `svc` group.
  std::optional<std::uint16_t> port() const;
  // The `name` group as a canonical IP address: outer nullopt when the text does not match,
  // inner nullopt when the name is not an address.
  std::optional<std::optional<std::string>> address() const;
  // "/" + partition + "/" + rest; nullopt when no partition is known ("Invalid partition name!").
  std::optional<std::string> full_path(std::optional<std::string_view> default_partition = std::nullopt) const;

  friend bool operator==(const LtmPath&, const LtmPath&) = default;

 private:
  explicit LtmPath(std::pmr::string text) noexcept : text_(std::move(text)) {}
  std::pmr::string text_;
};

}  // namespace corvane::path
