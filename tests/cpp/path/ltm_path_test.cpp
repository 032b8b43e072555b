/*
 * Exercises LtmPath, which reads an object path into partition, name, route domain, port and
 * address, together with canonical_address and invalid_object_path_message. from_text trims
 * surrounding white space before the pattern runs, while from_stored keeps every byte, so the same
 * text can match one way and fail the other. Accessors that take a partition argument fall back to
 * it only when the text names no partition. Each table row fixes every accessor's answer for one
 * text.
 */
#include "core/path/ltm_path.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace {

using corvane::path::canonical_address;
using corvane::path::LtmPath;
using std::nullopt;
using Text = std::optional<std::string_view>;
using Number = std::optional<std::uint16_t>;

// Every question on the paths of the worked examples; "Other" is the default partition.
TEST(LtmPath, AnswersEveryQuestion) {
  const struct {
    std::string_view text;
    Text name;  // nullopt: the text does not match, so name and address fail
    Text partition;
    Text partition_other;
    Number rd;
    Number port;
    Text address;
    // The expected full paths strip leading slashes and repeated leading copies of the partition
    // before prefixing "/partition/": "Common/Common/vs1" gives "/Common/vs1", but "Common//vs1"
    // keeps its second slash and gives "/Common//vs1".
    Text full_path;  // nullopt: no partition known
    Text full_path_other;
  } cases[] = {
      {"/Common/vs1", "vs1", "Common", "Common", nullopt, nullopt, nullopt, "/Common/vs1", "/Common/vs1"},
      {"vs1", "vs1", nullopt, "Other", nullopt, nullopt, nullopt, nullopt, "/Other/vs1"},
      {"Common/vs1", "vs1", "Common", "Common", nullopt, nullopt, nullopt, "/Common/vs1", "/Common/vs1"},
      {"/Common/10.1.1.1%2:443", "10.1.1.1", "Common", "Common", 2, 443, "10.1.1.1",
       "/Common/10.1.1.1%2:443", "/Common/10.1.1.1%2:443"},
      {"/Common/10.1.1.1:https", "10.1.1.1", "Common", "Common", nullopt, 443, "10.1.1.1",
       "/Common/10.1.1.1:https", "/Common/10.1.1.1:https"},
      {"/P/n:any", "n", "P", "P", nullopt, 65535, nullopt, "/P/n:any", "/P/n:any"},
      {"10.1.1.1:80", "10.1.1.1", nullopt, "Other", nullopt, 80, "10.1.1.1", nullopt,
       "/Other/10.1.1.1:80"},
      {"/Common/10.1.1.1%2", "10.1.1.1", "Common", "Common", 2, nullopt, "10.1.1.1",
       "/Common/10.1.1.1%2", "/Common/10.1.1.1%2"},
      {"", nullopt, nullopt, "Other", nullopt, nullopt, nullopt, nullopt, "/Other/"},
      // The readings the pattern gives to odd texts, and what full_path makes of them.
      {"/Common/app.app/vs1", "app.app", "Common", "Common", nullopt, 65535, nullopt,
       "/Common/app.app/vs1", "/Common/app.app/vs1"},
      {"a/b/c", "b", "a", "a", nullopt, 65535, nullopt, "/a/b/c", "/a/b/c"},
      {"/Common/", "Common", nullopt, "Other", nullopt, 65535, nullopt, nullopt, "/Other/Common/"},
      {"Common/Common/vs1", "Common", "Common", "Common", nullopt, 65535, nullopt, "/Common/vs1",
       "/Common/vs1"},
      {"Common//vs1", "vs1", "Common", "Common", nullopt, nullopt, nullopt, "/Common//vs1",
       "/Common//vs1"},
      {"//Common/vs1", nullopt, nullopt, "Other", nullopt, nullopt, nullopt, nullopt,
       "/Other/Common/vs1"},
      {"///Common/Common/Common/x", nullopt, nullopt, "Other", nullopt, nullopt, nullopt, nullopt,
       "/Other/Common/Common/Common/x"},
      {"/Other/Other/x", "Other", "Other", "Other", nullopt, 65535, nullopt, "/Other/x", "/Other/x"},
      {"Other/x", "x", "Other", "Other", nullopt, nullopt, nullopt, "/Other/x", "/Other/x"},
      {"vs1/Other/x", "Other", "vs1", "vs1", nullopt, 65535, nullopt, "/vs1/Other/x", "/vs1/Other/x"},
      {"/Common/a%b", "a", "Common", "Common", nullopt, 65535, nullopt, "/Common/a%b", "/Common/a%b"},
      {"/Common/vs1:", "vs1", "Common", "Common", nullopt, 65535, nullopt, "/Common/vs1:", "/Common/vs1:"},
      {"/Common/vs1%2:", "vs1", "Common", "Common", 2, nullopt, nullopt, "/Common/vs1%2:",
       "/Common/vs1%2:"},
      {"/Common/vs1:443x", "vs1", "Common", "Common", nullopt, 65535, nullopt, "/Common/vs1:443x",
       "/Common/vs1:443x"},
      {"/Common/2001:db8::1.80", "2001", "Common", "Common", nullopt, 65535, nullopt,
       "/Common/2001:db8::1.80", "/Common/2001:db8::1.80"},
      {"a b", nullopt, nullopt, "Other", nullopt, nullopt, nullopt, nullopt, "/Other/a b"},
      // Numbers: ASCII digits up to 65535, leading zeros allowed; above, or non-ASCII decimal
      // digits (U+0664 U+0664 U+0663), do not convert, and the service table is not consulted.
      {"/Common/vs1%0:0", "vs1", "Common", "Common", 0, 0, nullopt, "/Common/vs1%0:0", "/Common/vs1%0:0"},
      {"vs1%65535:65535", "vs1", nullopt, "Other", 65535, 65535, nullopt, nullopt, "/Other/vs1%65535:65535"},
      {"vs1%65536:70000", "vs1", nullopt, "Other", nullopt, nullopt, nullopt, nullopt, "/Other/vs1%65536:70000"},
      {"vs1%00002:000443", "vs1", nullopt, "Other", 2, 443, nullopt, nullopt, "/Other/vs1%00002:000443"},
      {"vs1%99999999999999999999:99999999999999999999", "vs1", nullopt, "Other", nullopt, nullopt,
       nullopt, nullopt, "/Other/vs1%99999999999999999999:99999999999999999999"},
      {"vs1:\xD9\xA4\xD9\xA4\xD9\xA3", "vs1", nullopt, "Other", nullopt, nullopt, nullopt, nullopt,
       "/Other/vs1:\xD9\xA4\xD9\xA4\xD9\xA3"},
      {"vs1%\xD9\xA2", "vs1", nullopt, "Other", nullopt, nullopt, nullopt, nullopt, "/Other/vs1%\xD9\xA2"},
      // Service names are exact and case-sensitive.
      {"vs1:ssh", "vs1", nullopt, "Other", nullopt, 22, nullopt, nullopt, "/Other/vs1:ssh"},
      {"vs1:HTTP", "vs1", nullopt, "Other", nullopt, 65535, nullopt, nullopt, "/Other/vs1:HTTP"},
      {"vs1%3:rdp", "vs1", nullopt, "Other", 3, 3389, nullopt, nullopt, "/Other/vs1%3:rdp"},
      // Only a strict dotted-decimal name is an address.
      {"/Common/010.1.1.1:80", "010.1.1.1", "Common", "Common", nullopt, 80, nullopt,
       "/Common/010.1.1.1:80", "/Common/010.1.1.1:80"},
  };
  // SCOPED_TRACE tags every failure in this iteration with the input text, since no single EXPECT
  // below streams it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const LtmPath path = LtmPath::from_text(c.text);
    EXPECT_EQ(path.name(), c.name);
    EXPECT_EQ(path.partition(), c.partition);
    EXPECT_EQ(path.partition("Other"), c.partition_other);
    EXPECT_EQ(path.rd(), c.rd);
    EXPECT_EQ(path.port(), c.port);
    // address is nested: the outer optional says whether the pattern matched, the inner whether
    // the name is an address.
    const std::optional<std::optional<std::string>> address = path.address();
    // ASSERT keeps *address from being read on rows where a match was not expected.
    ASSERT_EQ(address.has_value(), c.name.has_value());
    if (address) {
      EXPECT_EQ(*address, c.address);
    }
    EXPECT_EQ(path.full_path(), c.full_path);
    EXPECT_EQ(path.full_path("Other"), c.full_path_other);
  }
}

