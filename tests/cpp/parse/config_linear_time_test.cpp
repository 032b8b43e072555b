// Adversarial documents: each must parse in time linear in its size. The grammar taken
// literally rescans to the end of the text from every skipped line on some of these shapes.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <functional>
#include <string>

#include "core/parse/config.hpp"

namespace corvane::parse {
namespace {

std::string repeated(std::string_view piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

constexpr std::size_t lines = 100000;
constexpr std::size_t ten_mb = 10 * 1000 * 1000;

// Each shape is built only by the test that parses it (ctest runs every test in its own process).
struct Shape {
  const char* what;
  std::function<std::string()> text;
};

const std::vector<Shape>& shapes() {
  static const std::vector<Shape> all{
      {"a 10 MB single line", [] { return repeated("a", ten_mb); }},
      {"a 10 MB single line of opening braces", [] { return repeated("{ ", ten_mb / 2); }},
      {"a 10 MB single line of word blocks", [] { return repeated("a { ", ten_mb / 4); }},
      {"a 10 MB single line of virtual headers", [] { return "ltm virtual v {" + repeated(" a {", ten_mb / 4); }},
      {"unclosed virtual headers", [] { return repeated("ltm virtual x {\n", lines); }},
      {"unclosed pool headers", [] { return repeated("ltm pool x {\n", lines); }},
      {"unclosed SNAT pool headers", [] { return repeated("ltm snatpool x {\n", lines); }},
      {"unclosed partition headers", [] { return repeated("auth partition x {\n", lines); }},
      {"one-word block headers, no closing brace", [] { return repeated("a {\n", lines); }},
      {"one-word block headers, closed at the end by a touching brace", [] { return repeated("a {\n", lines) + "x}"; }},
      {"opening braces", [] { return repeated("{\n", lines); }},
      {"opening braces, then a closing one", [] { return repeated("{\n", lines) + "}\n"; }},
      {"unclosed members blocks", [] { return repeated("ltm pool p {\n members {\n", lines / 2); }},
      {"unclosed members", [] { return repeated("ltm pool p {\n members {\n  m {\n", lines / 3); }},
      {"unclosed fqdn blocks", [] { return repeated("ltm pool p { members { m { fqdn {\n", lines); }},
      {"fqdn blocks closed at the end", [] { return repeated("ltm pool p { members { m { fqdn {\n", lines) + "}\n"; }},
      {"unclosed address translation", [] { return repeated("ltm virtual v { source-address-translation {\n", lines); }},
      {"address translation closed at the end", [] { return repeated("ltm virtual v { source-address-translation {\n", lines) + "}\n"; }},
      {"unclosed rules lists", [] { return repeated("ltm virtual v { rules {\n", lines); }},
      {"rules lists closed at the end", [] { return repeated("ltm virtual v { rules {\n", lines) + "}\n"; }},
      {"SNAT pool members closed at the end", [] { return repeated("ltm snatpool s { members {\n", lines) + "}\n"; }},
      {"policies closed at the end", [] { return repeated("ltm virtual v { policies { p {\n", lines) + "}\n"; }},
      {"profiles", [] { return repeated("ltm virtual v { profiles {\n", lines) + "}\n"; }},
      {"a 10 MB virtual stanza", [] { return "ltm virtual v {\n" + repeated("    description some text here\n", ten_mb / 30) + "}\n"; }},
      {"a 10 MB unclosed virtual stanza", [] { return "ltm virtual v {\n" + repeated("    description some text here\n", ten_mb / 30); }},
      {"a 10 MB pool stanza", [] { return "ltm pool p {\n members {\n" + repeated("  m:80 {\n   address 1.1.1.1\n  }\n", ten_mb / 33) + " }\n}\n"; }},
      {"stanza headers whose shared block ends before a long unclosed tail", [] { return repeated("ltm virtual v { x {\n", lines / 2) + "}\n" + repeated(" description d\n", lines / 2); }},
      {"pool headers whose shared block ends before a long unclosed tail", [] { return repeated("ltm pool p { x {\n", lines / 2) + "}\n" + repeated(" description d\n", lines / 2); }},
      {"member headers whose shared block ends before a long unclosed tail", [] { return repeated("ltm pool p { members { m { x {\n", lines / 2) + "}\n" + repeated(" address d\n", lines / 2); }},
      {"members sharing a tail of members", [] { return repeated("ltm pool p { members { m { x {\n", lines / 2) + "}\n}\n" + repeated(" n {\n address d\n }\n", lines / 4); }},
  };
  return all;
}

class ConfigLinearTime : public ::testing::TestWithParam<std::size_t> {};

TEST_P(ConfigLinearTime, ParsesQuickly) {
  const Shape& shape = shapes()[GetParam()];
  const std::string text = shape.text();
  const auto start = std::chrono::steady_clock::now();
  auto result = parse_config(text);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(result.ok()) << shape.what;
  // Alone, each shape parses in under a second in the sanitized build; the bound leaves room for
  // parallel test runs on a busy machine. Quadratic behaviour on these sizes takes minutes.
  EXPECT_LT(took.count(), 5.0) << shape.what;
}

INSTANTIATE_TEST_SUITE_P(Shapes, ConfigLinearTime, ::testing::Range<std::size_t>(0, shapes().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                           std::string name;
                           for (const char* c = shapes()[info.param].what; *c != 0; ++c) {
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace corvane::parse
