// The YAML reader: scalar kinds by style, positions, documents, anchors and aliases, repeated
// keys, forbidden characters, diagnostics kept quiet, and deep input.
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
  EXPECT_EQ(members.record->members, (model::List<model::Text>{"/Common/10.1.1.1", "/Common/10.1.1.2"}));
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
  // An empty value is null, placed just after its colon.
  EXPECT_EQ(error_of<model::Partition>("name:\n"), "invalid type: null, expected a string at line 1 column 6");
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
  // The place of a quoted scalar is that of its opening quote.
  EXPECT_EQ(error_of<model::Partition>("name: P\ndefault-route-domain: '5'"),
            R"(invalid type: string "5", expected u16 at line 2 column 23)");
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

TEST(YamlEvents, DocumentsAndEmptyInput) {
  EXPECT_EQ(error_of<model::Partition>("name: a\n---\nname: b\n"), "the input holds more than one document at line 2 column 1");
  EXPECT_EQ(partition("---\nname: a\n...\n").name, "a");
  EXPECT_EQ(error_of<model::Partition>(""), "invalid type: null, expected struct Partition");
  EXPECT_EQ(error_of<model::Partition>("# only a comment\n"), "invalid type: null, expected struct Partition");
  EXPECT_EQ(error_of<model::MemberFqdn>("---\n"), "invalid type: null, expected struct MemberFqdn at line 2 column 1");
}

// What the readers need of YAML 1.2, each in a small document read into a partition.
TEST(YamlEvents, ReadsTheYamlFormsRecordsNeed) {
  const struct {
    std::string_view yaml;
    std::string_view name;
    std::string_view description;
  } cases[] = {
      {"%YAML 1.2\n---\nname: P\n", "P", ""},                                // version directive
      {"%TAG !e! tag:example.com,2000:\n---\nname: !e!x P\n", "P", ""},       // tag directive, custom tag
      {"--- \nname: P\n...\n", "P", ""},                                     // document markers
      {"\xEF\xBB\xBFname: P\n", "P", ""},                                      // byte order mark
      {"name: P\r\ndescription: d\r\n", "P", "d"},                            // CRLF line breaks
      {"name: P # a comment\n# another\ndescription: d\n", "P", "d"},         // comments
      {"{name: P, description: d}\n", "P", "d"},                             // flow mapping
      {"? name\n: P\n", "P", ""},                                             // explicit key
      {"name: 'it''s'\n", "it's", ""},                                        // single quotes
      {"name: \"a\\x41\\u00e9\\n\"\n", "aA\xC3\xA9\n", ""},                    // double-quoted escapes
      {"name: \"two\n  lines\"\n", "two lines", ""},                           // a line break folded in quotes
      {"name: |\n  a\n  b\n", "a\nb\n", ""},                                    // literal, clipped
      {"name: |-\n  a\n\n", "a", ""},                                           // literal, stripped
      {"name: |+\n  a\n\n", "a\n\n", ""},                                       // literal, kept
      {"name: >\n  a\n  b\n\n  c\n", "a b\nc\n", ""},                            // folded
      {"name: |2\n   a\n", " a\n", ""},                                         // indentation indicator
      {"name: !!str 5\n", "5", ""},                                           // standard tag
      {"name:\n  - not\n  - text\n", "", ""},                                 // a block sequence (refused)
  };
  for (const auto& c : cases) {
    const auto result = from_yaml<model::Partition>(c.yaml);
    if (c.name.empty()) {
      EXPECT_EQ(result.error, "invalid type: sequence, expected a string at line 2 column 3") << c.yaml;
      continue;
    }
    ASSERT_TRUE(result) << c.yaml << " -> " << result.error;
    EXPECT_EQ(result.record->name, c.name) << c.yaml;
    if (!c.description.empty()) {
      EXPECT_EQ(result.record->description, c.description) << c.yaml;
    }
  }
}

