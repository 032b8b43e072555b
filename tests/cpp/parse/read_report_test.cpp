#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/parse/config.hpp"
#include "core/parse/read_report.hpp"
#include "test_support.hpp"

namespace corvane::parse {
namespace {

using testing::report_text;

std::string report_of(std::string_view text, bool ascii = false) {
  ReadReport report(text, ascii);
  EXPECT_TRUE(parse_config(text, report).ok());
  return report_text(report);
}

TEST(ReadReport, NamesEveryStanzaMetAndEveryValueRefused) {
  const std::string_view text =
      "ltm pool a {\n"                                     // 1
      "    members {\n"                                    // 2
      "        /Common/10.0.0.1:80 {\n"                    // 3
      "            ratio 70000\n"                          // 4: refused; a later line sets it
      "            priority-group abc\n"                   // 5: refused, the default kept
      "            ratio 3\n"                              // 6
      "        }\n"
      "    }\n"
      "    min-active-members\n"                           // 9: no value
      "}\n"
      "ltm virtual-address /Common/10.0.0.1 { }\n"         // 11: another kind
      "ltm virtual bad {\n"                                // 12: not read; its refusal is dropped
      "    destination\n"
      "    profiles { x }\n"
      "}\n"
      "ltm poolx { }\n"                                    // 16: read, the keyword runs into the name
      "  auth partition Tenant {\r\n"                      // 17
      "}\r\n"
      "ltm virtual v {\n"                                  // 19
      "    destination\n"                                  // 20: refused, a later line sets it
      "    destination /Tenant/10.0.0.2:80\n"
      "}\n"
      "ltm snatpool s {\n";                                // 23: cut off at the end
  EXPECT_EQ(report_of(text),
            "Common added\n"
            "pool 'a' line 1 character 0 read\n"
            "virtual 'bad' line 12 character 214 not read: Parsing Error: Error { input: \"profiles { x }\", code: Tag }\n"
            "pool 'x' line 16 character 269 read\n"
            "partition 'Tenant' line 17 character 285 read\n"
            "virtual 'v' line 19 character 313 read\n"
            "snatpool 's' line 23 character 383 not read: Parsing requires 1 bytes/chars\n"
            "stanza 0 line 4 ratio '70000' kept 3\n"
            "stanza 0 line 5 priority-group 'abc' kept 0\n"
            "stanza 0 line 9 min-active-members '' kept 0\n"
            "stanza 4 line 20 destination '' kept '/Tenant/10.0.0.2:80'\n");
}

TEST(ReadReport, CommonIsAddedOnlyWhenNoPartitionOfThatNameIsRead) {
  EXPECT_EQ(report_of(""), "Common added\n");
  EXPECT_EQ(report_of("auth partition Common { }\n"), "partition 'Common' line 1 character 0 read\n");
  EXPECT_EQ(report_of("auth partition common { }\n"), "Common added\npartition 'common' line 1 character 0 read\n");
}

TEST(ReadReport, PositionsCountCharactersAndEveryKindOfLineEnd) {
  // "é" is two bytes and one character; a lone carriage return ends a line, as CR LF does once.
  EXPECT_EQ(report_of("# é\rx\r\n\nltm pool é { }\nltm pool b { }\n"),
            "Common added\npool 'é' line 4 character 8 read\npool 'b' line 5 character 23 read\n");
}

// The positions the counter gives, with each kernel, against a count one byte at a time, on texts
// of line feeds, carriage returns, both together and multi-byte characters, at places long and
// short apart.
TEST(ReadReport, PositionCounterMatchesACountByteByByte) {
  for (const BlockKernel kernel : runnable_kernels()) {
  SCOPED_TRACE(testing::name_of(kernel));
  std::mt19937 random(5);
  const std::string_view pieces[] = {"\n", "\r", "\r\n", "é", "€", "a", "abcdefghijklmnopqrstuvwxyz0123456789", " "};
  std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const bool ascii_only = round % 2 == 0;
    for (int i = 0; i < 1200; ++i) {
      const std::string_view p = pieces[piece(random)];
      if (ascii_only && static_cast<unsigned char>(p.front()) >= 0x80) continue;
      if (round % 4 == 0 && p.find('\r') != std::string_view::npos) continue;  // line feeds alone
      text += p;
    }
    std::vector<std::size_t> places;
    std::uniform_int_distribution<std::size_t> place(0, text.size());
    for (int i = 0; i < 12; ++i) places.push_back(place(random));
    std::sort(places.begin(), places.end());
    PositionCounter counter(text, ascii_only, kernel);
    std::size_t line = 1, characters = 0, at = 0;
    for (std::size_t p : places) {
      // A place inside a multi-byte character is not one the reader gives: move to its start.
      while (p > 0 && p < text.size() && (static_cast<unsigned char>(text[p]) & 0xC0) == 0x80) --p;
      p = std::max(p, at);
      for (; at < p; ++at) {
        line += text[at] == '\n' || (text[at] == '\r' && (at + 1 == text.size() || text[at + 1] != '\n'));
        characters += (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
      }
      const TextPosition position = counter.advance_to(text.data() + p);
      ASSERT_EQ(position.line, line) << "round " << round << " place " << p;
      ASSERT_EQ(position.character, characters) << "round " << round << " place " << p;
    }
  }
  }
}

}  // namespace
}  // namespace corvane::parse
