#include "core/path/path_pattern.hpp"

#include <pcre2.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <string>

#include "core/text/utf8.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace corvane::path {

namespace {

// The path pattern, with "WS" standing for the body of a class of the 25 Unicode White_Space
// characters (pattern_text() fills it in). Read as a grammar: an optional partition ("/"?, path
// characters, "/"), the name ("/"?, path characters), an optional route domain ("%", digits,
// ":"?), an optional port (":"?, then digits as `port` or any run without white space as `svc`),
// then the very end of the text.
//
// Spelled out instead of the engine's shorthands: \s would also take U+180E, which is not
// White_Space; \d is written as \p{Nd}; \A and \z anchor at the very ends, where $ would also
// match before a final line break.
//
// The repeats are possessive, so no input can make the engine backtrack through a long run (a
// long name followed by white space would otherwise cost quadratic time and hit the engine's
// match limit). They give the same groups as plain repeats tried in backtracking order (greedy
// name, route domain, port and svc; lazy partition), because no shorter run can ever begin the
// first complete match:
// - partition: path characters exclude "/", and the run must be followed by "/", so only the
//   whole run can be followed by it; the lazy repeat's first success is that same whole run.
// - name, rd: a shorter run that completes a match leaves a remainder without white space
//   (nothing in the pattern matches white space). Then the whole run, which is tried first, also
//   completes one: after it the text ends, or what is left is matched by the optional ":" of the
//   route domain or by `svc` (after an optional ":").
// - port, svc: only the end of the text follows them, and a shorter run leaves a character
//   before the end.
constexpr std::string_view pattern_template =
    R"re(\A(?:/?(?P<partition>[^/\\:%WS]++)/)?)re"
    R"re(/?(?P<name>[^/\\:%WS]++))re"
    R"re((?:%(?P<rd>\p{Nd}++):?)?)re"
    R"re((?::?(?:(?P<port>\p{Nd}++)|(?P<svc>[^WS]++)))?\z)re";

constexpr std::string_view white_space_class_body =
    R"re(\x{9}-\x{D}\x{20}\x{85}\x{A0}\x{1680}\x{2000}-\x{200A})re"
    R"re(\x{2028}\x{2029}\x{202F}\x{205F}\x{3000})re";

std::string pattern_text() {
  std::string text(pattern_template);
  for (std::size_t at = text.find("WS"); at != std::string::npos; at = text.find("WS", at)) {
    text.replace(at, 2, white_space_class_body);
    at += white_space_class_body.size();
  }
  return text;
}

struct CompiledPattern {
  pcre2_code* code = nullptr;
  std::uint32_t partition = 0, name = 0, rd = 0, port = 0, svc = 0;  // group numbers
};

std::uint32_t group_number(const pcre2_code* code, const char* name) {
  return static_cast<std::uint32_t>(
      pcre2_substring_number_from_name(code, reinterpret_cast<PCRE2_SPTR>(name)));
}

CompiledPattern compile() {
  const std::string text = pattern_text();
  int error = 0;
  PCRE2_SIZE error_offset = 0;
  CompiledPattern compiled;
  // The fixed pattern compiles; only running out of memory could leave `code` null, and then
  // nothing matches.
  compiled.code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(),
                                PCRE2_UTF | PCRE2_UCP, &error, &error_offset, nullptr);
  if (compiled.code == nullptr) return compiled;
  // Without JIT support the interpreter runs the same pattern, so a failure here is not an error.
  pcre2_jit_compile(compiled.code, PCRE2_JIT_COMPLETE);
  compiled.partition = group_number(compiled.code, "partition");
  compiled.name = group_number(compiled.code, "name");
  compiled.rd = group_number(compiled.code, "rd");
  compiled.port = group_number(compiled.code, "port");
  compiled.svc = group_number(compiled.code, "svc");
  return compiled;
}

// Built once per process, on first use; the compiler guards the initialisation of a
// function-local static, and the pattern is only read afterwards. Never freed.
const CompiledPattern& compiled_pattern() {
  static const CompiledPattern compiled = compile();
  return compiled;
}

