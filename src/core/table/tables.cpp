/*
 * Declares the tables made from an LTM's records: virtual servers, profiles, pools, pool members,
 * SNAT pool members and partitions. Each has a row struct pointing at its record plus precomputed
 * parts, such as full paths, and a Definition from row_columns with hand-written derived columns
 * before or after the record's own. Each build function sizes a TableBuilder by the row count and
 * adds rows in record order. Tables of items inside records go through build_items, which counts
 * items first and gives every item row its owner's full path. build_table looks a name up in
 * entries and returns nullopt for a name not listed.
 */
#include "core/table/tables.hpp"

#include <array>

#include "core/model/full_path.hpp"
#include "core/path/destination.hpp"
#include "core/path/ltm_path.hpp"
#include "core/text/white_space.hpp"

namespace corvane::table {

namespace {

using model::full_path;

// Rows hold views into the records alone, which outlive the table's building.

// ---- virtual-servers, profiles ----------------------------------------------------------------

struct VirtualRow {
  // The derived parts are worked out once per row here, not once per derived column that reads
  // them.
  explicit VirtualRow(const model::Virtual& virtual_server)
      : record(&virtual_server),
        full_path(model::full_path(virtual_server.name.val(), virtual_server.partition)),
        destination(path::split_destination(virtual_server.destination.val())),
        pool(reference(virtual_server.pool.val())),
        snat_pool(reference(virtual_server.snat.pool)) {}

  // A reference without a partition is in the virtual server's.
  std::optional<path::FullPathParts> reference(std::string_view path) const {
    // A blank reference makes a null cell rather than a path built from an empty name.
    if (text::is_blank(path)) return std::nullopt;
    return path::full_path_parts(path, full_path.partition);
  }

