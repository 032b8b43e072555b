#pragma once
// A table as CSV, as Python's csv.writer writes its cells: a header of the column names, then a
// line per row, each ending in CRLF; a cell is quoted only when it holds ",", a quote, CR or LF
// (quotes doubled). A null is an empty cell, a flag "true" or "false", a list one cell with an
// item a line.
#include <optional>
#include <string>
#include <string_view>

#include "core/table/column.hpp"

namespace corvane::table {

// A column written before the table's own, holding one text in every row: the tables of many
// configurations written one after another stay apart by it.
struct LeadingColumn {
  std::string_view name;
  std::string_view value;
};

struct CsvOptions {
  bool header = true;  // without it, the rows alone: what follows another table's rows
  std::optional<LeadingColumn> leading;
};

std::string to_csv(const Table& table, const CsvOptions& options = {});

}  // namespace corvane::table
