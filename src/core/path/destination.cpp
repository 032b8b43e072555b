#include "core/path/destination.hpp"

#include <algorithm>

#include "core/path/path_pattern.hpp"
#include "core/path/service_names.hpp"
#include "core/text/white_space.hpp"

namespace corvane::path {

namespace {

// ASCII digits to 0..65535, as the path questions convert them.
std::optional<std::uint16_t> decimal(std::string_view digits) noexcept {
  if (digits.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    if (value > 65535) return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

// "2001:db8::1%3.443" after the partition: the address up to "%" or the last ".", the route domain
// between them, the port after the dot.
std::optional<DestinationParts> split_ipv6(std::string_view rest) {
  DestinationParts parts;
  const std::size_t dot = rest.rfind('.');
  if (dot != std::string_view::npos) {
    parts.port = port_number(rest.substr(dot + 1));
    rest = rest.substr(0, dot);
  }
  const std::size_t percent = rest.find('%');
  if (percent != std::string_view::npos) {
    parts.route_domain = decimal(rest.substr(percent + 1));
    rest = rest.substr(0, percent);
  }
  // Hexadecimal groups and colons, perhaps with an IPv4 tail; anything else is no address.
  if (rest.empty() || rest.find_first_not_of("0123456789abcdefABCDEF:.") != std::string_view::npos) return std::nullopt;
  parts.address = rest;
  return parts;
}

}  // namespace

std::optional<std::uint16_t> port_number(std::string_view port) {
  if (!port.empty() && std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return decimal(port);
  }
  if (port == "any") return std::uint16_t{0};
  const std::uint16_t known = service_port(port);
  if (known == unknown_service_port) return std::nullopt;
  return known;
}

std::optional<DestinationParts> split_destination(std::string_view destination) {
  // The partition and folders before the last "/" are no part of the address.
  destination = text::trim(destination);
  const std::size_t slash = destination.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? destination : destination.substr(slash + 1);
  if (std::count(last.begin(), last.end(), ':') >= 2) return split_ipv6(last);
  const std::optional<PathGroups> groups = match_path(last);
  if (!groups) return std::nullopt;
  DestinationParts parts{groups->name, std::nullopt, std::nullopt};
  if (groups->rd) parts.route_domain = decimal(*groups->rd);
  if (groups->port) {
    parts.port = decimal(*groups->port);
  } else if (groups->svc) {
    parts.port = port_number(*groups->svc);
  }
  return parts;
}

}  // namespace corvane::path
