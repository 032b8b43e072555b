/*
 * Tests the lowest-level parsers. Each either consumes a prefix of its input or fails with its own
 * kind at the whole input it was given. A table checks both outcomes, including that the rest
 * views the same buffer. Separate tests cover literal_needing_more, which reports how many bytes a
 * short input lacks, and detail::span_of, whose sixteen-byte scan must agree with a byte-by-byte
 * one.
 */
#include "core/parse/primitives.hpp"

#include <gtest/gtest.h>

#include <string>

#include "test_support.hpp"

namespace corvane::parse {
namespace {

using testing::outcome_of;
using K = ParseErrorKind;

// The result is computed when the table is built. kind is read only when ok is false, and consumed
// only when it is true.
struct Case {
  const char* what;
  ParseResult<std::string_view> result;
  std::string_view input;
  // Expected: the consumed text, or (when failing) the error kind; the error input is always
  // the whole input the primitive was given.
  bool ok;
  std::string_view consumed;
  ParseErrorKind kind;
};

// White space here is only space, tab, CR and LF, so vertical tab and no-break space are not
// taken. token_except treats multi-byte UTF-8 as ordinary bytes. rest_of_line_text stops at
// whichever of CR or LF comes first and fails when nothing comes before it.
TEST(Primitives, ConsumeOrFailWithTheirKindAtTheirInput) {
  const std::string_view in_ws = " \t\r\nx";
  const std::string_view in_vt = "\x0Bx";
  const std::string_view in_nbsp = "\xC2\xA0x";
  const std::string_view pool = "ltm poo";
  const std::string_view word = "abc";
  const std::string_view brace_first = "{abc";
  const std::string_view multi = "\xC3\xA9t\xC3\xA9 x";
  const std::string_view digits = "0123a";
  const std::string_view empty = "";
  const std::string_view crlf = "a b\r\nc";
  const std::string_view lf_then_cr = "ab\nc\rd";
  const std::string_view cr_then_lf = "a{b}\rc\nd";
  const std::string_view line_first = "\nx";
  const Case cases[] = {
      {"space_any takes the four white-space characters", space_any(in_ws), in_ws, true, " \t\r\n", {}},
      {"space_any on empty", space_any(empty), empty, true, "", {}},
      {"vertical tab is not white space", space_any(in_vt), in_vt, true, "", {}},
      {"no-break space is not white space", space_some(in_nbsp), in_nbsp, false, {}, K::MultiSpace},
      {"space_some on x", space_some(word), word, false, {}, K::MultiSpace},
      {"space_some on empty", space_some(empty), empty, false, {}, K::MultiSpace},
      {"literal too short", literal(pool, "ltm pool"), pool, false, {}, K::Tag},
      {"literal is case-sensitive", literal(word, "ABC"), word, false, {}, K::Tag},
      {"literal matches a prefix", literal(word, "ab"), word, true, "ab", {}},
      {"token_except to the end", token_except(word, white_space), word, true, "abc", {}},
      {"token_except stops at a member", token_except(multi, white_space), multi, true, "\xC3\xA9t\xC3\xA9", {}},
      {"token_except on a stop first", token_except(brace_first, CharSet{"{"}), brace_first, false, {}, K::IsNot},
      {"token_except on empty", token_except(empty, white_space), empty, false, {}, K::IsNot},
      {"token_of", token_of(in_ws, blanks), in_ws, true, " \t", {}},
      {"token_of none", token_of(word, blanks), word, false, {}, K::IsA},
      {"digits1", digits1(digits), digits, true, "0123", {}},
      {"digits1 none", digits1(word), word, false, {}, K::Digit},
      {"one_char", one_char(brace_first, '{'), brace_first, true, "{", {}},
      {"one_char other", one_char(word, '{'), word, false, {}, K::Char},
      {"one_char empty", one_char(empty, '{'), empty, false, {}, K::Char},
      {"rest of line before CR LF", rest_of_line_text(crlf), crlf, true, "a b", {}},
      {"rest of line, LF before a later CR", rest_of_line_text(lf_then_cr), lf_then_cr, true, "ab", {}},
      {"rest of line, CR before a later LF", rest_of_line_text(cr_then_lf), cr_then_lf, true, "a{b}", {}},
      {"rest of line to the end", rest_of_line_text(multi), multi, true, multi, {}},
      {"rest of line at a line end", rest_of_line_text(line_first), line_first, false, {}, K::IsNot},
      {"rest of line on empty", rest_of_line_text(empty), empty, false, {}, K::IsNot},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(c.result.ok(), c.ok) << outcome_of(c.result);
    if (c.ok) {
      EXPECT_EQ(c.result.value(), c.consumed);
      // Comparing data pointers shows the rest is the same buffer, starting right after the
      // consumed bytes.
      EXPECT_EQ(c.result.rest().data(), c.input.data() + c.consumed.size());
      EXPECT_EQ(c.result.rest().size(), c.input.size() - c.consumed.size());
    } else {
      EXPECT_EQ(c.result.failure(), error_at(c.input, c.kind)) << outcome_of(c.result);
    }
  }
}

// The literal is 12 bytes long. A proper prefix of it gives Incomplete with the count of missing
// bytes: ltm gives 12 − 3 = 9, and empty input gives 12. A differing or differently cased byte
// gives Tag, and a full match leaves what follows.
TEST(Primitives, LiteralNeedingMoreCountsMissingBytes) {
  const struct {
    std::string_view input;
    std::string expected;
  } cases[] = {
      {"ltm", "Incomplete(Size(9))"},
      {"", "Incomplete(Size(12))"},
      {"ltm snat", "Incomplete(Size(4))"},
      {"ltm x", R"(Error(Error { input: "ltm x", code: Tag }))"},
      {"ltm snatpool", "ok rest="},
      {"ltm snatpool x", "ok rest= x"},
      {"LTM", R"(Error(Error { input: "LTM", code: Tag }))"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(testing::outcome_of(literal_needing_more(c.input, "ltm snatpool")), c.expected) << c.input;
  }
}

// Spans are scanned sixteen bytes at a time while that many remain, then byte by byte: for every
// length and every place of the first stop, around both block ends, the span ends at that stop.
TEST(Primitives, SpansEndAtTheFirstStopWhereverItFalls) {
  // For each set, build strings of every size up to 40 with one odd byte at each stop position.
  // When stop equals size nothing is replaced, and the span must cover the whole string.
  const CharSet sets[] = {white_space, blanks, line_end, CharSet{"\t\r\n}"}, CharSet{" \t\r\n}{"}};
  for (const CharSet& set : sets) {
    // Counts up from zero to the set's smallest member byte; each set here holds white space, so
    // the loop ends.
    char member = 0;
    while (!set.contains(member)) ++member;
    for (std::size_t size = 0; size <= 40; ++size) {
      for (std::size_t stop = 0; stop <= size; ++stop) {
        std::string members(size, member);
        // Non-members, bytes of multi-byte characters among them.
        std::string others(size, 'x');
        // Every third byte becomes a UTF-8 lead byte, so high bytes are tried as non-members too.
        for (std::size_t i = 0; i < size; i += 3) others[i] = '\xC3';
        if (stop < size) {
          members[stop] = 'x';
          others[stop] = member;
        }
        // The flag chooses whether the span runs over members or over non-members.
        EXPECT_EQ(detail::span_of(members, set, true), stop) << "inside, size " << size;
        EXPECT_EQ(detail::span_of(others, set, false), stop) << "outside, size " << size;
      }
    }
  }
}

}  // namespace
}  // namespace corvane::parse
