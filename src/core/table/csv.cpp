/*
 * Turns a built Table into CSV text: an optional header line of column names, then one CRLF-ended
 * line per row, walking the batches in order and each batch's rows from 0. An optional leading
 * column is written first on every line, before the table's own columns. append_cell picks how to
 * write each cell from the column's declared type. One `scratch` string is reused across all list
 * cells, so a list is joined without a new allocation per cell.
 */
#include "core/table/csv.hpp"

#include <charconv>

#include "core/serial/csv_writer.hpp"

namespace corvane::table {

namespace {

// Appends the cell of `row`; `scratch` holds a list's items while they are joined.
void append_cell(std::string& out, const ColumnData& column, ColumnType type, std::int64_t row, std::string& scratch) {
  // A null writes nothing, leaving an empty field between the commas; is_null only reads the
  // validity bits when the column has nulls, so a column with no validity buffer is never indexed.
  if (is_null(column, row)) return;
  switch (type) {
    case ColumnType::text:
      serial::append_csv_field(out, text_at(column, row));
      return;
    case ColumnType::uint16: {
      // Five digits are enough because the largest uint16 is 65535; to_chars gives the end of the
      // digits written, e.g. 300 fills three.
      char digits[5];
      out.append(digits, std::to_chars(digits, digits + sizeof digits, column.numbers[static_cast<std::size_t>(row)]).ptr);
      return;
    }
    case ColumnType::flag:
      out.append(bit(column.bits, row) ? "true" : "false");
      return;
    case ColumnType::text_list: {
      scratch.clear();
      const std::int32_t first = column.offsets[static_cast<std::size_t>(row)];
      const std::int32_t end = column.offsets[static_cast<std::size_t>(row) + 1];
      for (std::int32_t item = first; item < end; ++item) {
        // Items are joined by LF, so ["a", "b"] becomes "a\nb", which the field writer then quotes
        // because it holds an LF.
        if (item != first) scratch.push_back('\n');
        scratch.append(item_at(column, item));
      }
      serial::append_csv_field(out, scratch);
      return;
    }
  }
}

}  // namespace

std::string to_csv(const Table& table, const CsvOptions& options) {
  const std::vector<ColumnInfo>& columns = *table.columns;
  std::string out;
  // The leading column's cell, with its separator, is the same in every row (a table has a
  // column at least).
  std::string leading_cell;
  // Built once here and appended as-is to each row, rather than re-escaping the same value on
  // every line.
  if (options.leading) {
    serial::append_csv_field(leading_cell, options.leading->value);
    leading_cell.push_back(',');
  }
  if (options.header) {
    if (options.leading) {
      serial::append_csv_field(out, options.leading->name);
      out.push_back(',');
    }
    for (std::size_t c = 0; c < columns.size(); ++c) {
      if (c != 0) out.push_back(',');
      serial::append_csv_field(out, columns[c].name);
    }
    out.append("\r\n");
  }
  std::string scratch;
  for (const auto& batch : table.batches) {
    // Row indexes are local to the batch, since each batch's buffers and offsets start again at 0.
    for (std::int64_t row = 0; row < batch->rows; ++row) {
      out.append(leading_cell);
      for (std::size_t c = 0; c < columns.size(); ++c) {
        if (c != 0) out.push_back(',');
        append_cell(out, batch->columns[c], columns[c].type, row, scratch);
      }
      out.append("\r\n");
    }
  }
  return out;
}

}  // namespace corvane::table
