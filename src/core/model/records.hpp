#pragma once
// The owned records held by the Python objects. Every text and list is owned; nothing refers to
// the configuration text it came from. Default member values are those of `new_default`.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/path/ltm_path.hpp"

namespace corvane::model {

struct Partition {
  std::string name;
  std::uint16_t rd = 0;
  std::string description;
};

struct Profile {
  std::string name;
  std::optional<std::string> context;
};

struct Snat {
  std::string type;
  std::string pool;
};

// A policy name and the lines of its block.
using Policy = std::pair<std::string, std::vector<std::string>>;

struct Virtual {
  path::LtmPath name;
  path::LtmPath destination;
  std::string description;
  std::string partition;
  std::string ip_protocol;
  std::optional<std::string> creation_time;
  std::optional<std::string> last_modified_time;
  std::vector<Profile> profiles;
  std::string mask;
  path::LtmPath pool;
  Snat snat;
  std::string translate_address;
  std::string translate_port;
  std::vector<std::string> vlans;
  bool vlans_enabled = false;
  std::string source;
  bool disabled = false;
  std::vector<std::string> rules;
  std::vector<Policy> policies;
  std::optional<std::string> fw_enforced_policy;
  std::vector<std::string> security_log_profiles;
};

struct MemberFqdn {
  std::string autopopulate = "disabled";
  std::string name = "none";
};

struct PoolMember {
  path::LtmPath name;
  std::string destination;
  std::uint16_t priority_group = 0;
  std::string session;
  std::string state;
  MemberFqdn fqdn;
  std::string monitor = "default";
  std::uint16_t ratio = 1;
};

struct Pool {
  path::LtmPath name;
  std::vector<PoolMember> members;
  std::string monitor;
  std::string description;
  std::uint16_t min_active_members = 0;
  std::string lb_mode = "round-robin";
  std::string partition = "Common";
};

struct SnatPool {
  path::LtmPath name;
  std::vector<std::string> members;
  std::string partition;
};

struct LTM {
  std::vector<Partition> partitions;
  std::vector<Virtual> virtual_servers;
  std::vector<Pool> pools;
  std::vector<SnatPool> snat_pools;
};

}  // namespace corvane::model
