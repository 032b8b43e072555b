// Finding dotted keys with too many parts before the TOML library sees them.
#include "core/serial/toml_key_depth.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace {

using corvane::serial::find_overlong_dotted_key;
using corvane::serial::Position;

TEST(TomlKeyDepth, CountsThePartsOfKeysAndHeaders) {
  const struct {
    std::string_view toml;
    std::optional<Position> found;  // with at most 3 parts allowed
  } cases[] = {
      {"a.b.c = 1\n", std::nullopt},
      {"a.b.c.d = 1\n", Position{1, 6}},
      {"x = 1\n[a . b .c.\td]\n", Position{2, 10}},
      {"[[a.b.c.d]]\n", Position{1, 8}},
      {"t = {a.b.c.d = 1}\n", Position{1, 11}},
      {"\"a.b.c.d\".e = 1\n", std::nullopt},        // dots inside a quoted part do not count
      {"'a'.\"b\".'c'.d = 1\n", Position{1, 12}},   // quoted parts do
      {"a.b = 1.5\nc = [1.5, 2.5, 3.5]\n", std::nullopt},
      {"d = 1979-05-27T07:32:00.999\n", std::nullopt},
      {"a.b = 1 # c.d.e.f.g\n", std::nullopt},
      {"s = '''\nx.y.z.w\n'''\nk.l = 1\n", std::nullopt},
      {"s = \"\"\"\\\"\"\"\n.\"\"\"\na.b.c.d = 1\n", Position{3, 6}},
      {"a.b\n.c.d = 1\n", std::nullopt},            // a line break ends a key
      {"s = \"x\\\".y.z.w\"\n", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(find_overlong_dotted_key(c.toml, 3), c.found) << c.toml;
}

TEST(TomlKeyDepth, LongKeysAreFoundQuickly) {
  std::string key = "a";
  for (int i = 0; i < 100000; ++i) key += ".a";
  EXPECT_EQ(find_overlong_dotted_key(key + " = 1\n", 256), (Position{1, 2 * 256}));
}

}  // namespace
