#pragma once
// How a table is declared: a row type, the columns the field table of the row's record gives, and
// the few derived columns written by hand (full paths, a destination's parts). A field added to a
// record's field table becomes a column of its table with no other edit.
//
// A row is a struct with `record`, a pointer to the record whose fields make the columns. Each
// field gives, by its value's kind:
//   a text, a path, a number, a flag, an optional text    one column of that kind
//   a list of texts                                       a list<string> column
//   a list of (name, lines) pairs                         a list<string> column of the names
//   a record                                              its own columns, named "<field>_<column>"
//   a list of records                                     nothing: those are the rows of another table
// A row may unnest one list of texts of its record, having a row per item: it declares
// `static constexpr auto unnested = &Record::list;`, `static constexpr std::string_view item_column`
// and holds the item in `item`; the item's text column stands where the list would.
// Columns are named after the fields' Python attributes (already snake_case; a trailing "_", as in
// "type_", is dropped).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/model/records.hpp"
#include "core/serial/record_schemas.hpp"
#include "core/serial/write_walk.hpp"
#include "core/table/column.hpp"

namespace corvane::table {

// ---- the column kind of each value kind -----------------------------------------------------

// Cell<Value>: the column type a value makes, whether it may be null, and how it is appended.
template <class Value>
struct Cell {
  static_assert(serial::unknown_field_kind<Value>, "a field kind the tables do not know");
};

template <class Value>
  requires serial::is_text<Value> || std::is_same_v<Value, std::string_view>
struct Cell<Value> {
  static constexpr ColumnType type = ColumnType::text;
  static constexpr bool nullable = false;
  static void append(ColumnData& column, const Value& value) {
    if constexpr (std::is_same_v<Value, std::string_view>) {
      append_text(column, value);
    } else {
      append_text(column, serial::text_of(value));
    }
  }
};

template <class Value>
  requires std::is_same_v<Value, std::optional<model::Text>> || std::is_same_v<Value, std::optional<std::string_view>>
struct Cell<Value> {
  static constexpr ColumnType type = ColumnType::text;
  static constexpr bool nullable = true;
  static void append(ColumnData& column, const Value& value) {
    if (!value) return append_null_text(column);
    mark_valid(column, true);
    append_text(column, *value);
  }
};

// A full path, written from its parts straight into the column.
template <class Value>
  requires std::is_same_v<Value, path::FullPathParts> || std::is_same_v<Value, std::optional<path::FullPathParts>>
struct Cell<Value> {
  static constexpr ColumnType type = ColumnType::text;
  static constexpr bool nullable = std::is_same_v<Value, std::optional<path::FullPathParts>>;
  static void append(ColumnData& column, const Value& value) {
    if constexpr (nullable) {
      if (!value) return append_null_text(column);
      mark_valid(column, true);
      write(column, *value);
    } else {
      write(column, value);
    }
  }
  static void write(ColumnData& column, const path::FullPathParts& path) {
    column.bytes.append("/");
    column.bytes.append(path.partition);
    column.bytes.append("/");
    column.bytes.append(path.rest);
    column.offsets.push_back(offset_of(column.bytes.size()));
    ++column.length;
  }
};

template <>
struct Cell<std::uint16_t> {
  static constexpr ColumnType type = ColumnType::uint16;
  static constexpr bool nullable = false;
  static void append(ColumnData& column, std::uint16_t value) { append_number(column, value); }
};

template <>
struct Cell<std::optional<std::uint16_t>> {
  static constexpr ColumnType type = ColumnType::uint16;
  static constexpr bool nullable = true;
  static void append(ColumnData& column, std::optional<std::uint16_t> value) {
    if (!value) return append_null_number(column);
    mark_valid(column, true);
    append_number(column, *value);
  }
};

template <>
struct Cell<bool> {
  static constexpr ColumnType type = ColumnType::flag;
  static constexpr bool nullable = false;
  static void append(ColumnData& column, bool value) { append_flag(column, value); }
};

template <>
struct Cell<model::List<model::Text>> {
  static constexpr ColumnType type = ColumnType::text_list;
  static constexpr bool nullable = false;
  static void append(ColumnData& column, const model::List<model::Text>& items) {
    for (const model::Text& item : items) append_item(column, item);
    end_list(column);
  }
};

// A policy is its name and the lines of its block; the table keeps the names.
template <>
struct Cell<model::List<model::Policy>> {
  static constexpr ColumnType type = ColumnType::text_list;
  static constexpr bool nullable = false;
  static void append(ColumnData& column, const model::List<model::Policy>& policies) {
    for (const model::Policy& policy : policies) append_item(column, policy.first);
    end_list(column);
  }
};

// ---- columns of a row -----------------------------------------------------------------------

template <class Row>
struct ColumnSpec {
  ColumnInfo info;
  void (*append)(ColumnData& column, const Row& row);
};

template <class Value, class Row>
ColumnInfo info_of(std::string name) {
  return {std::move(name), Cell<Value>::type, Cell<Value>::nullable};
}

// A column written by hand: `Function(row)` is the cell.
template <class Row, auto Function>
void append_derived(ColumnData& column, const Row& row) {
  Cell<std::remove_cvref_t<decltype(Function(row))>>::append(column, Function(row));
}

template <class Row, auto Function>
ColumnSpec<Row> derived(std::string name) {
  using Value = std::remove_cvref_t<decltype(Function(std::declval<const Row&>()))>;
  return {info_of<Value, Row>(std::move(name)), &append_derived<Row, Function>};
}

// The record of a row, and the records below it reached through fields: each a type whose get(row)
// gives the record.
template <class Row>
struct RowRecord {
  static const auto& get(const Row& row) { return *row.record; }
};

template <class Outer, std::size_t I>
struct FieldOf {
  template <class Row>
  static const auto& get(const Row& row) {
    const auto& record = Outer::get(row);
    using Record = std::remove_cvref_t<decltype(record)>;
    return std::get<I>(serial::RecordSchema<Record>::fields).get(record);
  }
};

template <class Row, class Get>
using record_at = std::remove_cvref_t<decltype(Get::get(std::declval<const Row&>()))>;

template <class Row, class Get>
void append_field(ColumnData& column, const Row& row) {
  Cell<record_at<Row, Get>>::append(column, Get::get(row));
}

template <class Row>
void append_item_cell(ColumnData& column, const Row& row) {
  append_text(column, *row.item);
}

// The attribute's name without a trailing "_".
inline std::string column_name(std::string_view attribute) {
  if (attribute.ends_with('_')) attribute.remove_suffix(1);
  return std::string(attribute);
}

template <class Row, class Get>
void add_record_columns(std::vector<ColumnSpec<Row>>& out, const std::string& prefix);

template <class Row, class Get, std::size_t I>
void add_field_columns(std::vector<ColumnSpec<Row>>& out, const std::string& prefix) {
  using Record = record_at<Row, Get>;
  constexpr const auto& field = std::get<I>(serial::RecordSchema<Record>::fields);
  using Value = typename std::remove_cvref_t<decltype(field)>::value_type;
  using Field = FieldOf<Get, I>;
  const std::string name = prefix + column_name(field.attribute);
  if constexpr (requires { Row::unnested; }) {
    if constexpr (std::is_same_v<decltype(field.member), std::remove_cv_t<decltype(Row::unnested)>>) {
      if constexpr (field.member == Row::unnested) {
        out.push_back({{std::string(Row::item_column), ColumnType::text, false}, &append_item_cell<Row>});
        return;
      }
    }
  }
  if constexpr (serial::SchemaRecord<Value>) {
    add_record_columns<Row, Field>(out, name + "_");
  } else if constexpr (serial::is_list<Value>) {
    if constexpr (!serial::SchemaRecord<typename Value::value_type>) {
      out.push_back({info_of<Value, Row>(name), &append_field<Row, Field>});
    }
  } else {
    out.push_back({info_of<Value, Row>(name), &append_field<Row, Field>});
  }
}

template <class Row, class Get>
void add_record_columns(std::vector<ColumnSpec<Row>>& out, const std::string& prefix) {
  using Record = record_at<Row, Get>;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (add_field_columns<Row, Get, I>(out, prefix), ...);
  }(std::make_index_sequence<serial::field_count<Record>>{});
}