// One match-data block per thread, so a match allocates nothing after the thread's first one.
class MatchData {
 public:
  explicit MatchData(const pcre2_code* code)
      : data_(pcre2_match_data_create_from_pattern(code, nullptr)) {}
  ~MatchData() { pcre2_match_data_free(data_); }
  MatchData(const MatchData&) = delete;
  MatchData& operator=(const MatchData&) = delete;
  pcre2_match_data* get() const noexcept { return data_; }

 private:
  pcre2_match_data* data_;
};

// The pattern's classes on ASCII: White_Space is tab to carriage return and space; \p{Nd} is 0-9.
constexpr bool is_ascii_white_space(char c) noexcept { return c == ' ' || (c >= '\t' && c <= '\r'); }

// What one pass over a text tells: whether it is ASCII, and whether it holds white space.
struct AsciiLook {
  bool ascii = true;
  bool white_space = false;
};

// Every name of a configuration passes here: sixteen bytes at a time, and without a branch on each
// byte below that.
AsciiLook look_at(std::string_view text) noexcept {
  unsigned high_bits = 0;
  bool white_space = false;
  std::size_t i = 0;
#if defined(__SSE2__)
  if (text.size() >= 16) {
    __m128i high = _mm_setzero_si128();
    __m128i white = _mm_setzero_si128();
    const auto look = [&](std::size_t at) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
      high = _mm_or_si128(high, bytes);
      // Tab to carriage return are the bytes whose distance above tab is at most 4.
      const __m128i above_tab = _mm_sub_epi8(bytes, _mm_set1_epi8('\t'));
      const __m128i control_space = _mm_cmpeq_epi8(_mm_min_epu8(above_tab, _mm_set1_epi8(4)), above_tab);
      white = _mm_or_si128(white, _mm_or_si128(control_space, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(' '))));
    };
    for (; i + 16 <= text.size(); i += 16) look(i);
    // The last sixteen bytes, again in part, rather than one byte at a time.
    if (i < text.size()) look(text.size() - 16);
    return {_mm_movemask_epi8(high) == 0, _mm_movemask_epi8(white) != 0};
  }
#endif
  for (; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    high_bits |= c & 0x80u;
    white_space |= c == ' ' || static_cast<unsigned char>(c - '\t') <= 4;
  }
  return {high_bits == 0, white_space};
}

bool is_ascii_digit(char c) noexcept { return c >= '0' && c <= '9'; }
constexpr std::array<bool, 256> ascii_path_chars = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = !is_ascii_white_space(static_cast<char>(c));
  for (const char c : std::string_view("/\\:%")) table[static_cast<unsigned char>(c)] = false;
  return table;
}();
bool is_ascii_path_char(char c) noexcept { return ascii_path_chars[static_cast<unsigned char>(c)]; }

template <class InClass>
std::size_t run_end(std::string_view text, std::size_t at, InClass in_class) noexcept {
  while (at < text.size() && in_class(text[at])) ++at;
  return at;
}

// run_end of path characters in a text known to be ASCII without white space: up to the first
// "/", "\\", ":" or "%", sixteen bytes at a time (a byte loop's exit was mispredicted on every
// name).
std::size_t path_run_end(std::string_view text, std::size_t at) noexcept {
#if defined(__SSE2__)
  const auto stops_among_16 = [&text](std::size_t from) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + from));
    const __m128i stops = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('/')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'))),
        _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(':')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('%'))));
    return static_cast<unsigned>(_mm_movemask_epi8(stops));
  };
  for (; at + 16 <= text.size(); at += 16) {
    if (const unsigned found = stops_among_16(at); found != 0) return at + static_cast<std::size_t>(std::countr_zero(found));
  }
  if (at < text.size() && text.size() >= 16) {
    // The last sixteen bytes, of which only those from `at` on belong to the run.
    const std::size_t last = text.size() - 16;
    const unsigned found = stops_among_16(last) & (~0u << (at - last));
    return found != 0 ? last + static_cast<std::size_t>(std::countr_zero(found)) : text.size();
  }
#endif
  return run_end(text, at, is_ascii_path_char);
}

