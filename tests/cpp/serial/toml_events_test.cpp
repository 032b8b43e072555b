// The TOML reader: the report layout, document order, tables and arrays of tables, value kinds,
// deep input, and which tables headers and dotted keys may define or extend.
#include "core/serial/toml_events.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/serial/readers.hpp"

namespace {

using namespace corvane;
using serial::from_toml;

// Records a failure, tagged with the input, when a record was produced, and returns the error text
// either way, so each test compares only messages.
template <class R>
std::string error_of(std::string_view toml) {
  const auto result = from_toml<R>(toml);
  EXPECT_FALSE(result.record.has_value()) << toml;
  return result.error;
}

TEST(TomlEvents, ReportLayout) {
  EXPECT_EQ(serial::toml_report("a = \n", {1, 5}, "expected a value"),
            "TOML parse error at line 1, column 5\n  |\n1 | a = \n  |     ^\nexpected a value\n");
  const std::string text = "x = 1\r\n" + std::string(9, '\n') + "name = 5\r\n";
  EXPECT_EQ(serial::toml_report(text, {11, 8}, "m"),
            "TOML parse error at line 11, column 8\n   |\n11 | name = 5\n   |        ^\nm\n");
}

TEST(TomlEvents, FieldErrorsUseTheReport) {
  EXPECT_EQ(error_of<model::Partition>("default-route-domain = 5\n"),
            "TOML parse error at line 1, column 1\n  |\n1 | default-route-domain = 5\n  | ^\nmissing field `name`\n");
  EXPECT_EQ(error_of<model::Partition>("name = 'P'\ndefault-route-domain = 65536\n"),
            "TOML parse error at line 2, column 24\n  |\n2 | default-route-domain = 65536\n  |"
            "                        ^\ninvalid value: integer `65536`, expected u16\n");
  // Only snat_pools is absent, so it is the one field named.
  EXPECT_EQ(error_of<model::LTM>("partitions = []\nvirtual_servers = []\npools = []\n"),
            "TOML parse error at line 1, column 1\n  |\n1 | partitions = []\n  | ^\nmissing field `snat_pools`\n");
  // A table's missing field points at its header.
  EXPECT_EQ(error_of<model::Pool>("name = 'web'\n\n[[members]]\nname = 'a'\n\n[[members]]\nratio = 2\n"),
            "TOML parse error at line 6, column 1\n  |\n6 | [[members]]\n  | ^\nmissing field `name`\n");
}

TEST(TomlEvents, SyntaxErrorsUseTheReport) {
  const std::string unfinished = error_of<model::Partition>("name = \n");
  EXPECT_EQ(unfinished.rfind("TOML parse error at line 1, column 8\n  |\n1 | name = \n  |        ^\n", 0), 0u) << unfinished;
  const std::string closed_by_brace = error_of<model::Partition>("name = [}\n");
  EXPECT_EQ(closed_by_brace.rfind("TOML parse error at line 1, column 9\n", 0), 0u) << closed_by_brace;
  const std::string duplicate = error_of<model::Partition>("name = 'a'\nname = 'b'\n");
  EXPECT_EQ(duplicate.rfind("TOML parse error at line 2, column 8\n", 0), 0u) << duplicate;
}

// The library's tables are sorted; errors still follow the order of the text.
TEST(TomlEvents, DocumentOrderDecidesWhichErrorComesFirst) {
  EXPECT_EQ(error_of<model::Partition>("name = 5\ndefault-route-domain = 'x'\n").substr(0, 37),
            "TOML parse error at line 1, column 8\n");
  EXPECT_EQ(error_of<model::Partition>("default-route-domain = 'x'\nname = 5\n").substr(0, 37),
            "TOML parse error at line 1, column 24");
}

// A successful result converts to true.
TEST(TomlEvents, ReadsTablesArraysOfTablesAndPairs) {
  EXPECT_TRUE(from_toml<model::LTM>("partitions = []\nvirtual_servers = []\npools = []\nsnat_pools = []\n"));
  // Each [[pools.members]] appends to the latest [[pools]], and [pools.members.fqdn] belongs to
  // the latest member, m1.
  const auto ltm = from_toml<model::LTM>(
      "partitions = []\nvirtual_servers = []\nsnat_pools = []\n\n"
      "[[pools]]\nname = 'b'\nload-balancing-mode = 'least'\n\n[[pools.members]]\nname = 'm1'\n\n"
      "[pools.members.fqdn]\nautopopulate = 'enabled'\n\n[[pools.members]]\nname = 'm2'\nratio = 0\n\n"
      "[[pools]]\nname = 'a'\nmembers = []\n");
  ASSERT_TRUE(ltm) << ltm.error;
  ASSERT_EQ(ltm.record->pools.size(), 2u);
  const model::Pool& first = ltm.record->pools[0];
  EXPECT_EQ(first.name.val(), "b");
  EXPECT_EQ(first.lb_mode, "least");
  // A pool without a partition key reads as "Common".
  EXPECT_EQ(first.partition, "Common");
  ASSERT_EQ(first.members.size(), 2u);
  EXPECT_EQ(first.members[0].fqdn.autopopulate, "enabled");
  EXPECT_EQ(first.members[0].fqdn.name, "");
  EXPECT_EQ(first.members[1].fqdn.name, "none");
  EXPECT_EQ(first.members[1].ratio, 0);
  EXPECT_EQ(ltm.record->pools[1].name.val(), "a");

  // Each policy is a two-element array of a name and a list of strings.
  // [source-address-translation] fills snat.
  const auto server = from_toml<model::Virtual>(
      "name = '/Common/vs1'\ndestination = '/Common/10.1.1.1:80'\nip-protocol = 'tcp'\nmask = 'm'\n"
      "vlans_enabled = true\npolicies = [[\"p1\", [\"a\", \"b\"]], [\"p2\", []]]\n\n"
      "[source-address-translation]\ntype = 'automap'\n");
  ASSERT_TRUE(server) << server.error;
  EXPECT_TRUE(server.record->vlans_enabled);
  ASSERT_EQ(server.record->policies.size(), 2u);
  EXPECT_EQ(server.record->policies[0], (model::Policy{"p1", {"a", "b"}}));
  EXPECT_EQ(server.record->snat.type, "automap");

  // The newline right after the opening triple quote is dropped, leaving "multi\nline".
  const auto multi_line = from_toml<model::Partition>("name = 'P'\ndescription = \"\"\"\nmulti\nline\"\"\"\n");
  ASSERT_TRUE(multi_line) << multi_line.error;
  EXPECT_EQ(multi_line.record->description, "multi\nline");
  // Non-ASCII text after a line-ending backslash, where the library looks for white space.
  const auto continued = from_toml<model::Partition>("name = \"\"\"a \\\n   \xC3\xA9\u3001\"\"\"\n");
  ASSERT_TRUE(continued) << continued.error;
  EXPECT_EQ(continued.record->name, "a \xC3\xA9\u3001");
}

TEST(TomlEvents, ValueKindsInMessages) {
  const struct {
    std::string_view value;
    std::string_view message;
  } cases[] = {
      {"1979-05-27", "invalid type: date `1979-05-27`, expected a string"},
      {"07:32:00", "invalid type: time `07:32:00`, expected a string"},
      {"1.5", "invalid type: floating point `1.5`, expected a string"},
      {"-inf", "invalid type: floating point `-inf`, expected a string"},
      {"-9223372036854775808", "invalid type: integer `-9223372036854775808`, expected a string"},
      {"false", "invalid type: boolean `false`, expected a string"},
      {"{}", "invalid type: map, expected a string"},
      {"[1]", "invalid type: sequence, expected a string"},
  };
  for (const auto& c : cases) {
    // rfind from size() - 2 skips the final newline, so substr yields the last line, the message,
    // with its newline.
    const std::string error = error_of<model::Partition>("name = " + std::string(c.value) + "\n");
    EXPECT_EQ(error.substr(error.rfind('\n', error.size() - 2) + 1), std::string(c.message) + "\n") << c.value;
  }
  // The hexadecimal 0xFFFF is 65535, the largest u16, and is accepted.
  EXPECT_EQ(from_toml<model::Partition>("name = 'P'\ndefault-route-domain = 0xFFFF\n").record->rd, 65535);
  const std::string negative = error_of<model::Partition>("name = 'P'\ndefault-route-domain = -1\n");
  EXPECT_NE(negative.find("\ninvalid value: integer `-1`, expected u16\n"), std::string::npos) << negative;
}

TEST(TomlEvents, DeepNestingIsRefused) {
  // Checks the first line of the report and its last line, the message.
  const auto refused = [](std::string_view toml, std::string_view first_line) {
    const std::string error = error_of<model::Partition>(toml);
    EXPECT_EQ(error.substr(0, error.find('\n')), first_line);
    EXPECT_EQ(error.substr(error.rfind('\n', error.size() - 2) + 1), "recursion limit exceeded\n");
  };
  // "name = " takes seven columns, so column 264 is the 257th opening bracket.
  refused("name = " + std::string(100000, '[') + std::string(100000, ']') + "\n", "TOML parse error at line 1, column 264");
  std::string tables = "name = ";
  for (int i = 0; i < 100000; ++i) tables += "{a = ";
  // Each "{a = " takes five columns: 7 + 256 × 5 + 1 = 1288 is where the 257th brace begins.
  refused(tables, "TOML parse error at line 1, column 1288");
  std::string key = "a";
  for (int i = 0; i < 100000; ++i) key += ".a";
  // The parts sit at odd columns and the dots at even ones, so column 512 is the 256th dot, which
  // would begin a 257th part. The header's "[" shifts this to 513.
  refused(key + " = 1\n", "TOML parse error at line 1, column 512");
  refused("[" + key + "]\n", "TOML parse error at line 1, column 513");
  // Within the library's limit, values that are read are held to the reader's own limit.
  refused("name = " + std::string(200, '[') + std::string(200, ']') + "\n", "TOML parse error at line 1, column 135");
  // Under an unknown key nothing is read.
  EXPECT_TRUE(from_toml<model::Partition>("x = " + std::string(200, '[') + std::string(200, ']') + "\nname = 'P'\n"));
}

// The parser keeps the tables that headers made implicitly, those made by dotted keys and the
// arrays of tables as sets; which texts it accepts follows the TOML rules all the same.
TEST(TomlEvents, HeadersAndDottedKeysDefineEachTableOnce) {
  // A table made implicitly by a header, as [zz.a] by [zz.a.b], may be defined once later. A table
  // made by dotted keys, or one already defined, may not be reopened by a header. An inline array
  // cannot be extended by [[zz]].
  const struct {
    std::string_view body;  // under a key the record does not have
    bool valid;
  } cases[] = {
      {"[[zz]]\n[[zz.y]]\n[[zz.y]]\n[[zz]]\n[[zz.y]]\n", true},
      {"[[zz.x]]\n[zz.x.y]\n[[zz.x]]\n[zz.x.y]\n", true},
      {"[zz.a.b]\n[zz.a]\n", true},
      {"[zz]\na.b = 1\na.c = 2\n", true},
      {"[[zz]]\na.b = 1\n[[zz]]\na.b = 1\na.c = 1\n", true},
      {"[zz.a]\nb.c = 1\n[zz.a.d]\n", true},
      {"[zz.a]\n[zz.a]\n", false},
      {"[zz.a.b]\n[zz.a]\n[zz.a]\n", false},
      {"zz = [{a = 1}]\n[[zz]]\n", false},
      {"[[zz]]\n[zz]\n", false},
      {"[[zz]]\n[[zz.y]]\n[zz.y]\n", false},
      {"[zz]\na.b = 1\n[zz.a]\n", false},
      {"[zz.a]\nb = 1\n[zz]\na.c = 1\n", false},
  };
  for (const auto& [body, valid] : cases) {
    // "name = 'P'" comes first so that only the body decides success.
    const std::string text = "name = 'P'\n" + std::string(body);
    const auto result = from_toml<model::Partition>(text);
    EXPECT_EQ(result.record.has_value(), valid) << body << result.error;
    if (!valid) {
      // Every refused case must be refused as a redefinition, not for some other reason.
      EXPECT_NE(result.error.find("cannot redefine"), std::string::npos) << result.error;
    }
  }
}

}  // namespace
