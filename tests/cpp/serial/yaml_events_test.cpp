// The YAML reader: scalar kinds by style, positions, documents, aliases, diagnostics kept quiet,
// and deep input.
#include "core/serial/yaml_events.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/serial/readers.hpp"

namespace {

using namespace corvane;
using serial::from_yaml;

template <class R>
std::string error_of(std::string_view yaml) {
  const auto result = from_yaml<R>(yaml);
  EXPECT_FALSE(result.record.has_value()) << yaml;
  return result.error;
}

model::Partition partition(std::string_view yaml) {
  auto result = from_yaml<model::Partition>(yaml);
  EXPECT_TRUE(result) << yaml << " -> " << result.error;
  return result.record.value_or(model::Partition{});
}

TEST(YamlEvents, ReadsBlockAndFlowForms) {
  const auto block = partition("name: P\ndefault-route-domain: 5\ndescription: |\n  two\n  lines\n");
  EXPECT_EQ(block.name, "P");
  EXPECT_EQ(block.rd, 5);
  EXPECT_EQ(block.description, "two\nlines\n");

  const auto flow = partition("{name: P, comment: [1, {a: b}], default-route-domain: 0x10}");
  EXPECT_EQ(flow.rd, 16);
  const auto sequence = partition("- P1\n- 5\n");
  EXPECT_EQ(sequence.name, "P1");
  EXPECT_EQ(sequence.rd, 5);

  const auto ltm = from_yaml<model::LTM>("partitions: []\nvirtual_servers: []\npools: []\nsnat_pools: []\n");
  ASSERT_TRUE(ltm) << ltm.error;
  const auto members = from_yaml<model::SnatPool>("name: /Common/sp1\nmembers:\n- /Common/10.1.1.1\n- /Common/10.1.1.2\n");
  ASSERT_TRUE(members) << members.error;
  EXPECT_EQ(members.record->members, (std::vector<std::string>{"/Common/10.1.1.1", "/Common/10.1.1.2"}));
}

// Quoted scalars are always text; plain ones are resolved, and text must not come as another kind.
TEST(YamlEvents, QuotedScalarsAreTextPlainOnesAreResolved) {
  const struct {
    std::string_view value;
    std::string_view name;
  } texts[] = {
      {"'true'", "true"}, {"\"null\"", "null"}, {"'~'", "~"}, {"'42'", "42"}, {"''", ""},
      {"!!str 42", "42"}, {"! 42", "42"}, {"\"a\\tb\"", "a\tb"}, {"'it''s'", "it's"},
      {"yes", "yes"}, {"1_000", "1_000"}, {"/Common/web", "/Common/web"},
  };
  for (const auto& c : texts) EXPECT_EQ(partition("name: " + std::string(c.value) + "\n").name, c.name) << c.value;

  const struct {
    std::string_view value;
    std::string_view error;
  } others[] = {
      {"true", "invalid type: boolean `true`, expected a string at line 1 column 7"},
      {"~", "invalid type: null, expected a string at line 1 column 7"},
      {"42", "invalid type: integer `42`, expected a string at line 1 column 7"},
      {"1e3", "invalid type: floating point `1000.0`, expected a string at line 1 column 7"},
      {".nan", "invalid type: floating point `NaN`, expected a string at line 1 column 7"},
      {"[a]", "invalid type: sequence, expected a string at line 1 column 7"},
  };
  for (const auto& c : others) {
    EXPECT_EQ(error_of<model::Partition>("name: " + std::string(c.value) + "\n"), c.error) << c.value;
  }
  // An empty value is null; it has no place of its own, so the last one seen (its key) is used.
  EXPECT_EQ(error_of<model::Partition>("name:\n"), "invalid type: null, expected a string at line 1 column 1");
}

TEST(YamlEvents, NumbersAndTheirBounds) {
  const struct {
    std::string_view value;
    std::uint16_t rd;
  } accepted[] = {{"0", 0}, {"65535", 65535}, {"0o17", 15}, {"0xFFFF", 65535}, {"+7", 7}, {"-0", 0}};
  for (const auto& c : accepted) {
    EXPECT_EQ(partition("name: P\ndefault-route-domain: " + std::string(c.value)).rd, c.rd) << c.value;
  }
  const struct {
    std::string_view value;
    std::string_view error;
  } refused[] = {
      {"65536", "invalid value: integer `65536`, expected u16"},
      {"-1", "invalid value: integer `-1`, expected u16"},
      {"0x10000", "invalid value: integer `65536`, expected u16"},
      {"0x10000000000000000", "invalid value: integer `0x10000000000000000`, expected u16"},
      {".inf", "invalid type: floating point `inf`, expected u16"},
  };
  for (const auto& c : refused) {
    EXPECT_EQ(error_of<model::Partition>("name: P\ndefault-route-domain: " + std::string(c.value)),
              std::string(c.error) + " at line 2 column 23")
        << c.value;
  }
  // The place of a quoted scalar is that of its first character inside the quotes.
  EXPECT_EQ(error_of<model::Partition>("name: P\ndefault-route-domain: '5'"),
            R"(invalid type: string "5", expected u16 at line 2 column 24)");
}

TEST(YamlEvents, FieldErrorsPointAtWhatTheyConcern) {
  const struct {
    std::string_view yaml;
    std::string_view error;
  } cases[] = {
      {"default-route-domain: 5\n", "missing field `name` at line 1 column 1"},
      {"comment: x\npartition:\n  rd: 1\n", "missing field `name` at line 1 column 1"},
      {"x: 1\n\n  \nname: a\nname: b\n", "duplicate field `name` at line 5 column 1"},
      {"[]", "invalid length 0, expected struct Partition with 3 elements at line 1 column 1"},
      {"- P\n- 1\n- d\n- e\n", "invalid length 4, expected struct Partition with 3 elements at line 1 column 1"},
      {"? [a]\n: 1\n", "invalid type: sequence, expected a field name at line 1 column 3"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of<model::Partition>(c.yaml), c.error) << c.yaml;

  EXPECT_EQ(error_of<model::Pool>("name: web\nmembers:\n  - name: a\n  - ratio: 2\n"),
            "missing field `name` at line 4 column 5");
  EXPECT_EQ(error_of<model::Pool>("name: web\nmembers:\n  - name: a\n    fqdn: [x, y, z]\n"),
            "invalid length 3, expected struct MemberFqdn with 2 elements at line 4 column 11");
}

TEST(YamlEvents, DocumentsAliasesAndEmptyInput) {
  EXPECT_EQ(error_of<model::Partition>("name: a\n---\nname: b\n"), "the input holds more than one document at line 2 column 1");
  EXPECT_EQ(partition("---\nname: a\n...\n").name, "a");
  EXPECT_EQ(error_of<model::Partition>(""), "invalid type: null, expected struct Partition");
  EXPECT_EQ(error_of<model::Partition>("# only a comment\n"), "invalid type: null, expected struct Partition");
  EXPECT_EQ(error_of<model::MemberFqdn>("---\n"), "invalid type: null, expected struct MemberFqdn at line 1 column 1");

  // Anchors are harmless; aliases are refused (placed at the alias name), so a bomb of them
  // builds nothing.
  EXPECT_EQ(partition("name: &n P\n").name, "P");
  EXPECT_EQ(error_of<model::Partition>("name: &n P\ndescription: *n\n"), "aliases are not supported at line 2 column 15");
  std::string bomb = "a: &a [x, x, x, x, x, x, x, x, x]\n";
  for (char c = 'b'; c <= 'z'; ++c) {
    bomb += std::string(1, c) + ": &" + c + " [*" + static_cast<char>(c - 1) + ", *" + static_cast<char>(c - 1) + "]\n";
  }
  EXPECT_EQ(error_of<model::Partition>(bomb), "aliases are not supported at line 2 column 9");
}

TEST(YamlEvents, SyntaxErrorsAreCollectedNotPrinted) {
  testing::internal::CaptureStderr();
  const std::string unclosed = error_of<model::Partition>("name: [P\n");
  const std::string nested = error_of<model::Partition>("name: a: b\n");
  const std::string tab = error_of<model::Partition>("name:\n\t- a\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(unclosed, "flow sequence without a closing bracket at line 2 column 1");
  EXPECT_EQ(nested, "invalid nested block mapping on the same line at line 1 column 8");
  EXPECT_NE(tab.find(" at line 2 column "), std::string::npos) << tab;
}

// Ill-formed UTF-8 is refused before the parser sees it (it can loop forever on some).
TEST(YamlEvents, IllFormedUtf8IsRefused) {
  EXPECT_EQ(error_of<model::Partition>("%-\xBB"), "invalid UTF-8 at line 1 column 3");
  EXPECT_EQ(error_of<model::Partition>("name: \xC3\xA9\n\xC3\xA9\xED\xA0\x80"), "invalid UTF-8 at line 2 column 2");
}

TEST(YamlEvents, DeepNestingIsRefusedWithItsPosition) {
  EXPECT_EQ(error_of<model::Partition>(std::string(100000, '[') + std::string(100000, ']')),
            "recursion limit exceeded at line 1 column 129");
  std::string maps;
  for (int i = 0; i < 100000; ++i) maps += "{name: ";
  maps += "x" + std::string(100000, '}');
  EXPECT_EQ(error_of<model::Partition>(maps), "recursion limit exceeded at line 1 column 897");
  std::string ltm = "partitions: " + std::string(100000, '[');
  EXPECT_EQ(error_of<model::LTM>(ltm), "recursion limit exceeded at line 1 column 140");

  // Under an unknown key nothing is read, so no limit applies.
  EXPECT_EQ(partition("skip: " + std::string(100000, '[') + std::string(100000, ']') + "\nname: P\n").name, "P");
}

}  // namespace
