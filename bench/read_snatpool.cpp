// Reader throughput: a SnatPool of 100,000 members read from JSON, YAML and TOML text (the
// texts are built here, as the writers would lay them out). Prints the best of five runs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "core/model/records.hpp"
#include "core/serial/readers.hpp"

namespace {

using corvane::model::SnatPool;
namespace serial = corvane::serial;

constexpr int member_count = 100000;

std::string member(int i) {
  return "/Common/10." + std::to_string(i / 65536) + "." + std::to_string(i / 256 % 256) + "." + std::to_string(i % 256);
}

std::string json_text() {
  std::string text = R"({"name":"/Common/sp1","members":[)";
  // Puts a comma before every member except the first, so the array has no trailing comma.
  for (int i = 0; i < member_count; ++i) text += (i ? ",\"" : "\"") + member(i) + "\"";
  return text + R"(],"partition":"Common"})";
}

std::string yaml_text() {
  std::string text = "name: /Common/sp1\nmembers:\n";
  for (int i = 0; i < member_count; ++i) text += "- " + member(i) + "\n";
  return text + "partition: Common\n";
}

std::string toml_text() {
  std::string text = "name = \"/Common/sp1\"\nmembers = [";
  for (int i = 0; i < member_count; ++i) text += (i ? ", \"" : "\"") + member(i) + "\"";
  return text + "]\npartition = \"Common\"\n";
}

// Reads the same text five times and keeps only the fastest elapsed time; throughput divides bytes
// by 1e6 per second.
template <class Read>
void measure(const char* format, const std::string& text, Read read) {
  double best = 1e300;
  for (int run = 0; run < 5; ++run) {
    const auto start = std::chrono::steady_clock::now();
    const auto result = read(text);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    // A failed read or a wrong member count ends this format early, printing the error and no
    // timing line.
    if (!result || result.record->members.size() != member_count) {
      std::printf("%s: read failed: %s\n", format, result.error.c_str());
      return;
    }
    best = std::min(best, elapsed.count());
  }
  std::printf("%-5s %8.1f ms  %7.1f MB/s  (%zu bytes)\n", format, best * 1e3, text.size() / best / 1e6, text.size());
}

}  // namespace

int main() {
  std::printf("SnatPool with %d members, best of 5 runs\n", member_count);
  // Each text is built as an argument before measure starts, so building it is never timed.
  measure("json", json_text(), [](const std::string& t) { return serial::from_json<SnatPool>(t); });
  measure("yaml", yaml_text(), [](const std::string& t) { return serial::from_yaml<SnatPool>(t); });
  measure("toml", toml_text(), [](const std::string& t) { return serial::from_toml<SnatPool>(t); });
}
