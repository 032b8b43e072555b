/*
 * Checks that `build_table` turns an LTM model into the named tables: each record's fields become
 * columns, unknown names yield no table, derived columns are right on a sample configuration, and
 * batching keeps every row. `expected_names` walks a record's field tables at compile time to list
 * the column names the tables should carry. `column_names` and `cells` read a built `Table` back:
 * the first gives its column names, the second gives one column's cells as text across every
 * batch, in order. `read` parses the sample text into an LTM that the derived-column and batching
 * tests share.
 */
#include "core/table/tables.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/read_config.hpp"

namespace corvane::table {
namespace {

// Order does not matter to callers, which only test whether a name is present.
std::vector<std::string> column_names(const Table& table) {
  std::vector<std::string> names;
  for (const ColumnInfo& column : *table.columns) names.push_back(column.name);
  return names;
}

// The names a record's fields give, by the rule the tables follow (nested records prefixed, lists
// of records left to their own tables), spelled out here against the field tables themselves.
template <class Record>
void expected_names(std::vector<std::string>& out, const std::string& prefix, std::vector<std::string_view>& nested_lists) {
  // Each field's `value_type` picks a branch. A nested record recurses with its own name plus "_"
  // as the prefix, so a record field `x` holding a field `y` gives "x_y".
  serial::for_each_field<Record>([&](const auto& field) {
    using Value = typename std::remove_cvref_t<decltype(field)>::value_type;
    std::string name = prefix + std::string(field.attribute);
    // One trailing underscore is dropped, so an attribute "pool_" names the column "pool".
    if (name.ends_with('_')) name.pop_back();
    if constexpr (serial::SchemaRecord<Value>) {
      expected_names<Value>(out, name + "_", nested_lists);
    } else if constexpr (serial::is_list<Value>) {
      if constexpr (serial::SchemaRecord<typename Value::value_type>) {
        // A list of records adds no column; only its schema name is kept, so the test can check
        // that some table covers that record.
        nested_lists.push_back(serial::RecordSchema<typename Value::value_type>::name);
      } else {
        out.push_back(name);
      }
    } else {
      out.push_back(name);
    }
  });
}

template <class Record>
void expect_every_field_is_a_column(std::string_view table_name, std::map<std::string_view, std::string_view>& tables_of,
                                    std::vector<std::string_view>& nested_lists) {
  // The name must be one that `build_table` knows, since the optional is dereferenced unchecked.
  const Table table = *build_table(model::LTM(), table_name);
  // This fills the record-to-table map that the nested lists are checked against afterwards.
  tables_of[serial::RecordSchema<Record>::name] = table_name;
  std::vector<std::string> expected;
  expected_names<Record>(expected, "", nested_lists);
  const std::vector<std::string> names = column_names(table);
  for (const std::string& name : expected) {
    // A SNAT pool's members are unnested into one member a row.
    const std::string column = table_name == "snat-pool-members" && name == "members" ? "member" : name;
    // On failure, the message names both the table and the column that is missing from it.
    EXPECT_NE(std::find(names.begin(), names.end(), column), names.end()) << table_name << ": " << column;
  }
}

// Every field of every record below the LTM is a column of its record's table; every list of
// records is a table of its own.
TEST(Tables, EveryFieldOfEveryRecordIsAColumn) {
  std::map<std::string_view, std::string_view> tables_of;  // record -> table
  std::vector<std::string_view> nested_lists;
  expect_every_field_is_a_column<model::Virtual>("virtual-servers", tables_of, nested_lists);
  expect_every_field_is_a_column<model::Pool>("pools", tables_of, nested_lists);
  expect_every_field_is_a_column<model::PoolMember>("pool-members", tables_of, nested_lists);
  expect_every_field_is_a_column<model::SnatPool>("snat-pool-members", tables_of, nested_lists);
  expect_every_field_is_a_column<model::Profile>("profiles", tables_of, nested_lists);
  expect_every_field_is_a_column<model::Partition>("partitions", tables_of, nested_lists);
  std::vector<std::string> ltm_lists;
  std::vector<std::string_view> record_lists;
  // Walking the LTM itself collects the records of its top-level lists into `record_lists`. Plain
  // LTM fields land in `ltm_lists`.
  expected_names<model::LTM>(ltm_lists, "", record_lists);
  // Every list of records, whether nested in a record or held by the LTM, must be one of the
  // records mapped above.
  for (const std::string_view record : nested_lists) EXPECT_TRUE(tables_of.contains(record)) << record;
  for (const std::string_view record : record_lists) EXPECT_TRUE(tables_of.contains(record)) << record;
  const auto names = table_names();
  // The comparison fixes both the set of six tables and their order.
  EXPECT_EQ(std::vector<std::string_view>(names.begin(), names.end()),
            (std::vector<std::string_view>{"virtual-servers", "pools", "pool-members", "snat-pool-members", "profiles",
                                           "partitions"}));
}

TEST(Tables, AnUnknownNameHasNoTable) {
  // Names match exactly, so the underscore spelling of "pool-members" is unknown, as is the empty
  // name.
  EXPECT_FALSE(build_table(model::LTM(), "pool_members").has_value());
  EXPECT_FALSE(build_table(model::LTM(), "").has_value());
}

// ---- derived columns, on a configuration ---------------------------------------------------------

constexpr std::string_view configuration =
    "ltm virtual /Shop/www {\n"
    "    destination /Shop/198.51.100.1%10:https\n"
    "    pool web\n"
    "    source-address-translation {\n        pool /Common/out\n        type snat\n    }\n"
    "    profiles {\n        /Common/tcp { }\n        /Common/tls {\n            context clientside\n        }\n    }\n"
    "}\n"
    "ltm virtual plain {\n    destination 2001:db8::1%2.80\n    partition Lab\n    pool /Other/p\n}\n"
    "ltm virtual /Common/bare {\n    destination /Common/nowhere\n}\n"
    "ltm pool /Shop/web {\n    members {\n        /Shop/10.0.0.1:http { }\n        /Shop/10.0.0.2:8080 { }\n"
    "        /Shop/10.0.0.3:any { }\n        /Shop/10.0.0.4:mystery { }\n    }\n}\n"
    "ltm pool /Lab/empty { }\n"
    "ltm snatpool out {\n    members {\n        /Common/203.0.113.1\n        /Common/203.0.113.2\n    }\n}\n"
    "ltm snatpool /Lab/none {\n    members { }\n}\n";

// A parse failure shows up as a failed expectation in the calling test.
model::LTM read(std::string_view text) {
  auto read = model::read_config(text);
  EXPECT_TRUE(read.ok());
  return std::move(read.value());
}

// The cells of a column as text, over every batch: "null" for a null, numbers in decimal, flags as
// "true" or "false", a list's items each followed by "|".
std::vector<std::string> cells(const Table& table, std::string_view column_name) {
  // `column_name` must be one of the table's columns.
  std::size_t c = 0;
  while ((*table.columns)[c].name != column_name) ++c;
  std::vector<std::string> out;
  for (const auto& batch : table.batches) {
    const ColumnData& column = batch->columns[c];
    // Batches are read in order and their cells appended, so a table cut into smaller batches
    // yields the same sequence as the whole one.
    for (std::int64_t row = 0; row < batch->rows; ++row) {
      const auto at = static_cast<std::size_t>(row);
      // A null is checked before the type, so any column type can print "null".
      if (is_null(column, row)) {
        out.emplace_back("null");
        continue;
      }
      switch ((*table.columns)[c].type) {
        case ColumnType::text:
          out.emplace_back(text_at(column, row));
          break;
        case ColumnType::uint16:
          out.push_back(std::to_string(column.numbers[at]));
          break;
        case ColumnType::flag:
          out.emplace_back(bit(column.bits, row) ? "true" : "false");
          break;
        case ColumnType::text_list:
          out.emplace_back();
          // A row's items run from `offsets[at]` up to `offsets[at + 1]`. With offsets {0, 2, 2},
          // row 0 gives "a|b|" and row 1 gives "".
          for (std::int32_t item = column.offsets[at]; item < column.offsets[at + 1]; ++item) {
            out.back().append(item_at(column, item)).push_back('|');
          }
          break;
      }
    }
  }
  return out;
}

using Cells = std::vector<std::string>;

// "plain" takes its partition Lab, giving "/Lab/plain". "2001:db8::1%2.80" splits into address,
// route domain 2 and port 80, while "https" gives 443. "/Common/nowhere" has neither, so both are
// null. A member port "any" gives number 0, but "mystery" gives null. With no SNAT pool,
// `snat_pool` is empty text while its full path is null.
TEST(Tables, DeriveFullPathsAndDestinationParts) {
  const model::LTM ltm = read(configuration);
  const struct {
    std::string_view table, column;
    Cells cells;
  } cases[] = {
      {"virtual-servers", "full_path", {"/Shop/www", "/Lab/plain", "/Common/bare"}},
      {"virtual-servers", "address", {"198.51.100.1", "2001:db8::1", "nowhere"}},
      {"virtual-servers", "route_domain", {"10", "2", "null"}},
      {"virtual-servers", "port", {"443", "80", "null"}},
      // A reference without a partition is in the virtual server's.
      {"virtual-servers", "pool_full_path", {"/Shop/web", "/Other/p", "null"}},
      {"virtual-servers", "snat_pool_full_path", {"/Common/out", "null", "null"}},
      {"virtual-servers", "snat_pool", {"/Common/out", "", ""}},
      {"pools", "full_path", {"/Shop/web", "/Lab/empty"}},
      {"pool-members", "pool", {"/Shop/web", "/Shop/web", "/Shop/web", "/Shop/web"}},
      {"pool-members", "port", {"http", "8080", "any", "mystery"}},
      {"pool-members", "port_number", {"80", "8080", "0", "null"}},
      {"profiles", "virtual_server", {"/Shop/www", "/Shop/www"}},
      {"profiles", "context", {"null", "clientside"}},
      {"snat-pool-members", "snat_pool", {"/Common/out", "/Common/out"}},
      {"snat-pool-members", "member", {"/Common/203.0.113.1", "/Common/203.0.113.2"}},
      {"partitions", "name", {"Common"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cells(*build_table(ltm, c.table), c.column), c.cells) << c.table << "." << c.column;
  }
}

TEST(Tables, AreCutIntoBatchesWithoutLosingARow) {
  const model::LTM ltm = read(configuration);
  for (const std::string_view name : table_names()) {
    const Table whole = *build_table(ltm, name);
    // The last argument cuts the table into batches of one row each.
    const Table cut = *build_table(ltm, name, 1);
    EXPECT_EQ(cut.rows, whole.rows) << name;
    // Four pool members need at least two batches, while an empty table needs none.
    EXPECT_GE(cut.batches.size(), static_cast<std::size_t>(std::min<std::int64_t>(whole.rows, 2))) << name;
    // Equal cells for every column show that no row is lost, duplicated or reordered by the cut.
    for (const ColumnInfo& column : *whole.columns) EXPECT_EQ(cells(cut, column.name), cells(whole, column.name)) << name;
  }
}

}  // namespace
}  // namespace corvane::table
