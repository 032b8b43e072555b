// Throughput of the four writers on a synthetic configuration of about 50 MB of JSON. With a
// folder argument (bench/run-all.sh passes its data folder), also writes the JSON there as
// serial-writers.json so that bench/json_dumps_baseline.py can time Python's json.dumps on the
// same data as dicts.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <variant>
#include <vector>

#include "core/serial/csv_writer.hpp"
#include "core/serial/json_writer.hpp"
#include "core/serial/toml_writer.hpp"
#include "core/serial/yaml_writer.hpp"

namespace {

using corvane::path::LtmPath;
namespace model = corvane::model;

model::LTM synthetic_configuration(int virtual_servers) {
  model::LTM configuration;
  configuration.partitions.push_back({"Common", 0, "Default partition"});
  for (int i = 0; i < virtual_servers; ++i) {
    const std::string n = std::to_string(i);
    model::Virtual vs;
    vs.name = LtmPath::from_stored("/Common/vs_" + n);
    vs.destination = LtmPath::from_stored("/Common/10.0." + std::to_string(i % 250) + ".1:443");
    vs.description = "virtual server number " + n + " \"quoted\"";
    vs.partition = "Common";
    vs.ip_protocol = "tcp";
    vs.creation_time = "2024-01-01:10:00:00";
    vs.profiles = {{"/Common/tcp", std::nullopt}, {"/Common/http", std::nullopt}, {"/Common/clientssl", "clientside"}};
    vs.mask = "255.255.255.255";
    vs.pool = LtmPath::from_stored("/Common/pool_" + n);
    vs.snat = {"automap", ""};
    vs.translate_address = "enabled";
    vs.translate_port = "enabled";
    vs.vlans = {"/Common/internal", "/Common/external"};
    vs.vlans_enabled = true;
    vs.source = "0.0.0.0/0";
    vs.rules = {model::Text("/Common/redirect_" + n)};
    vs.policies = {{model::Text("/Common/asm_" + n), {"enabled", "legacy"}}};
    configuration.virtual_servers.push_back(std::move(vs));

    model::Pool pool;
    pool.name = LtmPath::from_stored("pool_" + n);
    for (int m = 0; m < 4; ++m) {
      model::PoolMember member;
      member.name = LtmPath::from_stored("10.1." + std::to_string(i % 250) + "." + std::to_string(m) + ":80");
      member.destination = "10.1." + std::to_string(i % 250) + "." + std::to_string(m);
      member.session = "monitor-enabled";
      member.state = "up";
      pool.members.push_back(std::move(member));
    }
    pool.monitor = "/Common/http";
    pool.lb_mode = "least-connections-member";
    configuration.pools.push_back(std::move(pool));

    if (i % 10 == 0) {
      model::SnatPool snat_pool;
      snat_pool.name = LtmPath::from_stored("/Common/snat_" + n);
      snat_pool.members = {"/Common/192.168.0.1", "/Common/192.168.0.2"};
      configuration.snat_pools.push_back(std::move(snat_pool));
    }
  }
  return configuration;
}

// Best of three runs: the machine is shared, and the fastest run is the least disturbed one.
template <class Write>
void timed(const char* name, Write&& write) {
  double best = 1e300;
  std::size_t bytes = 0;
  for (int run = 0; run < 3; ++run) {
    const auto start = std::chrono::steady_clock::now();
    bytes = write();
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    if (seconds.count() < best) best = seconds.count();
  }
  std::printf("%-5s %10.1f ms %8.1f MB %8.1f MB/s\n", name, best * 1e3, bytes / 1e6, bytes / 1e6 / best);
}

}  // namespace

int main(int argc, char** argv) {
  const model::LTM configuration = synthetic_configuration(60000);
  std::string json;
  timed("json", [&] {
    json = corvane::serial::to_json(configuration);
    return json.size();
  });
  timed("yaml", [&] { return corvane::serial::to_yaml(configuration).value_or("").size(); });
  timed("toml", [&] { return corvane::serial::to_toml(configuration).size(); });
  // Records CSV can hold (pools without members), one call each: CSV serves one record per call.
  model::List<model::Pool> flat_pools = configuration.pools;
  for (auto& pool : flat_pools) pool.members.clear();
  timed("csv", [&] {
    std::size_t bytes = 0;
    for (const auto& pool : flat_pools) bytes += std::get<std::string>(corvane::serial::to_csv(pool)).size();
    return bytes;
  });
  if (argc > 1) std::ofstream(std::string(argv[1]) + "/serial-writers.json", std::ios::binary) << json;
  return 0;
}
