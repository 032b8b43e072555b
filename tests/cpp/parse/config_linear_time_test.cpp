// Adversarial documents: each must parse in time linear in its size. The grammar taken
// literally rescans to the end of the text from every skipped line on some of these shapes, and
// blocks that pair their braces could rescan a nest once per level.
//
// Each shape is parsed at a size n and at 8n, and the CPU time each parse took is compared, not
// the wall-clock time: other jobs on the machine then delay the parse without counting against
// it, and a ratio carries no figure tied to one machine's speed.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "core/parse/config.hpp"

namespace corvane::parse {
namespace {

std::string repeated(std::string_view piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// The smaller sizes; the larger ones are 100,000 lines and 10 MB, where a quadratic parse takes
// minutes, while the smaller still take tens of milliseconds in the sanitized build.
constexpr std::size_t lines = 12'500;
constexpr std::size_t bytes = 1'250'000;
// Nesting depth (thousands of levels), and how many such nests a document holds so that it takes
// measurable time.
constexpr std::size_t depth = 2'000;
constexpr std::size_t nests = 64;

// A virtual server with `levels` blocks each opened inside the one before, then `closing`
// closing braces: levels + 1 close them all and the server.
std::string nested_in_virtual(std::size_t levels, std::size_t closing) {
  return "ltm virtual v {\n" + repeated("a {\n", levels) + repeated("}\n", closing);
}

// The same nest in a pool member, whose pool and members block take two more braces.
std::string nested_in_member(std::size_t levels, std::size_t closing) {
  return "ltm pool p {\n members {\n  m {\n" + repeated("a {\n", levels) + repeated("}\n", closing);
}

struct Shape {
  const char* what;
  std::size_t n;  // the smaller size, in the unit `text` takes
  std::function<std::string(std::size_t)> text;
};

// Each shape is built only by the test that parses it (ctest runs every test in its own process).
const std::vector<Shape>& shapes() {
  using n_t = std::size_t;
  static const std::vector<Shape> all{
      {"a single line", bytes, [](n_t n) { return repeated("a", n); }},
      {"a single line of opening braces", bytes, [](n_t n) { return repeated("{ ", n / 2); }},
      {"a single line of word blocks", bytes, [](n_t n) { return repeated("a { ", n / 4); }},
      {"a single line of virtual headers", bytes, [](n_t n) { return "ltm virtual v {" + repeated(" a {", n / 4); }},
      {"unclosed virtual headers", lines, [](n_t n) { return repeated("ltm virtual x {\n", n); }},
      {"unclosed pool headers", lines, [](n_t n) { return repeated("ltm pool x {\n", n); }},
      {"unclosed SNAT pool headers", lines, [](n_t n) { return repeated("ltm snatpool x {\n", n); }},
      {"unclosed partition headers", lines, [](n_t n) { return repeated("auth partition x {\n", n); }},
      {"one-word block headers, no closing brace", lines, [](n_t n) { return repeated("a {\n", n); }},
      {"one-word block headers, closed at the end by a touching brace", lines,
       [](n_t n) { return repeated("a {\n", n) + "x}"; }},
      {"opening braces", lines, [](n_t n) { return repeated("{\n", n); }},
      {"opening braces, then a closing one", lines, [](n_t n) { return repeated("{\n", n) + "}\n"; }},
      {"unclosed members blocks", lines, [](n_t n) { return repeated("ltm pool p {\n members {\n", n / 2); }},
      {"unclosed members", lines, [](n_t n) { return repeated("ltm pool p {\n members {\n  m {\n", n / 3); }},
      {"unclosed fqdn blocks", lines, [](n_t n) { return repeated("ltm pool p { members { m { fqdn {\n", n); }},
      {"fqdn blocks closed at the end", lines,
       [](n_t n) { return repeated("ltm pool p { members { m { fqdn {\n", n) + "}\n"; }},
      {"unclosed address translation", lines,
       [](n_t n) { return repeated("ltm virtual v { source-address-translation {\n", n); }},
      {"address translation closed at the end", lines,
       [](n_t n) { return repeated("ltm virtual v { source-address-translation {\n", n) + "}\n"; }},
      {"unclosed rules lists", lines, [](n_t n) { return repeated("ltm virtual v { rules {\n", n); }},
      {"rules lists closed at the end", lines, [](n_t n) { return repeated("ltm virtual v { rules {\n", n) + "}\n"; }},
      {"SNAT pool members closed at the end", lines,
       [](n_t n) { return repeated("ltm snatpool s { members {\n", n) + "}\n"; }},
      {"policies closed at the end", lines,
       [](n_t n) { return repeated("ltm virtual v { policies { p {\n", n) + "}\n"; }},
      {"profiles", lines, [](n_t n) { return repeated("ltm virtual v { profiles {\n", n) + "}\n"; }},
      {"a long virtual stanza", bytes,
       [](n_t n) { return "ltm virtual v {\n" + repeated("    description some text here\n", n / 30) + "}\n"; }},
      {"a long unclosed virtual stanza", bytes,
       [](n_t n) { return "ltm virtual v {\n" + repeated("    description some text here\n", n / 30); }},
      {"a long pool stanza", bytes,
       [](n_t n) {
         return "ltm pool p {\n members {\n" + repeated("  m:80 {\n   address 1.1.1.1\n  }\n", n / 33) + " }\n}\n";
       }},
      {"stanza headers whose shared block ends before a long unclosed tail", lines,
       [](n_t n) { return repeated("ltm virtual v { x {\n", n / 2) + "}\n" + repeated(" description d\n", n / 2); }},
      {"pool headers whose shared block ends before a long unclosed tail", lines,
       [](n_t n) { return repeated("ltm pool p { x {\n", n / 2) + "}\n" + repeated(" description d\n", n / 2); }},
      {"member headers whose shared block ends before a long unclosed tail", lines,
       [](n_t n) {
         return repeated("ltm pool p { members { m { x {\n", n / 2) + "}\n" + repeated(" address d\n", n / 2);
       }},
      {"members sharing a tail of members", lines,
       [](n_t n) {
         return repeated("ltm pool p { members { m { x {\n", n / 2) + "}\n}\n" +
                repeated(" n {\n address d\n }\n", n / 4);
       }},
      // Blocks holding blocks inside the stanzas, which are skipped whole up to their matching brace.
      {"virtual servers with unclosed nested blocks", lines,
       [](n_t n) { return repeated("ltm virtual v {\nmetadata {\na {\n", n); }},
      {"virtual servers with nested blocks, all closed at the end", lines,
       [](n_t n) { return repeated("ltm virtual v {\nmetadata {\na {\n", n) + repeated("}\n", 3 * n); }},
      {"virtual servers with nested blocks closed at the end but one", lines,
       [](n_t n) { return repeated("ltm virtual v {\nmetadata {\na {\n", n) + repeated("}\n", 3 * n - 1); }},
      {"pools with unclosed nested blocks", lines, [](n_t n) { return repeated("ltm pool p {\n x {\n y {\n", n); }},
      {"pools with nested blocks closed at the end but one", lines,
       [](n_t n) { return repeated("ltm pool p {\n x {\n y {\n", n) + repeated("}\n", 3 * n - 1); }},
      {"pool members with unclosed nested blocks", lines,
       [](n_t n) { return repeated("ltm pool p {\n members {\n m {\n metadata {\n source {\n", n); }},
      {"pool members with nested blocks closed at the end but one", lines,
       [](n_t n) {
         return repeated("ltm pool p {\n members {\n m {\n metadata {\n source {\n", n) + repeated("}\n", 5 * n - 1);
       }},
      {"blocks nested deep in virtual servers", depth,
       [](n_t n) { return repeated(nested_in_virtual(n, n + 1), nests); }},
      {"blocks nested deep in virtual servers, one closing brace short", depth,
       [](n_t n) { return repeated(nested_in_virtual(n, n), nests); }},
      {"blocks nested deep in virtual servers, never closed", depth,
       [](n_t n) { return repeated(nested_in_virtual(n, 0), nests); }},
      {"blocks nested deep in pool members", depth, [](n_t n) { return repeated(nested_in_member(n, n + 3), nests); }},
      {"blocks nested deep in pool members, one closing brace short", depth,
       [](n_t n) { return repeated(nested_in_member(n, n + 2), nests); }},
      {"a virtual server with many persist blocks", lines,
       [](n_t n) {
         return "ltm virtual v {\n" +
                repeated("    persist {\n        /Common/x {\n            default yes\n        }\n    }\n", n) + "}\n";
       }},
      {"an unclosed virtual server with many one-line persist blocks", lines,
       [](n_t n) { return "ltm virtual v {\n" + repeated("    persist { /Common/x { default yes } }\n", n); }},
      {"a single line of nested word blocks", bytes, [](n_t n) { return repeated("a { b { ", n / 8); }},
      {"a single line of nested blocks in a virtual server", bytes,
       [](n_t n) { return "ltm virtual v { " + repeated("a { b { ", n / 8); }},
      {"a single line of nested blocks in a pool member", bytes,
       [](n_t n) { return "ltm pool p { members { m { " + repeated("a { b { ", n / 8); }},
  };
  return all;
}

double thread_cpu_seconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct Sample {
  double seconds;
  bool parsed;  // every parse succeeded
};

// The CPU time of `times` parses of `text`.
Sample sample(const std::string& text, std::size_t times) {
  bool parsed = true;
  const double start = thread_cpu_seconds();
  for (std::size_t i = 0; i < times; ++i) parsed = parse_config(text).ok() && parsed;
  return {thread_cpu_seconds() - start, parsed};
}

// `sample` taken in a child process that the kernel stops once it has used `limit` seconds of
// CPU time, so that a parse gone quadratic fails the test instead of holding up the suite for
// hours. The status the child ended with, when it could not report its sample.
std::variant<Sample, int> sample_within(const std::string& text, std::size_t times, double limit) {
  int channel[2];
  if (pipe(channel) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    const auto seconds = static_cast<rlim_t>(std::ceil(limit));
    const rlimit cpu{seconds, seconds + 1};  // SIGXCPU, then SIGKILL should it be caught
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CPU, &cpu);
    setrlimit(RLIMIT_CORE, &no_core);
    const Sample taken = sample(text, times);
    const bool sent = write(channel[1], &taken, sizeof taken) == static_cast<ssize_t>(sizeof taken);
    _exit(sent ? 0 : 1);  // no exit handlers: they belong to the parent
  }
  close(channel[1]);
  Sample taken{};
  const bool received = child > 0 && read(channel[0], &taken, sizeof taken) == static_cast<ssize_t>(sizeof taken);
  close(channel[0]);
  int status = -1;
  if (child > 0) waitpid(child, &status, 0);
  if (received) return taken;
  return status;
}

std::string formatted(const char* format, double value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string milliseconds(double seconds) { return formatted("%.1f ms", seconds * 1e3); }

std::string describe_status(int status) {
  if (status == -1) return "could not be started";
  if (WIFSIGNALED(status)) return std::string("was stopped by ") + strsignal(WTERMSIG(status));
  return "exited with status " + std::to_string(WEXITSTATUS(status));
}

constexpr std::size_t scale = 8;
// Linear parses come out near 8, a little above when the larger text outgrows the caches;
// quadratic ones near 64. The bound sits between them in proportion, leaving room for the noise
// CPU time still has (caches and memory bandwidth are shared with other jobs), and still fails a
// parse that grows faster than n^1.5.
constexpr double bound = 24.0;
constexpr int runs = 3;
// Shorter samples are at the mercy of a single interrupt or cache flush.
constexpr double shortest_sample = 0.02;

class ConfigLinearTime : public ::testing::TestWithParam<std::size_t> {};

TEST_P(ConfigLinearTime, ParsesInLinearTime) {
  const Shape& shape = shapes()[GetParam()];
  const std::string small = shape.text(shape.n);
  const std::string large = shape.text(scale * shape.n);
  ASSERT_GE(large.size(), (scale - 1) * small.size()) << shape.what;

  // A sample repeats the parse until the smaller text takes measurable time; both sizes use the
  // same count, so the samples compare as single parses would.
  std::size_t times = 1;
  while (sample(small, times).seconds < shortest_sample) times *= 2;
  // The fastest of a few samples: any one may be slowed by the machine.
  double small_seconds = std::numeric_limits<double>::infinity();
  for (int run = 0; run < runs; ++run) {
    const Sample taken = sample(small, times);
    EXPECT_TRUE(taken.parsed) << shape.what;
    small_seconds = std::min(small_seconds, taken.seconds);
  }
  // The larger text is sampled again only while it looks too slow, which keeps a passing test
  // short. A sample over twice the bound is no noise: it is stopped and fails the test.
  const double limit = 2 * bound * small_seconds + 1;
  double large_seconds = std::numeric_limits<double>::infinity();
  for (int run = 0; run < runs && large_seconds >= bound * small_seconds; ++run) {
    const std::variant<Sample, int> taken = sample_within(large, times, limit);
    if (const int* status = std::get_if<int>(&taken)) {
      FAIL() << shape.what << ": " << "a sample of " << times << " parses at 8n, given " << std::ceil(limit) << " s of CPU time, "
             << describe_status(*status) << " (" << milliseconds(small_seconds) << " at n)";
    }
    EXPECT_TRUE(std::get<Sample>(taken).parsed) << shape.what;
    large_seconds = std::min(large_seconds, std::get<Sample>(taken).seconds);
  }

  const double ratio = large_seconds / small_seconds;
  const std::string figures = "samples of " + std::to_string(times) + " parses: " + milliseconds(small_seconds) + " at n, " +
                              milliseconds(large_seconds) + " at 8n, ratio " + formatted("%.2f", ratio);
  RecordProperty("cpu_time", figures);
  EXPECT_LT(ratio, bound) << shape.what << ": " << figures;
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
