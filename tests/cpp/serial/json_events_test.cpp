// The JSON reader: syntax errors in its own words, positions (1-based line; the column of the
// last byte read), trailing characters, and deep input.
#include "core/serial/json_events.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/serial/readers.hpp"

namespace {

using namespace corvane;
using serial::from_json;

// Unlike the field reader's helper, this one keeps the position suffix.
template <class R>
std::string error_of(std::string_view json) {
  const auto result = from_json<R>(json);
  EXPECT_FALSE(result.record.has_value()) << json;
  return result.error;
}

TEST(JsonEvents, FieldErrorsCarryTheirPosition) {
  // A missing field is placed at the closing brace: "{}" ends at column 2, and {"partitions":[]}
  // is 17 bytes long.
  EXPECT_EQ(error_of<model::LTM>("{}"), "missing field `partitions` at line 1 column 2");
  EXPECT_EQ(error_of<model::LTM>(R"({"partitions":[]})"), "missing field `virtual_servers` at line 1 column 17");
  // A length error is placed at the closing bracket. In " [ ] " that is column 4, and the trailing
  // space is never reached.
  EXPECT_EQ(error_of<model::LTM>("[]"), "invalid length 0, expected struct LTM with 4 elements at line 1 column 2");
  EXPECT_EQ(error_of<model::LTM>(" [ ] "), "invalid length 0, expected struct LTM with 4 elements at line 1 column 4");

  // Columns count bytes, not characters: in the case with two 2-byte sequences the 1 sits at byte
  // 30. A CR does not start a line; only the LF after it does.
  const struct {
    std::string_view json;
    std::string_view error;
  } cases[] = {
      {"{\n  \"name\": 5\n}", "invalid type: integer `5`, expected a string at line 2 column 11"},
      {"{\n  \"name\": \"a\",\n  \"name\": \"b\"}", "duplicate field `name` at line 3 column 8"},
      {"{\"name\":\"P\",\n\"default-route-domain\":70000}", "invalid value: integer `70000`, expected u16 at line 2 column 28"},
      {"{\"description\":\"\xC3\xA9\",\r\n\"x\":1\r\n}", "missing field `name` at line 3 column 1"},
      {"{\"name\":\"\xC3\xA9\xC3\xA9\",\"description\":1}", "invalid type: integer `1`, expected a string at line 1 column 30"},
      // A mismatched container is reported where it starts.
      {"{\"name\": [1,\n 2]}", "invalid type: sequence, expected a string at line 1 column 10"},
      {"5", "invalid type: integer `5`, expected struct Partition at line 1 column 1"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of<model::Partition>(c.json), c.error) << c.json;
}

TEST(JsonEvents, SyntaxErrorsInTheReadersWords) {
  const struct {
    std::string_view json;
    std::string_view error;
  } cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"  \n", "EOF while parsing a value at line 2 column 0"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {R"({"name")", "EOF while parsing an object at line 1 column 7"},
      {R"({"name":"P",)", "EOF while parsing an object at line 1 column 12"},
      {"[", "EOF while parsing a value at line 1 column 1"},
      {R"(["P",1)", "EOF while parsing a list at line 1 column 6"},
      {R"({"name":"P)", "EOF while parsing a string at line 1 column 10"},
      {R"({"name" "P"})", "expected `:` at line 1 column 9"},
      {R"({"name":"P" "x":1})", "expected `,` or `}` at line 1 column 13"},
      {R"(["P" 1])", "expected `,` or `]` at line 1 column 6"},
      {R"({"name":"P",})", "key must be a string at line 1 column 13"},
      {R"({1:2})", "key must be a string at line 1 column 2"},
      {R"(["P",])", "expected value at line 1 column 6"},
      {R"({"name":tru})", "expected value at line 1 column 12"},
      {R"({"name":'P'})", "expected value at line 1 column 9"},
      {R"({"name":"\x"})", "invalid escape at line 1 column 10"},
      {R"({"name":"\u12G4"})", "invalid escape at line 1 column 10"},
      {"{\"name\":\"a\tb\"}", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 11"},
      {std::string_view("{\"name\":\"a\0b\"}", 14), "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 11"},
      {R"({"name":"\ud800"})", "lone leading surrogate in hex escape at line 1 column 10"},
      {R"({"name":"\udc00"})", "lone surrogate in hex escape at line 1 column 16"},
      {"{\"name\":\"\xFF\"}", "invalid UTF-8 in string at line 1 column 10"},
      {R"({"name":"P","default-route-domain":1e400})", "number out of range at line 1 column 36"},
      {R"({"name":"P","default-route-domain":1.})", "invalid number at line 1 column 38"},
      {R"({"name":"P","default-route-domain":01})", "expected `,` or `}` at line 1 column 37"},
      {R"({"name":"P"} x)", "trailing characters at line 1 column 14"},
      {"{\"name\":\"P\"}\n\n{}", "trailing characters at line 3 column 1"},
      {std::string_view("{\"name\":\"P\"}\0", 13), "trailing characters at line 1 column 13"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of<model::Partition>(c.json), c.error) << c.json;
}

// A number beyond a double's range is out of range where it is read, and only its syntax counts
// where it is skipped: under an unknown key, beyond a record's fields, inside a skipped value.
TEST(JsonEvents, NumbersBeyondADoubleAreRefusedOnlyWhereRead) {
  // A 401-digit integer, which is beyond a double's range.
  const std::string huge = "1" + std::string(400, '0');
  const struct {
    std::string json;
    std::string_view name;
  } skipped[] = {
      {R"({"x":1e999,"name":"P"})", "P"},
      {R"({"x":-1E+400,"name":"P","y":[2.5e400,{"z":)" + huge + "}]}", "P"},
      {R"({"x":")" + huge + R"(","y":)" + huge + R"(,"name":"P"})", "P"},
      {R"({"x":1e-999,"y":0.0001e310,"name":"P"})", "P"},
  };
  for (const auto& c : skipped) {
    const auto result = from_json<model::Partition>(c.json);
    ASSERT_TRUE(result) << c.json << " -> " << result.error;
    EXPECT_EQ(result.record->name, c.name);
  }
  // An out-of-range number is reported at its first byte: in the first case "1e400" starts at
  // column 46, after the 45 bytes before it.
  const struct {
    std::string json;
    std::string_view error;
  } read[] = {
      {R"({"x":1e999,"name":"P","default-route-domain":1e400})", "number out of range at line 1 column 46"},
      {R"({"name":"P","default-route-domain":)" + huge + "}", "number out of range at line 1 column 36"},
      {R"({"name":1e999})", "number out of range at line 1 column 9"},
      {R"({"x":1e999,"name":"P"} x)", "trailing characters at line 1 column 24"},
      {R"({"x":1e999,)", "EOF while parsing an object at line 1 column 11"},
      // Beyond a record's fields the items are skipped, and then counted.
      {R"(["P",0,"d",1e999,[1e999]])", "invalid length 5, expected struct Partition with 3 elements at line 1 column 25"},
  };
  for (const auto& c : read) EXPECT_EQ(error_of<model::Partition>(c.json), c.error) << c.json;
}

TEST(JsonEvents, ReadsStringsEscapesAndWhiteSpace) {
  const auto result = from_json<model::Partition>(
      " \t\r\n{ \"name\" : \"a\\\"b\\\\c\\/\\u00e9\\ud83d\\ude00\\n\\u0000\" , \"description\":\"\xE2\x82\xAC\" } \n");
  ASSERT_TRUE(result) << result.error;
  // The explicit length 14 counts the trailing NUL, which a plain literal would drop.
  EXPECT_EQ(result.record->name, model::Text("a\"b\\c/\xC3\xA9\xF0\x9F\x98\x80\n\0", 14));
  EXPECT_EQ(result.record->description, "\xE2\x82\xAC");
}

TEST(JsonEvents, PartitionReadsBackFromItsJson) {
  const auto result = from_json<model::Partition>(R"({"name":"P","default-route-domain":5})");
  ASSERT_TRUE(result) << result.error;
  EXPECT_EQ(result.record->name, "P");
  EXPECT_EQ(result.record->rd, 5);
  // The absent description reads as an empty text.
  EXPECT_EQ(result.record->description, "");
}

// Deep input is refused where the 129th level opens, without reading the rest.
TEST(JsonEvents, DeepNestingIsRefusedWithItsPosition) {
  // The refusal comes at the 129th '[', column 129, before any closing bracket is read. The
  // unclosed LTM case shows that end of input is never reached.
  EXPECT_EQ(error_of<model::Partition>(std::string(100000, '[') + std::string(100000, ']')),
            "recursion limit exceeded at line 1 column 129");
  EXPECT_EQ(error_of<model::LTM>(std::string(100000, '[')), "recursion limit exceeded at line 1 column 129");
  std::string maps;
  // Each level is the 8 bytes {"name":, so the 129th open brace starts at byte 128*8+1, which is
  // 1025.
  for (int i = 0; i < 100000; ++i) maps += "{\"name\":";
  EXPECT_EQ(error_of<model::Partition>(maps), "recursion limit exceeded at line 1 column 1025");
}

}  // namespace
