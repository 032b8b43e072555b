#pragma once
// A table as CSV, as Python's csv.writer writes its cells: a header of the column names, then a
// line per row, each ending in CRLF; a cell is quoted only when it holds ",", a quote, CR or LF
// (quotes doubled). A null is an empty cell, a flag "true" or "false", a list one cell with an
// item a line.
#include <string>

#include "core/table/column.hpp"

namespace corvane::table {

std::string to_csv(const Table& table);

}  // namespace corvane::table