// Text written with runs of doubled apostrophes reads back exactly, whatever the run.
TEST(YamlEvents, ApostropheRunsReadBackExactly) {
  for (std::size_t run = 0; run <= 8; ++run) {
    const std::string apostrophes(run, '\'');
    const std::string name = "\"Shop " + apostrophes + "front, pl";
    for (const std::string& text : {name, name + "'", "'" + name, apostrophes + "x"}) {
      std::string quoted = "'";
      for (char c : text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
      quoted += "'";
      EXPECT_EQ(std::string_view(partition("name: " + quoted + "\n").name), text) << quoted;
    }
  }
}

// Characters outside YAML's printable set are refused with their place, never cut off.
TEST(YamlEvents, ForbiddenCharactersAreRefusedWithTheirPlace) {
  const struct {
    std::string_view yaml;
    std::string_view error;
  } cases[] = {
      {std::string_view("name: a\0b\n", 10), "control characters are not allowed (#x0) at line 1 column 8"},
      {"name: a\x01\n", "control characters are not allowed (#x1) at line 1 column 8"},
      {"name: P\ndescription: a\x7F\n", "control characters are not allowed (#x7F) at line 2 column 15"},
      {"name: \xC3\xA9\xC2\x9F\n", "control characters are not allowed (#x9F) at line 1 column 8"},
      {"name: a\xEF\xBF\xBE\n", "control characters are not allowed (#xFFFE) at line 1 column 8"},
      {"%-\xBB", "invalid leading UTF-8 octet (#xBB) at line 1 column 3"},
      {"name: \xC3\xA9\n\xC3\xA9\xED\xA0\x80", "invalid Unicode character (#xD800) at line 2 column 2"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of<model::Partition>(c.yaml), c.error) << c.yaml;
  // Tabs and text beyond ASCII are printable.
  EXPECT_EQ(partition("name: \"a\tb \xE2\x82\xAC \xF0\x9F\x98\x80\"\n").name, "a\tb \xE2\x82\xAC \xF0\x9F\x98\x80");
}

TEST(YamlEvents, AliasesReplayTheNodesTheyName) {
  EXPECT_EQ(partition("name: &n P\ndescription: *n\n").description, "P");
  const auto pool =
      from_yaml<model::Pool>("x: &m {name: a, ratio: 3}\nname: web\nmembers: [*m, *m]\ndescription: &d d\nmonitor: *d\n");
  ASSERT_TRUE(pool) << pool.error;
  ASSERT_EQ(pool.record->members.size(), 2u);
  EXPECT_EQ(pool.record->members[1].name.val(), "a");
  EXPECT_EQ(pool.record->members[1].ratio, 3);
  EXPECT_EQ(pool.record->monitor, "d");
  // A later anchor of the same name takes over from there on.
  EXPECT_EQ(partition("a: &n [&n P, *n]\nname: *n\n").name, "P");
  // A replayed value is checked like any other, and its faults show at the alias.
  EXPECT_EQ(error_of<model::Partition>("x: &n [1]\nname: *n\n"), "invalid type: sequence, expected a string at line 2 column 7");

  const struct {
    std::string_view yaml;
    std::string_view error;
  } refused[] = {
      {"name: *n\n", "unknown anchor `n` at line 1 column 7"},
      {"x: &n [a, *n]\nname: P\n", "alias `n` inside the node it names at line 1 column 11"},
  };
  for (const auto& c : refused) EXPECT_EQ(error_of<model::Partition>(c.yaml), c.error) << c.yaml;
}

// A few lines can stand for billions of events: replaying is limited to ten times the document's
// own node events plus 10,000.
TEST(YamlEvents, AliasExpansionHasABudget) {
  std::string bomb = "a: &a [x, x, x, x, x, x, x, x, x]\n";
  for (char c = 'b'; c <= 'z'; ++c) {
    bomb += std::string(1, c) + ": &" + c + " [*" + static_cast<char>(c - 1) + ", *" + static_cast<char>(c - 1) + "]\n";
  }
  bomb += "name: P\n";
  EXPECT_EQ(error_of<model::Partition>(bomb), "alias expansion limit exceeded at line 10 column 12");

  // Nested aliases within the budget.
  EXPECT_EQ(partition("a: &a [x, x]\nb: &b [*a, *a]\nc: &c [*b, *b]\nd: [*c, *c, *c, *c]\nname: P\n").name, "P");
  // The budget counts the whole document, also what comes after the aliases: 11 replays of 2,002
  // events are within ten times the document's own 4,000 and more.
  std::string late = "a: &a [";
  for (int i = 0; i < 2000; ++i) late += "x, ";
  late += "x]\nb: [";
  for (int i = 0; i < 10; ++i) late += "*a, ";
  late += "*a]\nc: [";
  for (int i = 0; i < 2000; ++i) late += "y, ";
  late += "y]\nname: P\n";
  EXPECT_EQ(partition(late).name, "P");
}

TEST(YamlEvents, RepeatedKeysAreRefusedInEveryMapping) {
  const struct {
    std::string_view yaml;
    std::string_view error;
  } cases[] = {
      {"name: a\nname: b\n", "duplicate field `name` at line 2 column 1"},
      {"x: 1\nname: P\nx: 2\n", "duplicate key `x` at line 3 column 1"},
      {"name: P\nx: {a: 1, b: 2, a: 3}\n", "duplicate key `a` at line 2 column 17"},
      {"name: P\nx: {1: a, 0x1: b}\n", "duplicate key `0x1` at line 2 column 11"},
      {"name: P\nx:\n  ? [a, {b: 1, c: 2}]\n  : 1\n  ? [a, {c: 2, b: 1}]\n  : 2\n", "duplicate key at line 5 column 5"},
      {"name: P\nx: &k {a: 1}\nz: {*k : 1, {a: 1}: 2}\n", "duplicate key at line 3 column 13"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of<model::Partition>(c.yaml), c.error) << c.yaml;

  // Keys equal as text but not as values are different keys.
  EXPECT_EQ(partition("name: P\nx: {'1': a, 1: b, \"true\": c, true: d, ~: e, '': f}\n").name, "P");
}

TEST(YamlEvents, SyntaxErrorsAreCollectedNotPrinted) {
  testing::internal::CaptureStderr();
  const std::string unclosed = error_of<model::Partition>("name: [P\n");
  const std::string nested = error_of<model::Partition>("name: a: b\n");
  const std::string tab = error_of<model::Partition>("name:\n\t- a\n");
  // An unknown directive is refused where it stands, however long its line.
  const std::string directive = error_of<model::Partition>("%FOO " + std::string(100000, 'w') + "\n---\nname: P\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(unclosed, "did not find expected ',' or ']' at line 2 column 1, while parsing a flow sequence at line 1 column 7");
  EXPECT_EQ(nested, "mapping values are not allowed in this context at line 1 column 8");
  EXPECT_NE(tab.find(" at line 2 column "), std::string::npos) << tab;
  EXPECT_EQ(directive, "found unknown directive name at line 1 column 5, while scanning a directive at line 1 column 1");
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

  // Under an unknown key nothing is read, so no limit applies to block collections.
  std::string block = "skip:\n";
  for (int i = 0; i < 100000; ++i) block += "- ";
  EXPECT_EQ(partition(block + "x\nname: P\n").name, "P");
  // Flow collections cost the YAML parser time for each open level on every token, so their depth
  // is limited everywhere.
  EXPECT_EQ(error_of<model::Partition>("skip: " + std::string(100000, '[') + std::string(100000, ']') + "\nname: P\n"),
            "recursion limit exceeded at line 1 column 135");
  EXPECT_EQ(partition("skip: " + std::string(128, '[') + std::string(128, ']') + "\nname: P\n").name, "P");
}

}  // namespace
