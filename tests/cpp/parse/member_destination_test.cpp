/*
 * Tests two readers of pool member destinations. parse_member_destination splits text into an
 * optional partition, a dotted IPv4 address, an optional route domain after % and a port after :,
 * and member_address yields only the address, or an empty string. Successful cases compare each
 * field, and failing cases compare the rendered outcome, which holds the unread text at the
 * failure and the kind of the piece that could not be read.
 */
#include "core/parse/member_destination.hpp"

#include <gtest/gtest.h>

#include <string>

#include "test_support.hpp"

namespace corvane::parse {
namespace {

using testing::error_text;
using testing::outcome_of;
using K = ParseErrorKind;

TEST(MemberDestination, ReadsPartitionAddressRouteDomainAndPort) {
  const struct {
    std::string_view input;
    std::optional<std::string_view> partition;
    std::string address;
    std::optional<std::uint16_t> rd;
    std::string_view port;
  } cases[] = {
      {"/Common/10.0.0.1:80", "Common", "10.0.0.1", std::nullopt, "80"},
      {"10.0.0.1:80", std::nullopt, "10.0.0.1", std::nullopt, "80"},
      {"//Common/10.0.0.1:80", "Common", "10.0.0.1", std::nullopt, "80"},
      {"/Common/10.0.0.1%2:443", "Common", "10.0.0.1", 2, "443"},
      {"/Common/10.0.0.1%70000:443", "Common", "10.0.0.1", 65535, "443"},
      {"/Common/10.0.0.1:ssh", "Common", "10.0.0.1", std::nullopt, "ssh"},
      {"/Common/999.01.1.1:80", "Common", "999.01.1.1", std::nullopt, "80"},
      {" /P/ 1.2.3.4 :80 ", "P", "1.2.3.4", std::nullopt, "80"},
  };
  for (const auto& c : cases) {
    auto r = parse_member_destination(c.input);
    ASSERT_TRUE(r.ok()) << c.input << "\n" << outcome_of(r);
    EXPECT_EQ(r.value().partition, c.partition) << c.input;
    EXPECT_EQ(r.value().address, c.address) << c.input;
    EXPECT_EQ(r.value().rd, c.rd) << c.input;
    EXPECT_EQ(r.value().port, c.port) << c.input;
  }
}

// A missing colon fails Tag at the empty end, and a non-digit host fails Digit. A three-part
// address fails Char at the colon where a dot was expected, and an IPv6 address fails the same way
// at its first colon.
TEST(MemberDestination, FailsWithTheKindOfTheMissingPiece) {
  const struct {
    std::string_view input;
    std::string expected;
  } cases[] = {
      {"/Common/10.0.0.1", "Error(" + error_text("", K::Tag) + ")"},
      {"/Common/node_a:80", "Error(" + error_text("node_a:80", K::Digit) + ")"},
      {"/Common/10.0.0:80", "Error(" + error_text(":80", K::Char) + ")"},
      {"/Common/10.0.0.1.5:80", "Error(" + error_text(".5:80", K::Tag) + ")"},
      {"/Common/10.0.0.1%:80", "Error(" + error_text("%:80", K::Tag) + ")"},
      {"/Common/10.0.0.1:", "Error(" + error_text("", K::IsNot) + ")"},
      {"2001:db8::1", "Error(" + error_text(":db8::1", K::Char) + ")"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome_of(parse_member_destination(c.input)), c.expected) << c.input;
}

// A port is optional, and so is anything after a complete port or white space after a bare
// address. Text that does not read as an IPv4 address, or a colon with no port after it, gives an
// empty string instead of an error.
TEST(MemberAddress, ThePortIsOptional) {
  const struct {
    std::string_view destination;
    std::string_view address;
  } cases[] = {
      {"/Common/10.0.0.1:80", "10.0.0.1"},
      {"/Common/10.0.0.1:80 anything", "10.0.0.1"},
      {"10.0.0.5", "10.0.0.5"},
      {"/Common/10.0.0.5%2", "10.0.0.5"},
      {"10.0.0.5 \n", "10.0.0.5"},
      {"10.0.0.1.5", ""},
      {"10.0.0.5 x", ""},
      {"10.1.1", ""},
      {"web-server", ""},
      {"2001:db8::1", ""},
      {"10.0.0.5:", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(member_address(c.destination), c.address) << c.destination;
}

}  // namespace
}  // namespace corvane::parse