// The columns of a row: `before`, those of the row's record, then `after`.
template <class Row>
std::vector<ColumnSpec<Row>> row_columns(std::vector<ColumnSpec<Row>> before = {},
                                         std::vector<ColumnSpec<Row>> after = {}) {
  std::vector<ColumnSpec<Row>> columns = std::move(before);
  add_record_columns<Row, RowRecord<Row>>(columns, "");
  for (ColumnSpec<Row>& column : after) columns.push_back(std::move(column));
  return columns;
}

// A table's declaration: its name and its columns, made once.
template <class Row>
struct Definition {
  Definition(std::string_view name, std::vector<ColumnSpec<Row>> specs) : name(name), specs(std::move(specs)) {
    for (const ColumnSpec<Row>& spec : this->specs) infos.push_back(spec.info);
  }
  std::string_view name;
  std::vector<ColumnSpec<Row>> specs;
  std::vector<ColumnInfo> infos;
};

// ---- filling a table ------------------------------------------------------------------------

// The text one batch's column may hold before the next row starts a new batch: far enough from the
// 32-bit offsets' end that no row of a configuration reaches it.
inline constexpr std::size_t default_batch_bytes = std::size_t{1} << 30;

// Fills a table row by row; `rows`, the number the table will have, sizes the buffers once.
template <class Row>
class TableBuilder {
 public:
  TableBuilder(const Definition<Row>& definition, std::size_t rows, std::size_t batch_bytes = default_batch_bytes)
      : definition_(definition), rows_(rows), batch_bytes_(batch_bytes) {
    table_.name = definition.name;
    table_.columns = &definition.infos;
  }

