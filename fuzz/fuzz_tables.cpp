// A configuration text read into records, then every table built, written as CSV and handed over
// through the Arrow stream: the same cells however the rows are cut into batches, every batch as
// long as the stream says, and every structure released once, in the order a consumer may choose.
#include <string>
#include <vector>

#include "checks.hpp"
#include "core/model/read_config.hpp"
#include "core/table/arrow.hpp"
#include "core/table/csv.hpp"
#include "core/table/tables.hpp"
#include "reader_checks.hpp"

namespace {

using namespace corvane;

// Drains the table's stream, keeping the batches past the stream's release, and releases each
// batch's children before the batch itself.
void drain(const table::Table& table) {
  ArrowArrayStream stream{};
  table::export_stream(table, &stream);
  ArrowSchema schema{};
  fuzz::require(stream.get_schema(&stream, &schema) == 0);
  fuzz::require(static_cast<std::size_t>(schema.n_children) == table.columns->size());
  std::vector<ArrowArray> batches;
  std::int64_t rows = 0;
  for (;;) {
    ArrowArray batch{};
    fuzz::require(stream.get_next(&stream, &batch) == 0);
    if (batch.release == nullptr) break;
    fuzz::require(batch.n_children == schema.n_children);
    for (std::int64_t c = 0; c < batch.n_children; ++c) fuzz::require(batch.children[c]->length == batch.length);
    rows += batch.length;
    batches.push_back(batch);
  }
  fuzz::require(rows == table.rows);
  stream.release(&stream);
  schema.release(&schema);
  for (ArrowArray& batch : batches) {
    for (std::int64_t c = 0; c < batch.n_children; ++c) batch.children[c]->release(batch.children[c]);
    batch.release(&batch);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::as_text(data, size);
  if (!fuzz::is_utf8(text)) return 0;
  const auto config = model::read_config(text);
  if (!config) return 0;
  for (const std::string_view name : table::table_names()) {
    const table::Table whole = *table::build_table(config.value(), name);
    const table::Table cut = *table::build_table(config.value(), name, 16);
    fuzz::require(table::to_csv(whole) == table::to_csv(cut));
    drain(cut);
  }
  return 0;
}
