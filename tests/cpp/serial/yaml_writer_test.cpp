/*
 * Checks to_yaml on model records: block mappings with sequences at their key's indentation,
 * quoting only where a plain scalar would read back differently, block scalars for line breaks,
 * refusal of text that is not valid UTF-8, and a round trip through readers following YAML 1.1 and
 * YAML 1.2 rules. to_yaml returns an optional string that is empty on failure. A YamlEmitter is
 * driven through begin_record, key, a value and end_record before finish returns the text.
 */
#include "core/serial/yaml_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "read_back.hpp"
#include "sample_records.hpp"

namespace corvane::serial {
namespace {

using testing::awkward_texts;
using testing::expected_tree;
using testing::read_yaml;
using testing::stored_path;
using testing::YamlRules;

// One expected document per record. written holds to_yaml's result, which is empty when writing
// failed, so each case asserts that it has a value before comparing.
struct Case {
  std::string_view what;
  std::optional<std::string> written;
  std::string_view expected;
};

TEST(YamlWriter, WritesBlockStyleWithSequencesAtTheirKeysIndentation) {
  model::Virtual policies;
  policies.policies = {{"/Common/asm", {"enabled", "legacy"}}, {"/Common/empty", {}}};
  policies.vlans_enabled = true;

  model::PoolMember member;
  member.name = stored_path("10.0.0.1:80");
  member.fqdn = {"enabled", "node.example"};
  model::Pool pool;
  pool.name = stored_path("web_pool");
  pool.members = {member};
  pool.monitor = "/Common/http";
  model::LTM configuration;
  configuration.pools = {pool};

  // Empty lists are written as [] and empty text as ''. A nested record indents two spaces under
  // its key, while sequence dashes stay at the key's own column. A list inside a list starts "- -
  // " on one line, with its further items indented two spaces.
  const Case cases[] = {
      {"partition", to_yaml(testing::partition_p5()), "name: P\ndefault-route-domain: 5\n"},
      {"empty LTM", to_yaml(model::LTM{}), "partitions: []\nvirtual_servers: []\npools: []\nsnat_pools: []\n"},
      {"empty snat pool", to_yaml(model::SnatPool{}), "name: ''\nmembers: []\n"},
      {"sample virtual", to_yaml(testing::sample_virtual()),
       "name: /Common/vs1\n"
       "destination: /Common/10.1.1.1:80\n"
       "partition: Common\n"
       "ip-protocol: tcp\n"
       "profiles:\n"
       "- name: /Common/tcp\n"
       "mask: 255.255.255.255\n"
       "pool: /Common/web_pool\n"
       "source-address-translation:\n"
       "  type: automap\n"
       "translate_address: enabled\n"
       "translate_port: enabled\n"
       "source: 0.0.0.0/0\n"},
      {"policies and a flag", to_yaml(policies),
       "name: ''\n"
       "destination: ''\n"
       "ip-protocol: ''\n"
       "mask: ''\n"
       "translate_address: ''\n"
       "translate_port: ''\n"
       "vlans_enabled: true\n"
       "source: ''\n"
       "policies:\n"
       "- - /Common/asm\n"
       "  - - enabled\n"
       "    - legacy\n"
       "- - /Common/empty\n"
       "  - []\n"},
      {"records nested in lists", to_yaml(configuration),
       "partitions: []\n"
       "virtual_servers: []\n"
       "pools:\n"
       "- name: web_pool\n"
       "  members:\n"
       "  - name: 10.0.0.1:80\n"
       "    fqdn:\n"
       "      autopopulate: enabled\n"
       "      name: node.example\n"
       "  monitor: /Common/http\n"
       "snat_pools: []\n"},
  };
  // ASSERT stops at the first case whose writing failed, since dereferencing an empty optional
  // would be undefined.
  for (const auto& c : cases) {
    ASSERT_TRUE(c.written.has_value()) << c.what;
    EXPECT_EQ(*c.written, c.expected) << c.what;
  }
}

TEST(YamlWriter, QuotesTextOnlyWhereAPlainScalarWouldReadBackDifferently) {
  // Single quotes are used for other kinds and for a leading or trailing space, ": ", " #", "- "
  // or "---", while an inner apostrophe stays plain. Line breaks give literal blocks with
  // chomping: |- strips, | clips one, |+ keeps all. A first line starting with a space adds the
  // explicit indent 2. Tabs, carriage returns, U+2028 and U+0085 force double quotes with escapes.
  const struct {
    std::string_view text;
    std::string_view expected;  // the document of a profile with that name
  } cases[] = {
      {"true", "name: 'true'\n"},
      {"null", "name: 'null'\n"},
      {"~", "name: '~'\n"},
      {"42", "name: '42'\n"},
      {"", "name: ''\n"},
      {"yes", "name: 'yes'\n"},
      {"1e3", "name: '1e3'\n"},
      {"0x1F", "name: '0x1F'\n"},
      {"12:30", "name: '12:30'\n"},
      {"2024-01-01", "name: '2024-01-01'\n"},
      {"it's", "name: it's\n"},
      {" lead", "name: ' lead'\n"},
      {"trail ", "name: 'trail '\n"},
      {"a: b", "name: 'a: b'\n"},
      {"a #b", "name: 'a #b'\n"},
      {"- x", "name: '- x'\n"},
      {"---", "name: '---'\n"},
      {"caf\xC3\xA9 \xE4\xB8\xAD", "name: caf\xC3\xA9 \xE4\xB8\xAD\n"},
      {"10.1.1.1", "name: 10.1.1.1\n"},
      {"multi\nline", "name: |-\n  multi\n  line\n"},
      {"trailing\n", "name: |\n  trailing\n"},
      // The document ends with a kept final line break: no "..." after it.
      {"kept\n\n", "name: |+\n  kept\n\n"},
      {" first\nsecond", "name: |2-\n   first\n  second\n"},
      {"a\tb", "name: \"a\\tb\"\n"},
      {"x\n ", "name: \"x\\n \"\n"},
      {"cr\rlf", "name: \"cr\\rlf\"\n"},
      {"ls\xE2\x80\xA8x", "name: \"ls\\Lx\"\n"},
      {"nel\xC2\x85x", "name: \"nel\\Nx\"\n"},
      // Characters above U+FFFF are written as they are, in the style the rest of the text asks.
      {"smile \xF0\x9F\x98\x80", "name: smile \xF0\x9F\x98\x80\n"},
      {"\xF0\x9F\x98\x80\n\xF0\x90\x80\x80", "name: |-\n  \xF0\x9F\x98\x80\n  \xF0\x90\x80\x80\n"},
      {"a\tb\xF0\x9F\x98\x80", "name: \"a\\tb\xF0\x9F\x98\x80\"\n"},
      {"\xEE\x90\x80\xEE\x80\x80\xEE\x80\x81", "name: \xEE\x90\x80\xEE\x80\x80\xEE\x80\x81\n"},
  };
  for (const auto& c : cases) {
    // Each text is written as a profile name with no context, so the document is a single "name:"
    // line or block.
    const auto written = to_yaml(model::Profile{model::Text(c.text), std::nullopt});
    ASSERT_TRUE(written.has_value()) << c.text;
    EXPECT_EQ(*written, c.expected) << c.text;
  }
}

// Output must have exactly the text's own line breaks, plus one for the "name:" line, plus one for
// the block header when a line break makes it literal. For 60 "word " and "end" (303 characters,
// no break) that is 1 line, and for the two-line text 1+1+1 = 3. Folding at any width would add
// lines.
TEST(YamlWriter, NeverFoldsLongText) {
  std::string words;
  for (int i = 0; i < 60; ++i) words += "word ";
  words += "end";
  for (const auto& text : {words, "'" + words, words + "\n" + words}) {
    const auto written = to_yaml(model::Profile{model::Text(text), std::nullopt});
    ASSERT_TRUE(written.has_value());
    const auto lines = std::count(written->begin(), written->end(), '\n');
    EXPECT_EQ(lines, std::count(text.begin(), text.end(), '\n') + 1 + (text.find('\n') != std::string::npos))
        << *written;
  }
}

// An empty optional emitted right after a key is written as null rather than leaving the key out.
TEST(YamlWriter, WritesAnAbsentOptionalThatIsKeptAsNull) {
  YamlEmitter emitter;
  emitter.begin_record();
  emitter.key("context");
  emit_value(emitter, std::optional<model::Text>{});
  emitter.end_record();
  EXPECT_EQ(emitter.finish(), "context: null\n");
}

// A stray 0xFF byte, or a three-byte sequence cut after two bytes, makes to_yaml return empty
// instead of a document.
TEST(YamlWriter, RefusesTextThatIsNotUtf8) {
  EXPECT_EQ(to_yaml(model::Profile{"bad\xFF", std::nullopt}), std::nullopt);
  EXPECT_EQ(to_yaml(model::Partition{"P", 0, "cut \xE4\xB8"}), std::nullopt);
}

TEST(YamlWriter, ReadsBackAsTheSameValuesUnderYaml11AndYaml12Rules) {
  model::SnatPool awkward;
  awkward.name = stored_path("/Common/awkward");
  awkward.members = awkward_texts();
  model::LTM configuration = testing::full_configuration();
  configuration.snat_pools.push_back(awkward);
  // The awkward texts appear as sequence items of a snat pool and as a partition's name and
  // description, so they are checked both in lists and as mapping values.
  for (const auto& text : awkward_texts()) configuration.partitions.push_back({text, 7, text});

  const auto yaml = to_yaml(configuration);
  ASSERT_TRUE(yaml.has_value());
  // Both rule sets must read the document into the tree expected_tree builds from the model, so no
  // quoting choice may rely on one YAML version alone.
  for (const auto rules : {YamlRules::v1_2, YamlRules::v1_1}) {
    const auto read = read_yaml(*yaml, rules);
    ASSERT_EQ(read.error, "") << *yaml;
    EXPECT_EQ(read.node, expected_tree(configuration)) << *yaml;
  }
  // Every text alone, last in its document, where a kept final line break meets the end.
  for (const auto& text : awkward_texts()) {
    // Each awkward text is also written on its own, so a trailing kept line break falls at the
    // very end of the document.
    const auto single = to_yaml(model::Profile{text, std::nullopt});
    ASSERT_TRUE(single.has_value()) << text;
    const auto read = read_yaml(*single, YamlRules::v1_2);
    ASSERT_EQ(read.error, "") << *single;
    EXPECT_EQ(read.node, expected_tree(model::Profile{text, std::nullopt})) << *single;
  }
}

}  // namespace
}  // namespace corvane::serial
