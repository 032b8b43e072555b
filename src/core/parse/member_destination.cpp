/*
 * Reads a pool member's destination: an optional partition between slashes, four dot-separated
 * digit runs, an optional "%" route domain and a ":" port, with white space allowed between the
 * parts. address_part reads everything before the port on a caller's Sequence.
 * parse_member_destination requires the port, while member_address keeps only the address.
 */
#include "core/parse/member_destination.hpp"

#include "core/parse/combinators.hpp"
#include "core/parse/number.hpp"
#include "core/parse/primitives.hpp"

namespace corvane::parse {

namespace {

constexpr CharSet partition_stop{"/:%"};

ParseResult<std::string_view> partition_part(std::string_view input) {
  Sequence s{input};
  // Leading slashes are skipped, so "/Common/" and "Common/" both yield "Common"; the name must
  // then end with "/".
  s([](std::string_view in) { return repeat0_each(in, [](std::string_view at) { return one_char(at, '/'); }, [](std::string_view) {}); });
  auto partition = s(token_except, partition_stop);
  s(one_char, '/');
  if (!s.ok()) return s.failure();
  return {s.rest(), *partition};
}

ParseResult<std::uint16_t> route_domain(std::string_view input) {
  Sequence s{input};
  s(one_char, '%');
  auto digits = s(digits1);
  if (!s.ok()) return s.failure();
  // Only digits reach the conversion, so its one failure is a value above 65535.
  const Uint16Conversion number = parse_uint16(*digits);
  // A route domain such as "%70000" does not fail the parse; its value becomes 65535.
  return {s.rest(), number.ok ? number.value : std::uint16_t{65535}};
}

// Everything up to the port: partition, address and route domain, with white space between.
ParsedMemberDestination address_part(Sequence& s) {
  ParsedMemberDestination destination;
  s(space_any);
  auto partition = s([](std::string_view in) { return optional(in, partition_part); });
  s(space_any);
  for (int run = 0; run < 4 && s.ok(); ++run) {
    // Each run after the first needs a "." before it; the loop ends after four runs or once a step
    // fails.
    if (run > 0) s(one_char, '.');
    auto digits = s(digits1);
    if (!digits) break;
    if (run > 0) destination.address += '.';
    destination.address += *digits;
  }
  s(space_any);
  auto rd = s([](std::string_view in) { return optional(in, route_domain); });
  // The optional results are read only when every step ran.
  if (s.ok()) {
    destination.partition = *partition;
    destination.rd = *rd;
  }
  return destination;
}

}  // namespace

ParseResult<ParsedMemberDestination> parse_member_destination(std::string_view input) {
  Sequence s{input};
  ParsedMemberDestination destination = address_part(s);
  s(literal, ":");
  auto port = s(token_except, white_space);
  s(space_any);
  if (!s.ok()) return s.failure();
  destination.port = *port;
  return {s.rest(), std::move(destination)};
}

std::string member_address(std::string_view destination) {
  Sequence s{destination};
  ParsedMemberDestination parsed = address_part(s);
  if (!s.ok()) return {};
  if (!s.rest().empty() && s.rest().front() == ':') {
    s(literal, ":");
    s(token_except, white_space);
  } else {
    s(space_any);
    if (!s.rest().empty()) return {};
  }
  return s.ok() ? std::move(parsed.address) : std::string{};
}

}  // namespace corvane::parse