  void add(const Row& row) {
    if (!batch_) start_batch();
    bool full = false;
    for (std::size_t c = 0; c < definition_.specs.size(); ++c) {
      ColumnData& column = batch_->columns[c];
      definition_.specs[c].append(column, row);
      full = full || column.bytes.size() >= batch_bytes_;
    }
    ++batch_->rows;
    ++table_.rows;
    if (full) close_batch();
  }

  // The table; one batch (perhaps of no rows) at least.
  Table finish() && {
    if (batch_ || table_.batches.empty()) {
      if (!batch_) start_batch();
      close_batch();
    }
    return std::move(table_);
  }

 private:
  void start_batch() {
    batch_ = std::make_unique<Batch>();
    batch_->columns.resize(definition_.specs.size());
    const auto done = static_cast<std::size_t>(table_.rows);
    const std::size_t rows = rows_ > done ? rows_ - done : 0;
    for (std::size_t c = 0; c < definition_.specs.size(); ++c) {
      const ColumnInfo& info = definition_.specs[c].info;
      ColumnData& column = batch_->columns[c];
      if (info.nullable) column.validity.reserve(rows / 8 + 1);
      switch (info.type) {
        case ColumnType::text:
        case ColumnType::text_list:
          column.offsets.reserve(rows + 1);
          break;
        case ColumnType::uint16:
          column.numbers.reserve(rows);
          break;
        case ColumnType::flag:
          column.bits.reserve(rows / 8 + 1);
          break;
      }
    }
  }
  void close_batch() { table_.batches.push_back(std::move(batch_)); }

  const Definition<Row>& definition_;
  std::size_t rows_;
  std::size_t batch_bytes_;
  Table table_;
  std::unique_ptr<Batch> batch_;
};

}  // namespace corvane::table
