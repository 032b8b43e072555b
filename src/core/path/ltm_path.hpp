#pragma once
// Object paths ("/Common/10.1.1.1%2:443"): the value type and the questions it answers. The
// components are never stored; every question matches the text against the path pattern.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::path {

// The groups of one match of the path pattern, as views into the matched text.
struct PathGroups {
  std::optional<std::string_view> partition;
  std::string_view name;  // always present in a match
  std::optional<std::string_view> rd;
  std::optional<std::string_view> port;
  std::optional<std::string_view> svc;
};

// Matches `text` against the path pattern (compiled once, on first use; allocation-free after
// that). nullopt when the text does not match.
std::optional<PathGroups> match_path(std::string_view text);

// Strict dotted-decimal IPv4 (or RFC 4291 IPv6) text in canonical form, or nullopt.
std::optional<std::string> canonical_address(std::string_view text);

class LtmPath {
 public:
  LtmPath() = default;

  // Construction from text: leading and trailing Unicode White_Space removed, nothing checked.
  static LtmPath from_text(std::string_view text);
  // Construction from a serialized string: kept exactly as stored.
  static LtmPath from_stored(std::string text) noexcept;

  const std::string& val() const noexcept { return text_; }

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
  explicit LtmPath(std::string text) noexcept : text_(std::move(text)) {}
  std::string text_;
};

}  // namespace corvane::path
