// parse_config throughput and time growth.
//
//   bench_parse_config DATA_DIR
//
// Part 1 reads DATA_DIR/config-{1,10,100}mb.txt, the generator's default mix with nested blocks
// in a share of the kept stanzas, and DATA_DIR/config-{1,10,100}mb-flat.txt, the same mix without
// them (written by bench/gen_config.py, with the record counts the generator wrote beside each file
// in .counts). It parses each several times and reports the median throughput, the records found
// against the records generated, and the ratio of time between the 100 MB and the 10 MB inputs.
// Part 2 builds adversarial inputs in memory, each at a full size and an eighth of it, and reports
// the ratio of their times: a linear parser shows about 8. Times are the processor time of this
// process, as the machine may be shared. MB means 1,000,000 bytes. Exits 1 when the records found
// differ from the records generated.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/parse/config.hpp"

namespace {

constexpr double mb = 1e6;

// What one parse found; compared with the generator's counts.
struct Found {
  std::map<std::string, std::size_t> counts;
  std::size_t rest = 0;  // bytes left unparsed
  bool failed = false;
};

Found parse_once(std::string_view text) {
  Found found;
  const auto outcome = corvane::parse::parse_config(text);
  if (!outcome) {
    found.failed = true;
    return found;
  }
  const auto& config = outcome.value();
  found.rest = outcome.rest().size();
  std::size_t profiles = 0, members = 0, fqdn_members = 0, snat_members = 0;
  for (const auto& virtual_server : config.virtual_servers) profiles += virtual_server.profiles.size();
  for (const auto& pool : config.pools) {
    members += pool.members.size();
    for (const auto& member : pool.members) fqdn_members += member.fqdn.name != "none" ? 1 : 0;
  }
  for (const auto& snat_pool : config.snat_pools) snat_members += snat_pool.members.size();
  found.counts = {{"partitions", config.partitions.size()},
                  {"virtual_servers", config.virtual_servers.size()},
                  {"profiles", profiles},
                  {"pools", config.pools.size()},
                  {"members", members},
                  {"fqdn_members", fqdn_members},
                  {"snat_pools", config.snat_pools.size()},
                  {"snat_members", snat_members}};
  return found;
}

struct Timing {
  double median_seconds = 0;
  double best_seconds = 0;
  Found found;
};

// Processor time: wall-clock time would count the work of other processes on a shared machine.
double cpu_seconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// One untimed warm-up parse (the first parses of a process run slower while caches, pages and the
// clock speed settle), then the median and the best of at least `runs` parses, more while they add
// up to less than `min_total` seconds so that short parses are not timed from a few noisy samples.
// A warm-up slower than `single_run_limit` seconds is the only run: a slow shape need not be
// measured again to show it.
Timing time_parse(std::string_view text, int runs, double min_total, double single_run_limit) {
  constexpr int max_runs = 101;
  Timing timing;
  const double warm_up = cpu_seconds();
  timing.found = parse_once(text);
  const double first = cpu_seconds() - warm_up;
  std::vector<double> seconds;
  if (first > single_run_limit) {
    seconds.push_back(first);
  } else {
    double total = 0;
    for (int i = 0; i < max_runs && (i < runs || total < min_total); ++i) {
      const double start = cpu_seconds();
      timing.found = parse_once(text);
      seconds.push_back(cpu_seconds() - start);
      total += seconds.back();
    }
  }
  std::sort(seconds.begin(), seconds.end());
  timing.median_seconds = seconds[seconds.size() / 2];
  timing.best_seconds = seconds.front();
  return timing;
}

bool read_file(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

std::map<std::string, std::size_t> read_counts(const std::string& path) {
  std::map<std::string, std::size_t> counts;
  std::ifstream in(path);
  std::string key;
  std::size_t value = 0;
  while (in >> key >> value) counts[key] = value;
  return counts;
}

std::size_t count_of(const std::map<std::string, std::size_t>& counts, const std::string& key) {
  const auto found = counts.find(key);
  return found == counts.end() ? 0 : found->second;
}

const char* const record_keys[] = {"partitions", "virtual_servers", "profiles", "pools",
                                   "members", "fqdn_members", "snat_pools", "snat_members"};

// ---- part 1: generated configurations ----------------------------------------------------------

// `suffix` picks the mix: the files are config-<size>mb<suffix>.txt.
bool realistic(const std::string& data_dir, const std::string& suffix, const char* mix) {
  std::printf("Realistic configuration (bench/gen_config.py), %s; median and best of at least 5 parses and half a second\n", mix);
  std::printf("%-7s %11s %10s %8s %8s %8s  %s\n", "size", "bytes", "median ms", "MB/s", "best ms", "MB/s",
              "records found / generated");
  bool all_match = true;
  std::map<int, Timing> timings;
  std::map<int, double> megabytes;
  for (const int size : {1, 10, 100}) {
    const std::string label = std::to_string(size) + " MB";
    const std::string path = data_dir + "/config-" + std::to_string(size) + "mb" + suffix + ".txt";
    std::string text;
    if (!read_file(path, text)) {
      std::printf("%-7s missing %s (bench/run-all.sh writes it)\n", label.c_str(), path.c_str());
      all_match = false;
      continue;
    }
    const auto expected = read_counts(path + ".counts");
    // At least half a second of parses per size: the smaller inputs now parse in a few
    // milliseconds, and five of them alone made the ratio of sizes swing by a quarter.
    const Timing timing = time_parse(text, 5, 0.5, 1e9);
    std::ostringstream records;
    bool match = !timing.found.failed;
    for (const char* key : record_keys) {
      const auto found = count_of(timing.found.counts, key);
      const auto want = count_of(expected, key);
      match = match && found == want;
      records << key << " " << found << (found == want ? "" : " (generated " + std::to_string(want) + ")") << ", ";
    }
    records << "unparsed tail " << timing.found.rest << " bytes";
    all_match = all_match && match;
    timings[size] = timing;
    megabytes[size] = static_cast<double>(text.size()) / mb;
    std::printf("%-7s %11zu %10.1f %8.1f %8.1f %8.1f  %s: %s\n", label.c_str(), text.size(), timing.median_seconds * 1e3,
                megabytes[size] / timing.median_seconds, timing.best_seconds * 1e3,
                megabytes[size] / timing.best_seconds, match ? "all found" : "MISMATCH", records.str().c_str());
  }
  if (timings.count(10) && timings.count(100)) {
    const double ratio = timings[100].median_seconds / timings[10].median_seconds;
    std::printf("time 100 MB / 10 MB: %.2f (best times: %.2f; sizes: %.2f); target at most 11: %s\n", ratio,
                timings[100].best_seconds / timings[10].best_seconds, megabytes[100] / megabytes[10],
                ratio <= 11.0 ? "met" : "NOT met");
  }
  double slowest = 1e18;
  for (const auto& [size, timing] : timings) slowest = std::min(slowest, megabytes[size] / timing.median_seconds);
  if (!timings.empty()) {
    std::printf("slowest median throughput %.1f MB/s; target at least 300 MB/s: %s\n", slowest,
                slowest >= 300.0 ? "met" : "NOT met");
  }
  std::printf("\n");
  return all_match;
}

// ---- part 2: adversarial shapes ----------------------------------------------------------------

std::string repeat_line(std::string_view line, std::size_t times) {
  std::string text;
  text.reserve(line.size() * times);
  for (std::size_t i = 0; i < times; ++i) text += line;
  return text;
}

// Words and blanks, no line end anywhere.
std::string single_line(std::size_t bytes) {
  static constexpr std::string_view words[] = {"alpha ", "beta-7 ", "gamma/x ", "delta:80 ", "\"quoted\" "};
  std::string text;
  for (std::size_t i = 0; text.size() < bytes; ++i) text += words[i % std::size(words)];
  return text;
}

std::string address(std::size_t i) {
  return "10." + std::to_string(i >> 16 & 255) + "." + std::to_string(i >> 8 & 255) + "." + std::to_string(i & 255);
}

// One pool whose members block is `bytes` long.
std::string long_pool(std::size_t bytes) {
  std::string text = "ltm pool /Common/long_pool {\n    members {\n";
  for (std::size_t i = 0; text.size() < bytes; ++i) {
    const std::string ip = address(i);
    text += "        /Common/" + ip + ":80 {\n            address " + ip + "\n        }\n";
  }
  return text + "    }\n}\n";
}

// One virtual server with `bytes` of property lines it reads or skips.
std::string long_virtual(std::size_t bytes) {
  std::string text = "ltm virtual /Common/long_vs {\n";
  for (std::size_t i = 0; text.size() < bytes; ++i) {
    text += "    description line " + std::to_string(i) + "\n    rate-limit " + std::to_string(i) +
            "\n    metadata {\n        entry " + std::to_string(i) + "\n    }\n";
  }
  return text + "}\n";
}

// `depth` blocks opened one inside another, then all their closings, one a line.
std::string nested_blocks(std::size_t depth, std::string_view indent) {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) (text += indent) += "a {\n";
  for (std::size_t i = 0; i < depth; ++i) (text += indent) += "}\n";
  return text;
}

// One virtual server whose skipped block nests `depth` deep; a property follows it.
std::string deep_virtual(std::size_t depth) {
  return "ltm virtual /Common/deep_vs {\n    persist {\n" + nested_blocks(depth, "        ") +
         "    }\n    destination /Common/10.0.0.1:80\n}\n";
}

// One pool member whose skipped block nests `depth` deep; a property follows it.
std::string deep_member(std::size_t depth) {
  return "ltm pool /Common/deep_pool {\n    members {\n        /Common/10.0.0.1:80 {\n            metadata {\n" +
         nested_blocks(depth, "                ") + "            }\n            address 10.0.0.1\n        }\n    }\n}\n";
}

// One virtual server with a line of "a { b { ..." `bytes` long that never closes.
std::string open_line_virtual(std::size_t bytes) {
  std::string text = "ltm virtual /Common/line_vs {\n    ";
  while (text.size() < bytes) text += "a { b { ";
  return text + "\n";
}

struct Shape {
  const char* name;
  std::function<std::string(std::size_t)> build;  // argument: the shape's size unit
  std::size_t full;                               // units at full size; an eighth for the small one
};

void adversarial() {
  // An eighth-size run slower than this means the full size would take a minute (64 times as long
  // for a quadratic parse): it is reported instead of run.
  constexpr double full_size_limit = 1.0;
  std::printf("Adversarial inputs, full size and an eighth of it (median of at least 5 parses; ratio of the medians\n"
              "and of the best times); linear time shows a ratio of about 8\n");
  std::printf("%-48s %10s %10s %9s %9s %6s %6s  %s\n", "shape", "bytes", "median ms", "eighth", "median ms", "ratio",
              "best", "found (full size)");
  const Shape shapes[] = {
      {"a 10 MB single line", single_line, 10'000'000},
      {"100,000 unclosed \"ltm virtual x {\" headers",
       [](std::size_t n) { return repeat_line("ltm virtual x {\n", n); }, 100'000},
      {"100,000 lines of \"a {\", no closing brace", [](std::size_t n) { return repeat_line("a {\n", n); }, 100'000},
      {"100,000 lines of \"{\"", [](std::size_t n) { return repeat_line("{\n", n); }, 100'000},
      {"one pool stanza 10 MB long (members)", long_pool, 10'000'000},
      {"one virtual stanza 10 MB long (properties)", long_virtual, 10'000'000},
      {"100,000 x \"ltm virtual v {\", \"metadata {\", \"a {\"",
       [](std::size_t n) { return repeat_line("ltm virtual v {\n    metadata {\n        a {\n", n); }, 100'000},
      {"100,000 x pool, member, \"metadata {\", \"a {\"",
       [](std::size_t n) { return repeat_line("ltm pool p {\n    members {\n        m {\n            metadata {\n                a {\n", n); },
       100'000},
      {"virtual: a block 100,000 blocks deep, property", deep_virtual, 100'000},
      {"member: a block 100,000 blocks deep, property", deep_member, 100'000},
      {"virtual: a 10 MB line of \"a { b {\", unclosed", open_line_virtual, 10'000'000},
  };
  for (const auto& shape : shapes) {
    const std::string eighth_text = shape.build(shape.full / 8);
    const Timing eighth = time_parse(eighth_text, 5, 0.25, 0.5);
    const std::string full_text = shape.build(shape.full);
    if (eighth.median_seconds >= full_size_limit) {
      std::printf("%-48s %10zu %10s %9zu %9.1f %6s %6s  full size not run: the eighth took %.1f s\n", shape.name,
                  full_text.size(), "-", eighth_text.size(), eighth.median_seconds * 1e3, "-", "-",
                  eighth.median_seconds);
      continue;
    }
    const Timing full = time_parse(full_text, 5, 0.25, 0.5);
    std::ostringstream found;
    if (full.found.failed) {
      found << "parse failed";
    } else {
      found << "virtual servers " << count_of(full.found.counts, "virtual_servers") << ", pools "
            << count_of(full.found.counts, "pools") << ", members " << count_of(full.found.counts, "members")
            << ", unparsed tail " << full.found.rest;
    }
    std::printf("%-48s %10zu %10.1f %9zu %9.1f %6.1f %6.1f  %s\n", shape.name, full_text.size(),
                full.median_seconds * 1e3, eighth_text.size(), eighth.median_seconds * 1e3,
                full.median_seconds / eighth.median_seconds, full.best_seconds / eighth.best_seconds,
                found.str().c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DATA_DIR\n", argv[0]);
    return 2;
  }
  const bool nested_match = realistic(argv[1], "", "default mix, with nested blocks");
  const bool flat_match = realistic(argv[1], "-flat", "mix without nested blocks (--nested-share 0)");
  adversarial();
  return nested_match && flat_match ? 0 : 1;
}
