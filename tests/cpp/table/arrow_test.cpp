// The Arrow structures of a table: what they hold, and that every way a consumer may release them
// frees everything exactly once (the suite runs under AddressSanitizer with leak detection).
#include "core/table/arrow.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/read_config.hpp"
#include "core/table/tables.hpp"

namespace corvane::table {
namespace {

// Three virtual servers. a has route domain 3, port 80 and two VLANs. b has a host-name
// destination and is disabled. c has port "any". The expectations below index rows in that order.
constexpr std::string_view configuration =
    "ltm virtual /Common/a {\n    destination /Common/10.0.0.1%3:80\n    vlans { /Common/v1 /Common/v2 }\n"
    "    vlans-enabled\n}\n"
    "ltm virtual /Common/b {\n    destination /Common/b.example.test\n    disabled\n}\n"
    "ltm virtual /Common/c {\n    destination /Common/10.0.0.3:any\n}\n";

// Builds the virtual-servers table. batch_bytes bounds a batch's size, and 1 puts every row in a
// batch of its own, as the three-batch assertion below relies on.
Table virtual_servers(std::size_t batch_bytes = default_batch_bytes) {
  auto read = model::read_config(configuration);
  EXPECT_TRUE(read.ok());
  return *build_table(read.value(), "virtual-servers", batch_bytes);
}

// There is no bound check, so the name must be a column of the table.
std::size_t column_index(const Table& table, std::string_view name) {
  std::size_t c = 0;
  while ((*table.columns)[c].name != name) ++c;
  return c;
}

// Copies the index-th Item out of an untyped buffer with memcpy rather than reading through a cast
// pointer.
template <class Item>
Item buffer_item(const ArrowArray& array, int buffer, std::size_t index) {
  Item item;
  std::memcpy(&item, static_cast<const char*>(array.buffers[buffer]) + index * sizeof(Item), sizeof(Item));
  return item;
}

TEST(ArrowSchema, IsAStructOfTheColumns) {
  const Table table = virtual_servers();
  ArrowSchema schema{};
  export_schema(table, &schema);
  // The schema is a struct ("+s") with a child per column. Per the Arrow C data interface, "u" is
  // UTF-8 text, "+l" a list whose one child is named item, "b" a boolean and "S" a uint16. Only
  // columns that can hold nulls carry ARROW_FLAG_NULLABLE.
  EXPECT_STREQ(schema.format, "+s");
  EXPECT_EQ(schema.flags, 0);
  ASSERT_EQ(static_cast<std::size_t>(schema.n_children), table.columns->size());
  const struct {
    std::string_view name;
    const char* format;
    std::int64_t flags;
  } expected[] = {
      {"full_path", "u", 0}, {"vlans", "+l", 0}, {"vlans_enabled", "b", 0},
      {"creation_time", "u", ARROW_FLAG_NULLABLE}, {"route_domain", "S", ARROW_FLAG_NULLABLE},
  };
  for (const auto& column : expected) {
    const ArrowSchema& child = *schema.children[column_index(table, column.name)];
    EXPECT_STREQ(child.name, std::string(column.name).c_str());
    EXPECT_STREQ(child.format, column.format) << column.name;
    EXPECT_EQ(child.flags, column.flags) << column.name;
    EXPECT_EQ(child.n_children, std::string_view(column.format) == "+l" ? 1 : 0) << column.name;
  }
  const ArrowSchema& items = *schema.children[column_index(table, "vlans")]->children[0];
  EXPECT_STREQ(items.format, "u");
  EXPECT_STREQ(items.name, "item");
  // A released structure has its release set to null, which is how the Arrow C interface marks it.
  schema.release(&schema);
  EXPECT_EQ(schema.release, nullptr);
}

TEST(ArrowStream, GivesTheBatchesInTheArrowLayout) {
  const Table table = virtual_servers();
  ArrowArrayStream stream{};
  export_stream(table, &stream);
  ArrowArray batch{};
  ASSERT_EQ(stream.get_next(&stream, &batch), 0);
  ASSERT_NE(batch.release, nullptr);
  // With the default batch size all three rows come in one batch. The struct array has only its
  // validity buffer, and it is null because the struct itself has no nulls.
  EXPECT_EQ(batch.length, 3);
  EXPECT_EQ(batch.n_buffers, 1);
  EXPECT_EQ(batch.buffers[0], nullptr);

  const ArrowArray& names = *batch.children[column_index(table, "full_path")];
  EXPECT_EQ(names.n_buffers, 3);
  EXPECT_EQ(names.null_count, 0);
  EXPECT_EQ(names.buffers[0], nullptr);
  // Offset 3 ends the third string: 9 bytes each for "/Common/a", "/Common/b" and "/Common/c" make
  // 27.
  EXPECT_EQ(buffer_item<std::int32_t>(names, 1, 3), 27);
  EXPECT_EQ(std::string_view(static_cast<const char*>(names.buffers[2]), 27), "/Common/a/Common/b/Common/c");

  const ArrowArray& domains = *batch.children[column_index(table, "route_domain")];
  EXPECT_EQ(domains.null_count, 2);
  ASSERT_NE(domains.buffers[0], nullptr);
  // Only a's destination carries %3. Validity bits are LSB first, so the low three bits are 001
  // and two rows are null.
  EXPECT_EQ(*static_cast<const std::uint8_t*>(domains.buffers[0]) & 0b111, 0b001);
  EXPECT_EQ(buffer_item<std::uint16_t>(domains, 1, 0), 3);

  const ArrowArray& ports = *batch.children[column_index(table, "port")];
  EXPECT_EQ(ports.null_count, 1);
  // The value for "any" is 0 in the values buffer.
  EXPECT_EQ(buffer_item<std::uint16_t>(ports, 1, 2), 0);  // "any"

  const ArrowArray& disabled = *batch.children[column_index(table, "disabled")];
  // Booleans are bit-packed LSB first, and only b is disabled, so the low three bits are 010.
  EXPECT_EQ(*static_cast<const std::uint8_t*>(disabled.buffers[1]) & 0b111, 0b010);

  const ArrowArray& vlans = *batch.children[column_index(table, "vlans")];
  ASSERT_EQ(vlans.n_children, 1);
  // List offsets: a's two VLANs end at 2 and the other rows add none, so offsets 1 and 3 are both
  // 2 and the item child has length 2.
  EXPECT_EQ(buffer_item<std::int32_t>(vlans, 1, 1), 2);
  EXPECT_EQ(buffer_item<std::int32_t>(vlans, 1, 3), 2);
  EXPECT_EQ(vlans.children[0]->length, 2);

  ArrowArray end{};
  end.release = batch.release;  // not a null release: the end must set it to null
  // Past the last batch, get_next returns 0 with a released array, and it does so again when
  // called a second time.
  ASSERT_EQ(stream.get_next(&stream, &end), 0);
  EXPECT_EQ(end.release, nullptr);
  ASSERT_EQ(stream.get_next(&stream, &end), 0);
  EXPECT_EQ(end.release, nullptr);
  EXPECT_EQ(stream.get_last_error(&stream), nullptr);
  stream.release(&stream);
  EXPECT_EQ(stream.release, nullptr);
  // The batch outlives the stream it came from and is freed by its own release.
  batch.release(&batch);
  EXPECT_EQ(batch.release, nullptr);
}

// Each way of letting go: the table, the stream and the arrays in any order, a child moved out and
// released after its parent, a stream dropped before or in the middle of its batches.
TEST(ArrowStream, EveryStructureLivesUntilItsOwnRelease) {
  // One byte per batch gives one row per batch, three batches in all.
  std::optional<Table> table = virtual_servers(1);
  ASSERT_EQ(table->batches.size(), 3u);

  ArrowArrayStream never_read{};
  export_stream(*table, &never_read);
  // A stream released before any get_next must still free what it holds.
  never_read.release(&never_read);

  ArrowArrayStream stream{};
  export_stream(*table, &stream);
  ArrowSchema schema{};
  ASSERT_EQ(stream.get_schema(&stream, &schema), 0);
  // Dropping the table while a stream and schema are live checks that those keep their own data
  // alive.
  table.reset();
  ArrowArray first{};
  ASSERT_EQ(stream.get_next(&stream, &first), 0);
  stream.release(&stream);  // two batches never asked for

  // The consumer moves the first column out and marks it released in its parent.
  ArrowArray column = *first.children[0];
  // Under the Arrow C interface, a child moved out is marked released in its parent by nulling its
  // release, and the parent's release then skips it.
  first.children[0]->release = nullptr;
  ArrowSchema column_schema = *schema.children[0];
  schema.children[0]->release = nullptr;
  first.release(&first);
  schema.release(&schema);
  // The moved column still reads its one row after parent, stream and table are gone.
  EXPECT_EQ(column.length, 1);
  EXPECT_EQ(std::string_view(static_cast<const char*>(column.buffers[2]), 9), "/Common/a");
  EXPECT_STREQ(column_schema.name, "full_path");
  column.release(&column);
  column_schema.release(&column_schema);
}

}  // namespace
}  // namespace corvane::table