// An empty default is still used: "vs1" gains "//" in front, while a text that names its own
// partition ignores the default entirely.
TEST(LtmPath, FullPathWithAnEmptyPartitionIsStillAPartition) {
  EXPECT_EQ(LtmPath::from_text("vs1").full_path(""), "//vs1");
  EXPECT_EQ(LtmPath::from_text("").full_path("Common"), "/Common/");
  EXPECT_EQ(LtmPath::from_text("/Common/vs1").partition(""), "Common");
}

// Built from text, a path loses its surrounding Unicode White_Space and nothing else; built
// from a stored string, it keeps every byte.
TEST(LtmPath, TrimsOnlyWhenBuiltFromText) {
  // from_stored takes a std::string, so each view is copied into one before the stored form is
  // compared byte for byte.
  const struct {
    std::string_view input;
    std::string_view from_text;
  } cases[] = {
      {"  /Common/vs1\n", "/Common/vs1"},
      {"\xE3\x80\x80/Common/vs1\xE2\x80\xA9\xC2\xA0", "/Common/vs1"},  // U+3000, U+2029, U+00A0
      {" /Common/a b ", "/Common/a b"},
      {" \xC3\xA9\t", "\xC3\xA9"},
      {"\xE1\xA0\x8Evs1", "\xE1\xA0\x8Evs1"},  // U+180E is not White_Space
      {" \r\n ", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LtmPath::from_text(c.input).val(), c.from_text) << c.input;
    EXPECT_EQ(LtmPath::from_stored(std::string(c.input)).val(), c.input);
  }
  // The stored form is not trimmed, so its white space makes the pattern fail.
  EXPECT_EQ(LtmPath::from_stored(" /Common/vs1").name(), nullopt);
  // The same text built with from_text is trimmed first, so the pattern matches and yields the
  // name.
  EXPECT_EQ(LtmPath::from_text(" /Common/vs1").name(), "vs1");
}

