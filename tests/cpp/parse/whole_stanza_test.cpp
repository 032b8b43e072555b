// Random stanzas of the shapes real configurations hold (nested blocks, comments, one-line
// entries, empty members, CRLF) are either refused or read whole: a stanza that is read never
// stops at a brace inside one of its blocks and leaves its later properties unread. Each stanza
// is read both ways, optimised and literally, with the same outcome.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/parse/parse_context.hpp"
#include "core/parse/pool.hpp"
#include "core/parse/virtual.hpp"
#include "test_support.hpp"

namespace corvane::parse {
namespace {

using testing::outcome_of;

// A stanza's text as it is built, and what reading it must give.
struct Stanza {
  std::string text;
  bool readable = true;  // false once a known block that cannot be read is written
  std::string pool;      // the last value of the line the stanza checks
  std::vector<std::string> members;
};

class Writer {
 public:
  explicit Writer(unsigned seed) : random_(seed) {}

  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  std::string end() { return below(5) == 0 ? "\r\n" : "\n"; }
  std::string indent(int depth) { return std::string(static_cast<std::size_t>(4 * depth), ' '); }

  // A block no level knows, balanced, nested up to `depth` more levels, on one line or many.
  std::string unknown_block(int depth) {
    static constexpr std::string_view words[] = {"metadata", "persist", "stickiness", "limits", "/Common/x"};
    const std::string word(words[below(std::size(words))]);
    if (depth == 0 || below(3) == 0) return word + " {" + end() + "value " + std::to_string(below(9)) + end() + "}";
    if (below(4) == 0) return word + " { a { b c } }";
    return word + " {" + end() + unknown_block(depth - 1) + end() + "}";
  }

  // Lines no level knows: values, comments, and blocks.
  std::string unknown_item(int depth) {
    switch (below(4)) {
      case 0: return "rate-limit " + std::to_string(below(100));
      case 1: return "# a note, with words";
      case 2: return "connection-limit 0";
      default: return unknown_block(depth);
    }
  }

 private:
  std::mt19937 random_;
};

// A stanza under `header` of one to `most` items, each on a line of its own, from `item`, which
// also says in the stanza what reading it must give.
template <class Item>
Stanza stanza(Writer& w, const std::string& header, int most, Item item) {
  Stanza s;
  s.text = header + " {" + w.end();
  for (int items = 1 + w.below(most); items > 0; --items) s.text += w.indent(1) + item(s) + w.end();
  s.text += "}" + w.end();
  return s;
}

Stanza virtual_server(Writer& w) {
  return stanza(w, "ltm virtual /Tenant" + std::to_string(w.below(3)) + "/vs", 8, [&w](Stanza& s) {
    std::string item;
    switch (w.below(6)) {
      case 0:
        s.pool = "/Common/pool" + std::to_string(w.below(50));
        item = "pool " + s.pool;
        break;
      case 1:
        item = "destination /Common/2001:db8::" + std::to_string(w.below(9)) + ".443";
        break;
      case 2: {
        // Entries on one line or three; an entry whose context shares a line with its closing
        // brace cannot be read, and nor can the block.
        item = "profiles {" + w.end();
        for (int e = w.below(3); e >= 0; --e) {
          switch (w.below(7)) {
            case 0: item += "/Common/tcp { context all }" + w.end(); s.readable = false; break;
            case 1: item += "/Common/http {" + w.end() + "context clientside" + w.end() + "}" + w.end(); break;
            default: item += "/Common/p" + std::to_string(e) + " { }" + w.end(); break;
          }
        }
        item += "}";
        break;
      }
      case 3:
        item = w.below(6) == 0 ? (s.readable = false, "rules { /Common/r1}") : "rules { /Common/r1 }";
        break;
      default:
        item = w.unknown_item(2);
        break;
    }
    return item;
  });
}

Stanza pool(Writer& w) {
  return stanza(w, "ltm pool /Tenant" + std::to_string(w.below(3)) + "/web_pool", 6, [&w](Stanza& s) {
    std::string item;
    switch (w.below(4)) {
      case 0:
        s.pool = "/Common/http" + std::to_string(w.below(50));
        item = "monitor " + s.pool;
        break;
      case 1: {
        item = "members {" + w.end();
        s.members.clear();
        for (int m = w.below(4); m > 0; --m) {
          const std::string name = w.below(2) == 0 ? "/Common/10.0.0." + std::to_string(m) + ":80"
                                                   : "/Common/2001:db8::" + std::to_string(m) + ".80";
          s.members.push_back(name);
          // A comment is no member: the block cannot be read.
          if (w.below(12) == 0) item += w.indent(2) + "# a note" + w.end(), s.readable = false;
          item += w.indent(2) + name + " {" + w.end();
          switch (w.below(8)) {
            case 0: break;  // no properties
            case 1: item += w.indent(3) + "# a note" + w.end(); break;
            case 2: item += w.indent(3) + "fqdn { a { b } }" + w.end(); s.readable = false; break;
            case 3: item += w.indent(3) + "fqdn {" + w.end() + "name a.example" + w.end() + "}" + w.end(); break;
            default: item += w.indent(3) + "address 10.0.0.9" + w.end() + w.unknown_item(2) + w.end(); break;
          }
          item += w.indent(2) + "}" + w.end();
        }
        item += "}";
        break;
      }
      default:
        item = w.unknown_item(2);
        break;
    }
    return item;
  });
}

template <class Parse, class Check>
void expect_whole_or_refused(const Stanza& s, Parse parse, Check check) {
  ParseContext optimised(s.text);
  ParseContext literal(s.text, Reading::literal);
  const auto fast = parse(s.text, optimised);
  const auto slow = parse(s.text, literal);
  ASSERT_EQ(outcome_of(fast), outcome_of(slow)) << s.text;
  ASSERT_EQ(fast.ok(), s.readable) << s.text << outcome_of(fast);
  if (!fast.ok()) return;
  EXPECT_EQ(fast.rest(), "") << s.text;
  check(fast.value());
}

TEST(WholeStanza, RandomVirtualServersAreReadWholeOrRefused) {
  Writer w(20261213);
  for (int round = 0; round < 4000 && !::testing::Test::HasFailure(); ++round) {
    const Stanza s = virtual_server(w);
    expect_whole_or_refused(s, [](std::string_view t, ParseContext& c) { return parse_virtual(t, c); },
                            [&s](const ParsedVirtual& v) { EXPECT_EQ(v.pool, s.pool) << s.text; });
  }
}

TEST(WholeStanza, RandomPoolsAreReadWholeOrRefused) {
  Writer w(1213);
  for (int round = 0; round < 4000 && !::testing::Test::HasFailure(); ++round) {
    const Stanza s = pool(w);
    expect_whole_or_refused(s, [](std::string_view t, ParseContext& c) { return parse_pool(t, c); },
                            [&s](const ParsedPool& p) {
                              EXPECT_EQ(p.monitor, s.pool) << s.text;
                              std::vector<std::string> names;
                              for (const auto& m : p.members) names.emplace_back(m.name);
                              EXPECT_EQ(names, s.members) << s.text;
                            });
  }
}

}  // namespace
}  // namespace corvane::parse
