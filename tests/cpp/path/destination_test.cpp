/*
 * Checks port_number, which turns a port text into a 16-bit number, and split_destination, which
 * pulls an address, an optional route domain and an optional port out of a destination string.
 * Each test walks a table of inputs against expected results, and a nullopt address marks a text
 * that must be refused outright.
 */
#include "core/path/destination.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace {

using corvane::path::port_number;
using corvane::path::split_destination;
using std::nullopt;
using Number = std::optional<std::uint16_t>;

// Digits convert with leading zeros up to 65535, "any" reads as 0, service names match only in
// lower case, and empty text, trailing letters or unknown names give nullopt.
TEST(PortNumber, ResolvesDigitsAnyAndServiceNames) {
  const struct {
    std::string_view port;
    Number number;
  } cases[] = {
      {"80", 80},      {"0", 0},          {"00443", 443},   {"65535", 65535}, {"65536", nullopt},
      {"https", 443},  {"http", 80},      {"any", 0},       {"ANY", nullopt}, {"HTTP", nullopt},
      {"", nullopt},   {"80x", nullopt},  {"no-such-service", nullopt},
      // A non-ASCII digit is no digit.
      {"\xD9\xA4", nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(port_number(c.port), c.number) << c.port;
}

// The rows show that partition and folder segments and surrounding spaces are dropped, that an
// IPv6 port follows the last dot rather than a colon, and that a route domain above 65535 or an
// unknown service leaves that part nullopt while the destination itself still splits.
TEST(SplitDestination, GivesAddressRouteDomainAndPort) {
  const struct {
    std::string_view destination;
    std::optional<std::string_view> address;  // nullopt: not a destination
    Number route_domain;
    Number port;
  } cases[] = {
      {"/Common/10.1.1.1:443", "10.1.1.1", nullopt, 443},
      {"/Common/10.1.1.1%2:https", "10.1.1.1", 2, 443},
      {"10.1.1.1:80", "10.1.1.1", nullopt, 80},
      {" /Common/10.1.1.1:80 ", "10.1.1.1", nullopt, 80},
      {"/Common/10.1.1.1%2", "10.1.1.1", 2, nullopt},
      {"/Common/10.1.1.1", "10.1.1.1", nullopt, nullopt},
      {"/Common/10.1.1.1:any", "10.1.1.1", nullopt, 0},
      {"/Common/10.1.1.1:unheard-of", "10.1.1.1", nullopt, nullopt},
      {"/Common/10.1.1.1%99999:80", "10.1.1.1", nullopt, 80},
      {"/Common/app/10.1.1.1:80", "10.1.1.1", nullopt, 80},  // a folder
      {"/Common/www.example.test:80", "www.example.test", nullopt, 80},
      // IPv6: the port follows the last dot.
      {"/Common/2001:db8::1.443", "2001:db8::1", nullopt, 443},
      {"/Tenant/2001:db8::1%3.https", "2001:db8::1", 3, 443},
      {"2001:DB8::A%0.0", "2001:DB8::A", 0, 0},
      {"/Common/::ffff:192.0.2.1.80", "::ffff:192.0.2.1", nullopt, 80},
      {"/Common/2001:db8::1", "2001:db8::1", nullopt, nullopt},
      {"/Common/2001:db8::zz.80", nullopt, nullopt, nullopt},
      {"", nullopt, nullopt, nullopt},
      {"/Common/a b:80", nullopt, nullopt, nullopt},
  };
  for (const auto& c : cases) {
    const auto parts = split_destination(c.destination);
    // ASSERT stops this row before *c.address is read when the expectation has no address.
    ASSERT_EQ(parts.has_value(), c.address.has_value()) << c.destination;
    if (!parts) continue;
    EXPECT_EQ(parts->address, *c.address) << c.destination;
    EXPECT_EQ(parts->route_domain, c.route_domain) << c.destination;
    EXPECT_EQ(parts->port, c.port) << c.destination;
  }
}

}  // namespace
