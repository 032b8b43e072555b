#pragma once
// A virtual server's destination ("/Common/10.1.1.1%2:https", "/Common/2001:db8::1%3.443") in its
// parts, and a port as written ("443", "https", "any") as a number.
#include <cstdint>
#include <optional>
#include <string_view>

namespace corvane::path {

// The number a port stands for: ASCII digits up to 65535, "any" (every port) as 0, or a service
// name the built-in table holds; nullopt for anything else.
std::optional<std::uint16_t> port_number(std::string_view port);

struct DestinationParts {
  std::string_view address;  // as written, a view into the destination
  std::optional<std::uint16_t> route_domain;
  std::optional<std::uint16_t> port;  // resolved with port_number
};

// The parts of a destination, or nullopt when it is not one. An IPv4 address or a name is read with
// the path pattern ("address%rd:port"); an address with two colons or more is IPv6, whose port
// follows the last dot ("2001:db8::1%3.443"), as the configuration writes it.
std::optional<DestinationParts> split_destination(std::string_view destination);

}  // namespace corvane::path
