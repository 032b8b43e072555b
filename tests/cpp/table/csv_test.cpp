#include "core/table/csv.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "core/model/read_config.hpp"
#include "core/table/tables.hpp"

namespace corvane::table {
namespace {

std::string csv_of(std::string_view configuration, std::string_view table, std::size_t batch_bytes = default_batch_bytes,
                   const CsvOptions& options = {}) {
  auto read = model::read_config(configuration);
  EXPECT_TRUE(read.ok());
  return to_csv(*build_table(read.value(), table, batch_bytes), options);
}

TEST(TableCsv, WritesTheHeaderAndARowALineEndingInCrLf) {
  EXPECT_EQ(csv_of("auth partition P {\n    default-route-domain 5\n}\n", "partitions"),
            "name,rd,description\r\n"
            "P,5,\r\n"
            "Common,0,\r\n");
  EXPECT_EQ(csv_of("", "profiles"), "virtual_server,name,context\r\n");
}

// Quotes only cells with a comma, a quote or a line break; a null is an empty cell; a list is one
// cell of its items a line, and a flag true or false.
TEST(TableCsv, WritesEachCellAsCsvWriterDoes) {
  const std::string_view configuration =
      "ltm virtual /Common/a {\n"
      "    destination /Common/10.0.0.1:80\n"
      "    description \"a, b\"\n"
      "    vlans { /Common/v1 /Common/v2 }\n"
      "    rules { /Common/r }\n"
      "    disabled\n"
      "}\n";
  const std::string csv = csv_of(configuration, "virtual-servers");
  const std::string_view row = std::string_view(csv).substr(csv.find("\r\n") + 2);
  EXPECT_EQ(row,
            "/Common/a,/Common/a,/Common/10.0.0.1:80,\"\"\"a, b\"\"\",,,,,,,,,,,"
            "\"/Common/v1\n/Common/v2\",false,,true,/Common/r,,,,10.0.0.1,,80,,\r\n");
}

TEST(TableCsv, ReadsEveryBatch) {
  const std::string_view configuration =
      "ltm snatpool /Common/s {\n    members {\n        /Common/1.1.1.1\n        /Common/1.1.1.2\n    }\n}\n";
  EXPECT_EQ(csv_of(configuration, "snat-pool-members", 1), csv_of(configuration, "snat-pool-members"));
  EXPECT_EQ(csv_of(configuration, "snat-pool-members"),
            "snat_pool,name,member,partition\r\n"
            "/Common/s,/Common/s,/Common/1.1.1.1,\r\n"
            "/Common/s,/Common/s,/Common/1.1.1.2,\r\n");
}

// The leading column comes first in the header and in every row of every batch, its value quoted as
// any cell; without the header the rows alone are left.
TEST(TableCsv, WritesALeadingColumnAndLeavesOutTheHeaderWhenAsked) {
  const std::string_view configuration =
      "ltm snatpool /Common/s {\n    members {\n        /Common/1.1.1.1\n        /Common/1.1.1.2\n    }\n}\n";
  const struct {
    CsvOptions options;
    std::string_view expected;
  } cases[] = {
      {{.header = true, .leading = LeadingColumn{"config", "edge, 1"}},
       "config,snat_pool,name,member,partition\r\n"
       "\"edge, 1\",/Common/s,/Common/s,/Common/1.1.1.1,\r\n"
       "\"edge, 1\",/Common/s,/Common/s,/Common/1.1.1.2,\r\n"},
      {{.header = false, .leading = LeadingColumn{"config", "edge"}},
       "edge,/Common/s,/Common/s,/Common/1.1.1.1,\r\n"
       "edge,/Common/s,/Common/s,/Common/1.1.1.2,\r\n"},
      {{.header = false, .leading = std::nullopt},
       "/Common/s,/Common/s,/Common/1.1.1.1,\r\n"
       "/Common/s,/Common/s,/Common/1.1.1.2,\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(csv_of(configuration, "snat-pool-members", 1, c.options), c.expected);
    EXPECT_EQ(csv_of(configuration, "snat-pool-members", default_batch_bytes, c.options), c.expected);
  }
  EXPECT_EQ(csv_of("", "profiles", default_batch_bytes, {.header = false, .leading = std::nullopt}), "");
}

}  // namespace
}  // namespace corvane::table
