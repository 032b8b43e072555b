#pragma once
// The flat tables of an LTM, each a row per object of one kind:
//   virtual-servers     a virtual server: its full path, its fields, its destination's parts and
//                       the full paths of the pool and SNAT pool it uses
//   pools               a pool: its full path and its fields
//   pool-members        a member of a pool: its pool's full path, its fields and its port's number
//   snat-pool-members   a member of a SNAT pool: the SNAT pool's full path and fields, the member
//   profiles            a profile of a virtual server: the virtual server's full path, its fields
//   partitions          a partition: its fields
// The columns come from the records' field tables (definition.hpp); tables.cpp adds the derived ones.
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "core/model/records.hpp"
#include "core/table/column.hpp"
#include "core/table/definition.hpp"

namespace corvane::table {

// The names of the tables, in the order above.
std::span<const std::string_view> table_names();

// The table `name` of `ltm`, which it no longer refers to; nullopt when no table has that name. A
// batch is closed once a column holds `batch_bytes` of text.
std::optional<Table> build_table(const model::LTM& ltm, std::string_view name,
                                 std::size_t batch_bytes = default_batch_bytes);

}  // namespace corvane::table
