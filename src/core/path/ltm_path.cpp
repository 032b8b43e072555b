#include "core/path/ltm_path.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <array>
#include <cstring>

#include "core/path/service_names.hpp"
#include "core/text/debug_quote.hpp"
#include "core/text/white_space.hpp"

namespace corvane::path {

namespace {

// Plain decimal conversion of ASCII digits to 0..65535. The pattern's digit class takes every
// Unicode decimal digit; a group holding a non-ASCII one, or a larger value, does not convert.
std::optional<std::uint16_t> to_u16(std::optional<std::string_view> digits) noexcept {
  if (!digits || digits->empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : *digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    if (value > 65535) return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

// Four fields of 1 to 3 ASCII digits, each 0..255, with no leading zero unless the field is
// "0". Such a text is already its canonical form.
bool is_strict_ipv4(std::string_view text) noexcept {
  for (int field = 0; field < 4; ++field) {
    if (field > 0) {
      if (text.empty() || text.front() != '.') return false;
      text.remove_prefix(1);
    }
    std::size_t length = 0;
    unsigned value = 0;
    while (length < text.size() && text[length] >= '0' && text[length] <= '9') {
      value = value * 10 + static_cast<unsigned>(text[length] - '0');
      if (++length > 3) return false;
    }
    if (length == 0 || value > 255 || (length > 1 && text.front() == '0')) return false;
    text.remove_prefix(length);
  }
  return text.empty();
}

std::optional<std::string> canonical_ipv6(std::string_view text) {
  // The longest IPv6 text the reader accepts (six groups and a dotted IPv4 tail) is 45
  // characters; a NUL inside the view would end the reader's string early.
  std::array<char, INET6_ADDRSTRLEN> buffer{};
  if (text.size() >= buffer.size() || text.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  std::memcpy(buffer.data(), text.data(), text.size());
  in6_addr address{};
  if (inet_pton(AF_INET6, buffer.data(), &address) != 1) return std::nullopt;
  std::array<char, INET6_ADDRSTRLEN> written{};
  if (inet_ntop(AF_INET6, &address, written.data(), written.size()) == nullptr) return std::nullopt;
  return std::string(written.data());
}

}  // namespace

std::string invalid_object_path_message(std::string_view path_text) {
  std::string message = "Invalid object path: ";
  text::append_debug_quoted(message, path_text);
  return message;
}

std::optional<std::string> canonical_address(std::string_view text) {
  if (is_strict_ipv4(text)) return std::string(text);
  return canonical_ipv6(text);
}

LtmPath LtmPath::from_text(std::string_view text, Allocator allocator) {
  return LtmPath(std::pmr::string(text::trim(text), allocator));
}

LtmPath LtmPath::from_stored(std::string_view text, Allocator allocator) {
  return LtmPath(std::pmr::string(text, allocator));
}

std::optional<std::string_view> LtmPath::name() const {
  const std::optional<PathGroups> groups = match_path(text_);
  if (!groups) return std::nullopt;
  return groups->name;
}

std::optional<std::string_view> LtmPath::partition(
    std::optional<std::string_view> default_partition) const {
  const std::optional<PathGroups> groups = match_path(text_);
  if (groups && groups->partition) return groups->partition;
  return default_partition;
}

std::optional<std::uint16_t> LtmPath::rd() const {
  const std::optional<PathGroups> groups = match_path(text_);
  if (!groups) return std::nullopt;
  return to_u16(groups->rd);
}

std::optional<std::uint16_t> LtmPath::port() const {
  const std::optional<PathGroups> groups = match_path(text_);
  if (!groups) return std::nullopt;
  // Digits that do not convert answer none; they never fall back to the service table.
  if (groups->port) return to_u16(groups->port);
  if (groups->svc) return service_port(*groups->svc);
  return std::nullopt;
}

std::optional<std::optional<std::string>> LtmPath::address() const {
  const std::optional<PathGroups> groups = match_path(text_);
  if (!groups) return std::nullopt;
  return std::optional<std::optional<std::string>>(std::in_place, canonical_address(groups->name));
}

std::optional<FullPathParts> full_path_parts(std::string_view text, std::optional<std::string_view> default_partition) {
  const std::optional<PathGroups> groups = match_path(text);
  const std::optional<std::string_view> part = groups && groups->partition ? groups->partition : default_partition;
  if (!part) return std::nullopt;
  std::string_view rest = text;
  while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  // Drop every leading repetition of "<part>/", so the partition is written once.
  while (rest.size() > part->size() && rest.starts_with(*part) && rest[part->size()] == '/') {
    rest.remove_prefix(part->size() + 1);
  }
  return FullPathParts{*part, rest};
}

std::optional<std::string> LtmPath::full_path(
    std::optional<std::string_view> default_partition) const {
  const std::optional<FullPathParts> parts = full_path_parts(text_, default_partition);
  if (!parts) return std::nullopt;
  return full_path_text(*parts);
}

std::string full_path_text(const FullPathParts& parts) {
  std::string text;
  text.reserve(parts.partition.size() + parts.rest.size() + 2);
  text += '/';
  text += parts.partition;
  text += '/';
  text += parts.rest;
  return text;
}

}  // namespace corvane::path
