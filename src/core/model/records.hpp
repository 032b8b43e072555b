#pragma once
// The owned records held by the Python objects. Every text and list is owned; nothing refers to
// the configuration text it came from. Default member values are those of `new_default`.
//
// Texts and lists take a polymorphic allocator so that a whole configuration can be read into one
// arena (see LTM): hundreds of thousands of small allocations, and their freeing, become a few
// large ones. A copy of any record allocates from the heap again, whatever its source used, so
// records copied out of an LTM never refer to its arena.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/path/ltm_path.hpp"

namespace corvane::model {

using Text = std::pmr::string;
template <class Item>
using List = std::pmr::vector<Item>;
using Allocator = std::pmr::polymorphic_allocator<>;

struct Partition {
  Text name;
  std::uint16_t rd = 0;
  Text description;

  friend bool operator==(const Partition&, const Partition&) = default;
};

struct Profile {
  Text name;
  std::optional<Text> context;

  friend bool operator==(const Profile&, const Profile&) = default;
};

struct Snat {
  Text type;
  Text pool;

  friend bool operator==(const Snat&, const Snat&) = default;
};

// A policy name and the lines of its block.
using Policy = std::pair<Text, List<Text>>;

struct Virtual {
  path::LtmPath name;
  path::LtmPath destination;
  Text description;
  Text partition;
  Text ip_protocol;
  std::optional<Text> creation_time;
  std::optional<Text> last_modified_time;
  List<Profile> profiles;
  Text mask;
  path::LtmPath pool;
  Snat snat;
  Text translate_address;
  Text translate_port;
  List<Text> vlans;
  bool vlans_enabled = false;
  Text source;
  bool disabled = false;
  List<Text> rules;
  List<Policy> policies;
  std::optional<Text> fw_enforced_policy;
  List<Text> security_log_profiles;

  friend bool operator==(const Virtual&, const Virtual&) = default;
};

struct MemberFqdn {
  Text autopopulate = "disabled";
  Text name = "none";

  friend bool operator==(const MemberFqdn&, const MemberFqdn&) = default;
};

struct PoolMember {
  path::LtmPath name;
  Text destination;
  std::uint16_t priority_group = 0;
  Text session;
  Text state;
  MemberFqdn fqdn;
  Text monitor = "default";
  std::uint16_t ratio = 1;
  Text port;  // as written in the member's path: a number, a service name or "any"

  friend bool operator==(const PoolMember&, const PoolMember&) = default;
};

struct Pool {
  path::LtmPath name;
  List<PoolMember> members;
  Text monitor;
  Text description;
  std::uint16_t min_active_members = 0;
  Text lb_mode = "round-robin";
  Text partition = "Common";

  friend bool operator==(const Pool&, const Pool&) = default;
};

struct SnatPool {
  path::LtmPath name;
  List<Text> members;
  Text partition;

  friend bool operator==(const SnatPool&, const SnatPool&) = default;
};

// The four lists allocate from the heap; the records in them may hold their texts and inner
// lists in `arena`, which the LTM owns and frees after them. Copies allocate from the heap and
// own no arena. A move keeps the arena with the records that use it; assignment replaces the whole
// LTM, as the lists of the old one may hold records using the old arena.
// The memory an LTM's records were read into. A copy of an LTM copies its records onto the heap,
// so it starts without an arena of its own.
class Arena {
 public:
  Arena() = default;
  explicit Arena(std::size_t first_block) : resource_(std::make_unique<std::pmr::monotonic_buffer_resource>(first_block)) {}
  Arena(const Arena&) noexcept {}
  Arena(Arena&&) noexcept = default;
  Arena& operator=(const Arena&) = delete;
  Arena& operator=(Arena&&) = delete;
  ~Arena() = default;

  std::pmr::memory_resource* get() const noexcept { return resource_.get(); }

 private:
  std::unique_ptr<std::pmr::monotonic_buffer_resource> resource_;
};

struct LTM {
  LTM() = default;
  // Empty lists whose records are to be read into `arena`.
  explicit LTM(Arena arena) noexcept : arena(std::move(arena)) {}
  LTM(List<Partition> partitions, List<Virtual> virtual_servers, List<Pool> pools, List<SnatPool> snat_pools)
      : partitions(std::move(partitions)), virtual_servers(std::move(virtual_servers)), pools(std::move(pools)),
        snat_pools(std::move(snat_pools)) {}
  LTM(const LTM&) = default;
  LTM(LTM&&) noexcept = default;
  LTM& operator=(const LTM& other) { return *this = LTM(other); }
  LTM& operator=(LTM&& other) noexcept {
    if (this != &other) {
      std::destroy_at(this);
      std::construct_at(this, std::move(other));
    }
    return *this;
  }
  ~LTM() = default;

  // Declared first so that it is destroyed last, after every record that allocates from it.
  Arena arena;
  List<Partition> partitions;
  List<Virtual> virtual_servers;
  List<Pool> pools;
  List<SnatPool> snat_pools;
};

}  // namespace corvane::model