  const model::Virtual* record;
  // Declared before pool and snat_pool because their initializers call reference, which reads
  // full_path.partition; members are initialized in declaration order.
  path::FullPathParts full_path;
  // Null when the destination could not be split; address, route domain and port are then all null
  // cells.
  std::optional<path::DestinationParts> destination;
  std::optional<path::FullPathParts> pool;
  std::optional<path::FullPathParts> snat_pool;
};

path::FullPathParts virtual_full_path(const VirtualRow& row) { return row.full_path; }
std::optional<std::string_view> virtual_address(const VirtualRow& row) {
  if (!row.destination) return std::nullopt;
  return row.destination->address;
}
// Null without a destination; otherwise the destination's own optional route domain, so a missing
// one is null too.
std::optional<std::uint16_t> virtual_route_domain(const VirtualRow& row) {
  return row.destination ? row.destination->route_domain : std::nullopt;
}
std::optional<std::uint16_t> virtual_port(const VirtualRow& row) {
  return row.destination ? row.destination->port : std::nullopt;
}
std::optional<path::FullPathParts> virtual_pool(const VirtualRow& row) { return row.pool; }
std::optional<path::FullPathParts> virtual_snat_pool(const VirtualRow& row) { return row.snat_pool; }

// The columns run full_path, then every column of the record's fields, then the five derived ones
// in this order.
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
  const model::Profile* record;
  // The owning virtual server's full path, the same value for each of its profiles.
  path::FullPathParts virtual_server;
};

path::FullPathParts profile_virtual_server(const ProfileRow& row) { return row.virtual_server; }

const Definition<ProfileRow> profiles{
    "profiles", row_columns<ProfileRow>({derived<ProfileRow, profile_virtual_server>("virtual_server")})};

// ---- pools, pool-members --------------------------------------------------------------------

struct PoolRow {
  const model::Pool* record;
  path::FullPathParts full_path;
};

path::FullPathParts pool_full_path(const PoolRow& row) { return row.full_path; }

const Definition<PoolRow> pools{"pools", row_columns<PoolRow>({derived<PoolRow, pool_full_path>("full_path")})};

struct MemberRow {
  const model::PoolMember* record;
  path::FullPathParts pool;
};

path::FullPathParts member_pool(const MemberRow& row) { return row.pool; }
// Whatever path::port_number makes of the member's port; a nullopt from it becomes a null cell.
std::optional<std::uint16_t> member_port_number(const MemberRow& row) { return path::port_number(row.record->port); }

const Definition<MemberRow> pool_members{
    "pool-members", row_columns<MemberRow>({derived<MemberRow, member_pool>("pool")},
                                           {derived<MemberRow, member_port_number>("port_number")})};

// ---- snat-pool-members, partitions ------------------------------------------------------------

// SNAT pools have no table of their own: their fields stand beside each of their members.
struct SnatMemberRow {
  // The members list is unnested: its column is replaced by a "member" text column filled from
  // `item`, and the pool's other fields repeat on each member's row.
  static constexpr auto unnested = &model::SnatPool::members;
  static constexpr std::string_view item_column = "member";
  const model::SnatPool* record;
  path::FullPathParts snat_pool;
  const model::Text* item;
};

path::FullPathParts snat_member_pool(const SnatMemberRow& row) { return row.snat_pool; }

const Definition<SnatMemberRow> snat_pool_members{
    "snat-pool-members", row_columns<SnatMemberRow>({derived<SnatMemberRow, snat_member_pool>("snat_pool")})};

struct PartitionRow {
  const model::Partition* record;
};

// Only the record's own columns, with nothing derived.
const Definition<PartitionRow> partitions{"partitions", row_columns<PartitionRow>()};

// ---- the rows of each table -------------------------------------------------------------------

Table build_virtual_servers(const model::LTM& ltm, std::size_t batch_bytes) {
  // The row count is exactly the number of virtual servers, so each column's buffers are reserved
  // once.
  TableBuilder builder(virtual_servers, ltm.virtual_servers.size(), batch_bytes);
  for (const model::Virtual& virtual_server : ltm.virtual_servers) builder.add(VirtualRow(virtual_server));
  return std::move(builder).finish();
}

// A table of the items of a list inside records (a virtual server's profiles, a pool's members):
// a row per item, made by `row(owner, its full path, item)`.
template <class Row, class Owner, class Items, class MakeRow>
Table build_items(const Definition<Row>& definition, const model::List<Owner>& owners, const Items Owner::*items,
                  MakeRow row, std::size_t batch_bytes) {
  std::size_t rows = 0;
  // A first pass counts all items so the builder can reserve for every row; pools with 3 and 0
  // members give rows = 3.
  for (const Owner& owner : owners) rows += (owner.*items).size();
  TableBuilder builder(definition, rows, batch_bytes);
  for (const Owner& owner : owners) {
    // Owners with no items make no rows, and their full path is not computed.
    if ((owner.*items).empty()) continue;
    // Computed once per owner and passed to each of its item rows.
    const path::FullPathParts owner_path = full_path(owner.name.val(), owner.partition);
    for (const auto& item : owner.*items) builder.add(row(owner, owner_path, item));
  }
  return std::move(builder).finish();
}

Table build_profiles(const model::LTM& ltm, std::size_t batch_bytes) {
  return build_items(profiles, ltm.virtual_servers, &model::Virtual::profiles,
                     [](const model::Virtual&, path::FullPathParts owner, const model::Profile& profile) {
                       // The virtual server is not needed: the profile is the record and the
                       // owner's path fills virtual_server.
                       return ProfileRow{&profile, owner};
                     },
                     batch_bytes);
}

Table build_pools(const model::LTM& ltm, std::size_t batch_bytes) {
  TableBuilder builder(pools, ltm.pools.size(), batch_bytes);
  for (const model::Pool& pool : ltm.pools) builder.add({&pool, full_path(pool.name.val(), pool.partition)});
  return std::move(builder).finish();
}

Table build_pool_members(const model::LTM& ltm, std::size_t batch_bytes) {
  return build_items(pool_members, ltm.pools, &model::Pool::members,
                     [](const model::Pool&, path::FullPathParts owner, const model::PoolMember& member) {
                       return MemberRow{&member, owner};
                     },
                     batch_bytes);
}

Table build_snat_pool_members(const model::LTM& ltm, std::size_t batch_bytes) {
  return build_items(snat_pool_members, ltm.snat_pools, &model::SnatPool::members,
                     [](const model::SnatPool& pool, path::FullPathParts owner, const model::Text& member) {
                       // Here the owner is the record, and the member text is the row's item.
                       return SnatMemberRow{&pool, owner, &member};
                     },
                     batch_bytes);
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

// The order here is the order table_names reports.
const std::array entries{
    Entry{virtual_servers.name, &build_virtual_servers},
    Entry{pools.name, &build_pools},
    Entry{pool_members.name, &build_pool_members},
    Entry{snat_pool_members.name, &build_snat_pool_members},
    Entry{profiles.name, &build_profiles},
    Entry{partitions.name, &build_partitions},
};

// Built from entries at start-up; entries is defined earlier in this file, so it is already
// initialized.
const std::array names = [] {
  std::array<std::string_view, entries.size()> out;
  for (std::size_t i = 0; i < entries.size(); ++i) out[i] = entries[i].name;
  return out;
}();

}  // namespace

std::span<const std::string_view> table_names() { return names; }

// A linear search by exact name; batch_bytes is passed through to the builder and sets when a new
// batch starts.
std::optional<Table> build_table(const model::LTM& ltm, std::string_view name, std::size_t batch_bytes) {
  for (const Entry& entry : entries) {
    if (entry.name == name) return entry.build(ltm, batch_bytes);
  }
  return std::nullopt;
}

}  // namespace corvane::table