// The port or service after the name and route domain, from `at` to the end of a text without
// white space. The engine tries ":" taken first, then a port, then a service; the only text
// where taking the ":" leaves nothing to match is a lone ":", which becomes the service.
void read_port_or_service(std::string_view text, std::size_t at, PathGroups& groups) noexcept {
  std::string_view rest = text.substr(at);
  if (rest.empty()) return;
  if (rest.front() == ':' && rest.size() > 1) rest.remove_prefix(1);
  if (std::all_of(rest.begin(), rest.end(), is_ascii_digit)) {
    groups.port = rest;
  } else {
    groups.svc = rest;
  }
}

// The name ("/"?, path characters) from `at`, then the optional route domain, port or service.
// Every repeat of the pattern is possessive and every optional part is tried present first, so
// each step has one answer; in a text without white space the part after the name always
// matches, as a service at worst.
std::optional<PathGroups> read_name_onwards(std::string_view text, std::size_t at,
                                            std::optional<std::string_view> partition) noexcept {
  if (at < text.size() && text[at] == '/') ++at;
  const std::size_t name_end = path_run_end(text, at);
  if (name_end == at) return std::nullopt;
  PathGroups groups{partition, text.substr(at, name_end - at), std::nullopt, std::nullopt, std::nullopt};
  std::size_t rest = name_end;
  if (rest < text.size() && text[rest] == '%') {
    const std::size_t digits_end = run_end(text, rest + 1, is_ascii_digit);
    if (digits_end > rest + 1) {
      groups.rd = text.substr(rest + 1, digits_end - rest - 1);
      rest = digits_end < text.size() && text[digits_end] == ':' ? digits_end + 1 : digits_end;
    }
  }
  read_port_or_service(text, rest, groups);
  return groups;
}

// The path pattern read by hand on ASCII text without white space, giving the engine's groups.
std::optional<PathGroups> match_ascii_path(std::string_view text) noexcept {
  // The partition ("/"?, path characters, "/") is tried first; its run must end at a "/".
  const std::size_t start = !text.empty() && text.front() == '/' ? 1 : 0;
  const std::size_t partition_end = path_run_end(text, start);
  if (partition_end > start && partition_end < text.size() && text[partition_end] == '/') {
    if (auto groups = read_name_onwards(text, partition_end + 1, text.substr(start, partition_end - start))) {
      return groups;
    }
  }
  return read_name_onwards(text, 0, std::nullopt);
}

}  // namespace

std::optional<PathGroups> match_path(std::string_view text) {
  const AsciiLook look = look_at(text);
  if (!look.ascii) return match_path_with_engine(text);
  // No part of the pattern takes white space.
  if (look.white_space) return std::nullopt;
  return match_ascii_path(text);
}

std::optional<PathGroups> match_path_with_engine(std::string_view text) {
  const CompiledPattern& pattern = compiled_pattern();
  if (pattern.code == nullptr) return std::nullopt;
  thread_local const MatchData match_data(pattern.code);
  pcre2_match_data* data = match_data.get();
  if (data == nullptr) return std::nullopt;

  // The engine refuses a null subject even when it is empty.
  const char* subject = text.data() != nullptr ? text.data() : "";
  // ASCII is valid UTF-8: the engine's own check, a good part of a match's cost, is left for
  // the others.
  const int result = pcre2_match(pattern.code, reinterpret_cast<PCRE2_SPTR>(subject), text.size(),
                                 0, text::is_ascii(text) ? PCRE2_NO_UTF_CHECK : 0, data, nullptr);
  // Below zero: no match, text that is not valid UTF-8, or a limit the engine hit. All of them
  // read as "no match".
  if (result <= 0) return std::nullopt;

  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
  const auto group = [&](std::uint32_t number) -> std::optional<std::string_view> {
    if (number >= static_cast<std::uint32_t>(result) || ovector[2 * number] == PCRE2_UNSET) {
      return std::nullopt;
    }
    return text.substr(ovector[2 * number], ovector[2 * number + 1] - ovector[2 * number]);
  };
  // The name group takes part in every match.
  return PathGroups{group(pattern.partition), *group(pattern.name), group(pattern.rd),
                    group(pattern.port), group(pattern.svc)};
}

}  // namespace corvane::path
