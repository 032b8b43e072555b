// The Python class Table: one flat table of an LTM (LTM.table(name)), handed to Arrow consumers
// through the PyCapsule interface (__arrow_c_schema__, __arrow_c_stream__) and written as CSV.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/table/arrow.hpp"
#include "core/table/csv.hpp"
#include "python/classes.hpp"
#include "python/frame.hpp"

namespace corvane::python {

namespace {

using table::Table;

// Tables come from LTM.table(name) alone: the class refuses to make an empty one.
Result<Table> make() { return Error::type_error("Table objects are made by LTM.table(name)"); }
constexpr Signature<0> new_signature{"Table.__new__()", {}};

// ---- the PyCapsule interface --------------------------------------------------------------

constexpr char schema_capsule_name[] = "arrow_schema";
constexpr char stream_capsule_name[] = "arrow_array_stream";

// A capsule's destructor: releases the structure unless a consumer took its content (which sets
// its release to null), then frees it. Called by the interpreter with the lock held.
template <class Structure, const char* Name>
void destroy_capsule(PyObject* capsule) {
  auto* structure = static_cast<Structure*>(PyCapsule_GetPointer(capsule, Name));
  if (structure->release != nullptr) structure->release(structure);
  delete structure;
}

// A new capsule (new reference) owning a structure that `fill` fills from the table.
template <class Structure, const char* Name>
Result<Ref> capsule(const Table& self, void (*fill)(const Table&, Structure*)) {
  auto structure = std::make_unique<Structure>();  // zero-filled: no release until filled
  fill(self, structure.get());
  Ref made = Ref::steal(PyCapsule_New(structure.get(), Name, &destroy_capsule<Structure, Name>));
  if (!made) {
    structure->release(structure.get());
    return Error::fetch();
  }
  structure.release();
  return made;
}

Result<Ref> arrow_c_schema(const Table& self) {
  return capsule<ArrowSchema, schema_capsule_name>(self, &table::export_schema);
}

// The table has one schema: a requested one is not looked at, as the interface allows.
Result<Ref> arrow_c_stream(const Table& self, std::optional<Ref> /*requested_schema*/) {
  return capsule<ArrowArrayStream, stream_capsule_name>(self, &table::export_stream);
}
constexpr Signature<1> stream_signature{"Table.__arrow_c_stream__()", {"requested_schema"}};

// ---- copies -------------------------------------------------------------------------------------

// A copy, shallow or deep, is a new object sharing the batches, which nothing ever changes.
Table copy(const Table& self) { return self; }
// The memo (held for the call) is not needed: a table holds no Python object.
Table deep_copy(const Table& self, Ref /*memo*/) { return self; }
constexpr Signature<1> deep_copy_signature{"Table.__deepcopy__()", {"memo"}};

// A table is made from an LTM again rather than pickled: it is the LTM, or the table's Arrow form,
// that travels.
Result<Ref> reduce(const Table&) {
  return Error::type_error("Table objects do not pickle: pickle the LTM and call table() again, or pickle "
                           "the table's Arrow form (pyarrow.table(t))");
}

// ---- the rest -----------------------------------------------------------------------------------

// to_csv(*, header=True, leading=None): `leading` is a (name, value) pair, a first column that
// holds the value in every row.
Result<std::string> to_csv(const Table& self, std::optional<bool> header,
                           std::optional<std::pair<std::string_view, std::string_view>> leading) {
  table::CsvOptions options;
  options.header = header.value_or(true);
  if (leading) {
    const auto& [column, value] = *leading;
    for (const table::ColumnInfo& existing : *self.columns) {
      // Readers that go by the header would find two columns of one name.
      if (existing.name == column) {
        return Error::value_error("table '" + std::string(self.name) + "' has a column '" + existing.name +
                                  "' of its own");
      }
    }
    options.leading = table::LeadingColumn{column, value};
  }
  return table::to_csv(self, options);
}
constexpr Signature<2> csv_signature{"Table.to_csv()", {"header", "leading"}, 0};

std::string_view name(const Table& self) { return self.name; }

std::vector<std::string> column_names(const Table& self) {
  std::vector<std::string> names;
  for (const table::ColumnInfo& column : *self.columns) names.push_back(column.name);
  return names;
}

Result<Ref> num_rows(const Table& self) {
  Ref rows = Ref::steal(PyLong_FromLongLong(self.rows));
  if (!rows) return Error::fetch();
  return rows;
}

std::size_t length(const Table& self) { return static_cast<std::size_t>(self.rows); }

std::string repr(const Table& self) {
  return "Table '" + std::string(self.name) + "': " + std::to_string(self.rows) + " rows, " +
         std::to_string(self.columns->size()) + " columns";
}

PyMethodDef methods[] = {
    frame::method<arrow_c_schema>("__arrow_c_schema__", "__arrow_c_schema__($self)\n--\n\n"),
    frame::method<arrow_c_stream, stream_signature>("__arrow_c_stream__",
                                                    "__arrow_c_stream__($self, requested_schema=None)\n--\n\n"),
    frame::method<to_csv, csv_signature>("to_csv", "to_csv($self, *, header=True, leading=None)\n--\n\n"),
    frame::method<copy>("__copy__", "__copy__($self)\n--\n\n"),
    frame::method<deep_copy, deep_copy_signature>("__deepcopy__", "__deepcopy__($self, memo)\n--\n\n"),
    frame::method<reduce>("__reduce__", "__reduce__($self)\n--\n\n"),
    {},
};

PyGetSetDef attributes[] = {
    {"name", &frame::getter<name>, nullptr, nullptr, nullptr},
    {"column_names", &frame::getter<column_names>, nullptr, nullptr, nullptr},
    {"num_rows", &frame::getter<num_rows>, nullptr, nullptr, nullptr},
    {},
};

PyType_Slot slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(&dealloc<Table>)},
    {Py_tp_new, reinterpret_cast<void*>(&frame::constructor<make, new_signature>)},
    {Py_tp_repr, reinterpret_cast<void*>(&frame::text_slot<repr>)},
    {Py_sq_length, reinterpret_cast<void*>(&frame::length_slot<length>)},
    {Py_tp_methods, methods},
    {Py_tp_getset, attributes},
    {0, nullptr},
};

PyType_Spec spec = make_spec<Table>("builtins.Table", slots);

}  // namespace

template <>
PyType_Spec& class_spec<table::Table>() {
  return spec;
}

}  // namespace corvane::python