// Equality follows val(), so texts that differ only in surrounding white space are equal, while
// case and a leading slash still count. A default-constructed path equals the empty text.
TEST(LtmPath, EqualityComparesTheTextExactly) {
  EXPECT_EQ(LtmPath::from_text("/Common/a"), LtmPath::from_text(" /Common/a "));
  EXPECT_NE(LtmPath::from_text("/Common/a"), LtmPath::from_text("Common/a"));
  EXPECT_NE(LtmPath::from_text("/Common/a"), LtmPath::from_text("/common/a"));
  EXPECT_EQ(LtmPath(), LtmPath::from_text(""));
}

// The text is wrapped in double quotes with C-style escapes: a tab becomes \t and an embedded
// quote becomes \".
TEST(LtmPath, InvalidObjectPathMessageQuotesTheText) {
  EXPECT_EQ(corvane::path::invalid_object_path_message("//x"), R"(Invalid object path: "//x")");
  EXPECT_EQ(corvane::path::invalid_object_path_message(""), R"(Invalid object path: "")");
  EXPECT_EQ(corvane::path::invalid_object_path_message("a\tb \"c\""),
            R"(Invalid object path: "a\tb \"c\"")");
}

// IPv4 must be exactly four ASCII-decimal octets from 0 to 255 without leading zeros, and comes
// back unchanged. Any valid IPv6 form is lowercased and its zero run compressed, and where two
// runs are equally long the first is replaced: "2001:db8:0:0:1:0:0:1" becomes "2001:db8::1:0:0:1".
// Zone suffixes, brackets, an embedded NUL and nine groups are all refused.
TEST(CanonicalAddress, AcceptsStrictIpv4AndAnyIpv6Form) {
  const struct {
    std::string_view text;
    std::optional<std::string_view> canonical;
  } cases[] = {
      {"10.1.1.1", "10.1.1.1"},
      {"0.0.0.0", "0.0.0.0"},
      {"255.255.255.255", "255.255.255.255"},
      {"010.1.1.1", nullopt},
      {"1.2.3.00", nullopt},
      {"256.1.1.1", nullopt},
      {"1.2.3.1000", nullopt},
      {"1.2.3", nullopt},
      {"1.2.3.4.5", nullopt},
      {"1..2.3", nullopt},
      {".1.2.3.4", nullopt},
      {"1.2.3.4.", nullopt},
      {"1.2.3.4 ", nullopt},
      {"+1.2.3.4", nullopt},
      {"0x1.2.3.4", nullopt},
      {"\xD9\xA1.2.3.4", nullopt},  // U+0661 is a digit, but not an ASCII one
      {"", nullopt},
      {"2001:DB8:0:0:0:0:0:1", "2001:db8::1"},
      {"2001:db8:0:0:1:0:0:1", "2001:db8::1:0:0:1"},
      {"::", "::"},
      {"0:0:0:0:0:0:0:1", "::1"},
      {"::ffff:10.1.1.1", "::ffff:10.1.1.1"},
      {"1::2::3", nullopt},
      {"2001:db8::1%eth0", nullopt},
      {"[::1]", nullopt},
      {"12345::", nullopt},
      {std::string_view("::1\0", 4), nullopt},
      {"0000:0000:0000:0000:0000:0000:0000:0000:0000", nullopt},
  };
  // EXPECT rather than ASSERT lets every row report, and the text is compared only when both sides
  // produced one.
  for (const auto& c : cases) {
    const std::optional<std::string> canonical = canonical_address(c.text);
    EXPECT_EQ(canonical.has_value(), c.canonical.has_value()) << c.text;
    if (canonical && c.canonical) {
      EXPECT_EQ(*canonical, *c.canonical) << c.text;
    }
  }
}

}  // namespace
