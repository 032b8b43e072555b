#include "core/table/tables.hpp"

#include <array>
#include <string>

#include "core/path/destination.hpp"
#include "core/path/ltm_path.hpp"
#include "core/text/white_space.hpp"

namespace corvane::table {

namespace {

// The partition a record's name falls back on: its stored partition when not blank, else Common.
std::string_view stored_partition(const model::Text& partition) {
  return text::is_blank(partition) ? std::string_view("Common") : std::string_view(partition);
}

// Replaces `out` with the full path of `path` in `partition` unless the path names its own, and
// answers the partition it is in.
std::string_view set_full_path(std::string& out, std::string_view path, std::string_view partition) {
  out.clear();
  return path::append_full_path(out, path, partition).value_or(partition);
}

// ---- virtual-servers, profiles ----------------------------------------------------------------

struct VirtualRow {
  const model::Virtual* record = nullptr;
  std::string full_path;
  std::optional<path::DestinationParts> destination;
  // A reference without a partition is in the virtual server's.
  std::optional<std::string> pool;
  std::optional<std::string> snat_pool;

  void set(const model::Virtual& virtual_server) {
    record = &virtual_server;
    const std::string_view own = set_full_path(full_path, virtual_server.name.val(), stored_partition(virtual_server.partition));
    destination = path::split_destination(virtual_server.destination.val());
    set_reference(pool, virtual_server.pool.val(), own);
    set_reference(snat_pool, virtual_server.snat.pool, own);
  }

  static void set_reference(std::optional<std::string>& out, std::string_view path, std::string_view partition) {
    if (text::is_blank(path)) {
      out.reset();
      return;
    }
    if (!out) out.emplace();
    set_full_path(*out, path, partition);
  }
};

std::string_view virtual_full_path(const VirtualRow& row) { return row.full_path; }
std::optional<std::string_view> virtual_address(const VirtualRow& row) {
  if (!row.destination) return std::nullopt;
  return row.destination->address;
}
std::optional<std::uint16_t> virtual_route_domain(const VirtualRow& row) {
  return row.destination ? row.destination->route_domain : std::nullopt;
}
std::optional<std::uint16_t> virtual_port(const VirtualRow& row) {
  return row.destination ? row.destination->port : std::nullopt;
}
std::optional<std::string_view> virtual_pool(const VirtualRow& row) { return row.pool; }
std::optional<std::string_view> virtual_snat_pool(const VirtualRow& row) { return row.snat_pool; }

const Definition<VirtualRow> virtual_servers{
    "virtual-servers",
    row_columns<VirtualRow>({derived<VirtualRow, virtual_full_path>("full_path")},
                            {
                                derived<VirtualRow, virtual_address>("address"),
                                derived<VirtualRow, virtual_route_domain>("route_domain"),
                                derived<VirtualRow, virtual_port>("port"),
                                derived<VirtualRow, virtual_pool>("pool_full_path"),
                                derived<VirtualRow, virtual_snat_pool>("snat_pool_full_path"),
                            })};

struct ProfileRow {
  const model::Profile* record = nullptr;
  std::string_view virtual_server;
};

std::string_view profile_virtual_server(const ProfileRow& row) { return row.virtual_server; }

const Definition<ProfileRow> profiles{
    "profiles", row_columns<ProfileRow>({derived<ProfileRow, profile_virtual_server>("virtual_server")})};

// ---- pools, pool-members --------------------------------------------------------------------

struct PoolRow {
  const model::Pool* record = nullptr;
  std::string full_path;

