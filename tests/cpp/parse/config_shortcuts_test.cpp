#include <gtest/gtest.h>

#include <initializer_list>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/from_parsed.hpp"
#include "core/model/records.hpp"
#include "core/parse/config.hpp"
#include "core/parse/kept_keywords.hpp"
#include "core/parse/pool_properties.hpp"
#include "core/parse/virtual_properties.hpp"
#include "core/serial/json_writer.hpp"
#include "test_support.hpp"

namespace corvane::parse {
namespace {

using testing::name_of;
using testing::outcome_of;
using testing::report_text;

// Every field of every kept stanza, through the owned records and their JSON.
std::string records_of(const ParsedConfig& parsed) { return serial::to_json(model::from_parsed(parsed)); }

// `fast`: what a parse_config of `text` gave.
// The report of the reading too, when one is given: the same stanzas met and values refused.
void expect_same_as_literal_reading(std::string_view text, const ParseResult<ParsedConfig>& fast,
                                    const ReadReport* fast_report = nullptr) {
  ReadReport literal_report(text, false);
  const auto literal = parse_config_literally(text, &literal_report);
  ASSERT_EQ(outcome_of(fast), outcome_of(literal)) << text;
  if (fast.ok()) {
    EXPECT_EQ(fast.rest().data(), literal.rest().data()) << text;
    EXPECT_EQ(records_of(fast.value()), records_of(literal.value())) << text;
  }
  if (fast_report != nullptr) {
    EXPECT_EQ(report_text(*fast_report), report_text(literal_report)) << text;
    EXPECT_TRUE(fast_report->stanzas == literal_report.stanzas && fast_report->errors == literal_report.errors &&
                fast_report->refused == literal_report.refused)
        << text;
  }
}

void expect_same_as_literal_reading(std::string_view text) {
  ReadReport report(text, false);
  const auto fast = parse_config(text, report);
  expect_same_as_literal_reading(text, fast, &report);
}

TEST(ConfigShortcuts, HandWrittenTextsReadAsTheGrammarSays) {
  const std::string_view texts[] = {
      "",
      "word\n{\n a\n}\nltm pool p { }\n",  // a word block whose brace is on the next line
      "metadata {\n    ltm pool hidden {\n}\nltm pool seen { }",
      "metadata\n  {\n    ltm pool hidden { }\n}\n",
      "word \t {\n a\n}\n",
      "ltm monitor m {\n    interval 5\n    metadata {\n        x\n    }\n}\nltm pool p { }\n",
      "{ a b }\n{ unclosed\nltm pool p { }\n",
      "plain\r\nlines\r\n  only\r\n",
      "x ltm pool a { }\nltm pool b { }",
      "ltm virtual v {\n    destination /Common/1.1.1.1:80\n    stickiness {\n        s\n    }\n"
      "    { b }\n    odd line\n}\n",
      "ltm pool p {\n    members {\n        m:80 {\n            address 1.1.1.1\n            extra {\n"
      "                y\n            }\n        }\n    }\n    on-failure reset\n}\n",
      "ltm snatpo",
      "ltm pool a { }\n\t  ltm snatpool s {\n members { x }\n",
      "auth partition P {\n default-route-domain 70000\n}\nauth partition Common { }\n",
      // Nested blocks skipped whole, one brace short, never balanced, and under known block keys.
      "ltm virtual v {\n    persist {\n        /Common/s {\n            default yes\n        }\n    }\n"
      "    pool /Common/p\n}\n",
      "ltm pool p {\n    members {\n        m:80 {\n            metadata {\n                source {\n"
      "                    value declaration\n                }\n            }\n            address 1.1.1.1\n"
      "        }\n    }\n    x { y { } }\n    monitor m\n}\n",
      "ltm virtual v {\n    a {\n        b {\n    }\n    pool p\n}\nltm pool q { }\n",
      "ltm virtual v {\n    a {\n        b {\n    pool p\n",
      "ltm virtual v {\n    rules { a { b } }\n    pool p\n}\n",
      "ltm pool p {\n    members {\n        m { fqdn { a { b } } }\n    }\n}\n",
  };
  for (std::string_view text : texts) expect_same_as_literal_reading(text);
}

// Plain lines are skipped sixty-four bytes at a time; each shape is met at every offset of such
// a block, after lines of every length.
constexpr std::string_view shapes_after_plain_lines[] = {
    "word\n{\n a\n}\nltm pool p { }\n",
    "word\n\n  \t {\n a\n}\n",
    "word  {\n a\n b c\t}\nltm pool p { }\n",
    "word {\n a\n b}\nltm pool p { }\n",
    "word {\n a\n b }\n}\n",
    "word {}\n{ x }\n",
    "two words {\n a\n}\nltm pool p { }\n",
    "  ltm pool p {\n members {\n m:80 { }\n }\n}\n",
    "\tauth partition P { }\n",
    "ltm profile x /Common/y {\n    limits {\n        a 1\n    }\n}\nltm pool p { }\n",
    "x{ {\n}\n",
    "ltm snat",
    "l",
    "word",
    "word {\n never closed\n",
};

// `shape` after two plain lines, the second indented by `pad` blanks: over `pads` of them, the shape
// begins at every offset of a block.
std::string after_plain_lines(std::string_view shape, int pad) {
  std::string text = "a b\r\n";
  text.append(static_cast<std::size_t>(pad), pad % 3 == 0 ? '\t' : ' ');
  text += "line\n";
  text += shape;
  return text;
}

constexpr int pads = 80;

TEST(ConfigShortcuts, ShapesAfterPlainLinesReadAsTheGrammarSaysAtEveryOffset) {
  for (std::string_view shape : shapes_after_plain_lines) {
    for (int pad = 0; pad < pads; ++pad) expect_same_as_literal_reading(after_plain_lines(shape, pad));
    if (::testing::Test::HasFailure()) break;
  }
}

// Lines of every shape near each of `keys`, drawn from a level's own table: a value, none, a
// value that does not convert, a longer word, and blocks that read, that hold a block, and that
// do not close on their line. Then `others`, lines of shapes no key gives.
std::vector<std::string> lines_near(std::span<const std::string_view> keys, std::initializer_list<std::string_view> others) {
  std::vector<std::string> lines;
  for (std::string_view k : keys) {
    const std::string key(k);
    for (std::string_view shape : {
             " 10.0.0.1", "\t7  ", "", " ", " 70000", " x y", "s 1", "-x 1", " {\n    name x\n    type automap\n}",
             "\n{ v2 }", " {\n}", " { /Common/tcp { context all } }", " {\n    a {\n        b c\n    }\n}",
             " {\n    /Common/tcp { }\n    http {\n        context clientside\n    }\n}", " { a b}", "{ a }",
         }) {
      lines.push_back(key + std::string(shape));
    }
  }
  for (std::string_view other : others) lines.emplace_back(other);
  return lines;
}

TEST(ConfigShortcuts, RandomPoolMembersReadAsTheGrammarSays) {
  // Members are read in one pass when they have the usual shape; these lines give them every
  // shape near it.
  const std::vector<std::string> lines = lines_near(
      member_property_keys(), {"connection-limit 0", "metadata {\n    a {\n        value b\n    }\n}",
                               "fqdn {\n    autopopulate enabled\n}", "word\n{ }", "word  \n  {\n}", "x {y}",
                               "address 1 }", "}{", "}\n{ }", "", "lonely", "a b c", "  ", "# note"});
  const std::string_view names[] = {"/Common/10.0.0.1:80", "m:80", "m", "/P/2001:db8::1.443", "}", "a{b"};
  std::mt19937 random(7);
  std::uniform_int_distribution<std::size_t> line(0, lines.size() - 1);
  std::uniform_int_distribution<std::size_t> name(0, std::size(names) - 1);
  std::uniform_int_distribution<int> count(0, 6);
  for (int round = 0; round < 5000; ++round) {
    std::string text = "ltm pool /Common/p {\n    members {\n";
    for (int member = count(random); member > 0; --member) {
      text += std::string("        ") + std::string(names[name(random)]) + (count(random) == 0 ? "{" : " {") + "\n";
      for (int property = count(random); property > 0; --property) {
        text += std::string(count(random) == 0 ? "\t" : "            ") + lines[line(random)] +
                (count(random) == 0 ? "\r\n" : "\n");
      }
      text += count(random) == 0 ? "        } " : "        }\n";
    }
    text += "    }\n    monitor /Common/http\n}\nltm pool q { }\n";
    expect_same_as_literal_reading(text);
    if (::testing::Test::HasFailure()) break;
  }
}

TEST(ConfigShortcuts, RandomPoolPropertiesReadAsTheGrammarSays) {
  const std::vector<std::string> lines =
      lines_near(pool_property_keys(), {"members {\n    m:80 {\n        address 1\n    }\n}", "members {\n    # c\n}",
                                        "metadata\n{\n x\n}", "x {", "}{", "lonely", ""});
  std::mt19937 random(13);
  std::uniform_int_distribution<std::size_t> line(0, lines.size() - 1);
  std::uniform_int_distribution<int> count(0, 8);
  for (int round = 0; round < 3000; ++round) {
    std::string text = "ltm pool /Common/p {\n";
    for (int property = count(random); property > 0; --property) {
      text += "    " + lines[line(random)] + (count(random) == 0 ? "\r\n" : "\n");
    }
    text += "}\nltm pool q { }\n";
    expect_same_as_literal_reading(text);
    if (::testing::Test::HasFailure()) break;
  }
}

TEST(ConfigShortcuts, RandomVirtualServerPropertiesReadAsTheGrammarSays) {
  // Lines without braces are read by the rows alone; these give every shape near them.
  const std::vector<std::string> lines = lines_near(
      virtual_property_keys(), {"disabled-by-x", "vlans {\n    v1\n}", "rules { /Common/r }",
                                "policies {\n    p1 {\n        a b\n    }\n}",
                                "source-address-translation {\n    pool /Common/s\n    type snat\n}",
                                "persist {\n    /Common/c {\n        default yes\n    }\n}", "metadata\n{\n x\n}",
                                "word {y}", "x {", "}{", "}\n{ }", "lonely", "a b c", "", "# note"});
  std::mt19937 random(11);
  std::uniform_int_distribution<std::size_t> line(0, lines.size() - 1);
  std::uniform_int_distribution<int> count(0, 8);
  for (int round = 0; round < 5000; ++round) {
    std::string text = "ltm virtual /Common/v {\n";
    for (int property = count(random); property > 0; --property) {
      text += std::string(count(random) == 0 ? "\t" : "    ") + lines[line(random)] +
              (count(random) == 0 ? "\r\n" : "\n");
    }
    text += count(random) == 0 ? "} ltm pool q { }\n" : "}\nltm pool q { }\n";
    expect_same_as_literal_reading(text);
    if (::testing::Test::HasFailure()) break;
  }
}

// Pieces of random texts that open, close and interrupt stanzas, blocks and lines in every order:
// the kept stanzas' keywords (from their table) whole and cut short, and pieces no table gives.
std::vector<std::string> make_random_text_pieces() {
  std::vector<std::string> pieces;
  for (const KeptKeyword& keyword : kept_keywords) {
    const std::string text(keyword.text);
    for (std::size_t cut : {std::size_t{1}, std::size_t{2}, text.find(' '), text.find(' ') + 2, text.size() - 1}) {
      pieces.push_back(text.substr(0, cut));
    }
    pieces.push_back(text + " ");
  }
  for (std::string_view piece : {
           "v", "/Common/x", "members", "metadata", "destination /Common/1.1.1.1:80", "pool p",
           "description \"d e\"", "address 1.1.1.1", "profiles", "context clientside", "\"q\"", "{", "}",
           "{ }", " ", "  ", "\t", "\n", "\n", "\r\n", "\n    ", "x y", "# c", "metadata {\n",
           "ltm pool p { }\n", "ltm virtual v {\n pool p\n}\n", "ltm snatpool s { members { a } }\n",
           "persist {\n", "a { b { } }", "{ {", "} }", "fqdn {", "x{y{", "rules",
           // Runs that cross the sixty-four-byte blocks plain lines are skipped by.
           "                                        ", "\n\n\n\n\n\n\n\n", "w {\n",
           "ltm profile http /Common/h {\n    defaults-from /Common/http\n    limits {\n        count 64\n    }\n}\n",
       }) {
    pieces.emplace_back(piece);
  }
  return pieces;
}

const std::vector<std::string> random_text_pieces = make_random_text_pieces();

// A random text of up to `max_pieces` pieces.
std::string random_text(std::mt19937& random, int max_pieces) {
  std::uniform_int_distribution<std::size_t> piece(0, random_text_pieces.size() - 1);
  std::string text;
  for (int i = std::uniform_int_distribution<int>(0, max_pieces)(random); i > 0; --i) {
    text += random_text_pieces[piece(random)];
  }
  return text;
}

void expect_random_texts_read_as_literally(int rounds, int max_pieces, unsigned seed) {
  std::mt19937 random(seed);
  for (int round = 0; round < rounds; ++round) {
    expect_same_as_literal_reading(random_text(random, max_pieces));
    if (::testing::Test::HasFailure()) break;
  }
}

TEST(ConfigShortcuts, RandomTextsReadAsTheGrammarSays) { expect_random_texts_read_as_literally(20000, 40, 20261213); }

TEST(ConfigShortcuts, LongRandomTextsReadAsTheGrammarSays) { expect_random_texts_read_as_literally(3000, 300, 1213); }

// The skipped text is read by the widest kernel the processor runs; the others must read it alike.
TEST(ConfigShortcuts, EveryBlockKernelReadsAsTheGrammarSays) {
  for (const BlockKernel kernel : runnable_kernels()) {
    SCOPED_TRACE(name_of(kernel));
    for (std::string_view shape : shapes_after_plain_lines) {
      for (int pad = 0; pad < pads; ++pad) {
        const std::string text = after_plain_lines(shape, pad);
        expect_same_as_literal_reading(text, parse_config(text, kernel));
      }
    }
    std::mt19937 random(64);
    for (int round = 0; round < 1000; ++round) {
      const std::string text = random_text(random, round % 2 == 0 ? 40 : 300);
      expect_same_as_literal_reading(text, parse_config(text, kernel));
    }
    if (::testing::Test::HasFailure()) break;
  }
}

}  // namespace
}  // namespace corvane::parse