  void set(const model::Pool& pool) {
    record = &pool;
    set_full_path(full_path, pool.name.val(), stored_partition(pool.partition));
  }
};

std::string_view pool_full_path(const PoolRow& row) { return row.full_path; }

const Definition<PoolRow> pools{"pools", row_columns<PoolRow>({derived<PoolRow, pool_full_path>("full_path")})};

struct MemberRow {
  const model::PoolMember* record = nullptr;
  std::string_view pool;
};

std::string_view member_pool(const MemberRow& row) { return row.pool; }
std::optional<std::uint16_t> member_port_number(const MemberRow& row) { return path::port_number(row.record->port); }

const Definition<MemberRow> pool_members{
    "pool-members", row_columns<MemberRow>({derived<MemberRow, member_pool>("pool")},
                                           {derived<MemberRow, member_port_number>("port_number")})};

// ---- snat-pool-members, partitions ------------------------------------------------------------

// SNAT pools have no table of their own: their fields stand beside each of their members.
struct SnatMemberRow {
  static constexpr auto unnested = &model::SnatPool::members;
  static constexpr std::string_view item_column = "member";
  const model::SnatPool* record = nullptr;
  std::string_view snat_pool;
  const model::Text* item = nullptr;
};

std::string_view snat_member_pool(const SnatMemberRow& row) { return row.snat_pool; }

const Definition<SnatMemberRow> snat_pool_members{
    "snat-pool-members", row_columns<SnatMemberRow>({derived<SnatMemberRow, snat_member_pool>("snat_pool")})};

struct PartitionRow {
  const model::Partition* record = nullptr;
};

const Definition<PartitionRow> partitions{"partitions", row_columns<PartitionRow>()};

// ---- the rows of each table -------------------------------------------------------------------

Table build_virtual_servers(const model::LTM& ltm, std::size_t batch_bytes) {
  TableBuilder builder(virtual_servers, ltm.virtual_servers.size(), batch_bytes);
  VirtualRow row;
  for (const model::Virtual& virtual_server : ltm.virtual_servers) {
    row.set(virtual_server);
    builder.add(row);
  }
  return std::move(builder).finish();
}

Table build_profiles(const model::LTM& ltm, std::size_t batch_bytes) {
  std::size_t rows = 0;
  for (const model::Virtual& owner : ltm.virtual_servers) rows += owner.profiles.size();
  TableBuilder builder(profiles, rows, batch_bytes);
  std::string virtual_server;
  for (const model::Virtual& owner : ltm.virtual_servers) {
    if (owner.profiles.empty()) continue;
    set_full_path(virtual_server, owner.name.val(), stored_partition(owner.partition));
    for (const model::Profile& profile : owner.profiles) builder.add({&profile, virtual_server});
  }
  return std::move(builder).finish();
}

Table build_pools(const model::LTM& ltm, std::size_t batch_bytes) {
  TableBuilder builder(pools, ltm.pools.size(), batch_bytes);
  PoolRow row;
  for (const model::Pool& pool : ltm.pools) {
    row.set(pool);
    builder.add(row);
  }
  return std::move(builder).finish();
}

Table build_pool_members(const model::LTM& ltm, std::size_t batch_bytes) {
  std::size_t rows = 0;
  for (const model::Pool& pool : ltm.pools) rows += pool.members.size();
  TableBuilder builder(pool_members, rows, batch_bytes);
  PoolRow pool_row;
  for (const model::Pool& pool : ltm.pools) {
    if (pool.members.empty()) continue;
    pool_row.set(pool);
    for (const model::PoolMember& member : pool.members) builder.add({&member, pool_row.full_path});
  }
  return std::move(builder).finish();
}

Table build_snat_pool_members(const model::LTM& ltm, std::size_t batch_bytes) {
  std::size_t rows = 0;
  for (const model::SnatPool& pool : ltm.snat_pools) rows += pool.members.size();
  TableBuilder builder(snat_pool_members, rows, batch_bytes);
  std::string snat_pool;
  for (const model::SnatPool& pool : ltm.snat_pools) {
    if (pool.members.empty()) continue;
    set_full_path(snat_pool, pool.name.val(), stored_partition(pool.partition));
    for (const model::Text& member : pool.members) builder.add({&pool, snat_pool, &member});
  }
  return std::move(builder).finish();
}

Table build_partitions(const model::LTM& ltm, std::size_t batch_bytes) {
  TableBuilder builder(partitions, ltm.partitions.size(), batch_bytes);
  for (const model::Partition& partition : ltm.partitions) builder.add({&partition});
  return std::move(builder).finish();
}

struct Entry {
  std::string_view name;
  Table (*build)(const model::LTM& ltm, std::size_t batch_bytes);
};

const std::array entries{
    Entry{virtual_servers.name, &build_virtual_servers},
    Entry{pools.name, &build_pools},
    Entry{pool_members.name, &build_pool_members},
    Entry{snat_pool_members.name, &build_snat_pool_members},
    Entry{profiles.name, &build_profiles},
    Entry{partitions.name, &build_partitions},
};

const std::array names = [] {
  std::array<std::string_view, entries.size()> out;
  for (std::size_t i = 0; i < entries.size(); ++i) out[i] = entries[i].name;
  return out;
}();

}  // namespace

std::span<const std::string_view> table_names() { return names; }

std::optional<Table> build_table(const model::LTM& ltm, std::string_view name, std::size_t batch_bytes) {
  for (const Entry& entry : entries) {
    if (entry.name == name) return entry.build(ltm, batch_bytes);
  }
  return std::nullopt;
}

}  // namespace corvane::table
