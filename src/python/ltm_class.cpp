// The Python class LTM: a whole configuration as four lists of records.
#include <string>
#include <string_view>
#include <utility>
#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "core/model/read_config.hpp"
#include "core/model/records.hpp"
#include "core/parse/error_text.hpp"
#include "core/table/tables.hpp"
#include "python/attributes.hpp"
#include "python/classes.hpp"
#include "python/dict_conversion.hpp"
#include "python/frame.hpp"
#include "python/interpreter_lock.hpp"
#include "python/local_address.hpp"
#include "python/record_methods.hpp"

namespace corvane::python {

namespace {

using model::LTM;

// The document parser accepts every text; a failure would be a fault of this module, not of the
// text, hence an internal failure rather than a RuntimeError. A long text is parsed with the
// interpreter lock released: the argument's str keeps it alive.
Result<LTM> make(std::string_view val) {
  auto read = unlocked_for(val, [val] { return model::read_config(val); });
  if (!read.ok()) return Error::failed_result(parse::debug_text(read.failure()));
  return std::move(read.value());
}
constexpr Signature<1> new_signature{"LTM.__new__()", {"val"}};

// The names of an attribute path ("pools.members.state").
std::vector<std::string_view> names_of(std::string_view path) {
  std::vector<std::string_view> names;
  for (std::size_t start = 0;;) {
    const std::size_t dot = path.find('.', start);
    names.push_back(path.substr(start, dot - start));
    if (dot == std::string_view::npos) return names;
    start = dot + 1;
  }
}

// The values at an attribute path below the configuration, as the dict form writes them, without
// making an object of any record on the way.
Result<Ref> column(const LTM& self, std::string_view path) {
  const std::vector<std::string_view> names = names_of(path);
  DictConversion conversion;
  Ref values;
  auto done = conversion.columns_at(self, std::span(names).first(names.size() - 1), std::span(names).last(1),
                                    std::span(&values, 1));
  if (!done.ok()) return std::move(done).error();
  return values;
}
constexpr Signature<1> column_signature{"LTM.column()", {"path"}};

// The columns of several paths that differ only in their last name, read in one walk: a tuple.
Result<Ref> columns(const LTM& self, std::vector<std::string> paths) {
  if (paths.empty() || paths.size() > DictConversion::max_columns) {
    return Error::value_error("columns() takes 1 to " + std::to_string(DictConversion::max_columns) + " paths");
  }
  const std::vector<std::string_view> first = names_of(paths.front());
  const std::span<const std::string_view> prefix = std::span(first).first(first.size() - 1);
  std::vector<std::string_view> leaves;
  for (const std::string& path : paths) {
    const std::vector<std::string_view> names = names_of(path);
    if (!std::ranges::equal(std::span(names).first(names.size() - 1), prefix)) {
      return Error::value_error("the paths of columns() differ before their last name: " + path);
    }
    leaves.push_back(names.back());
  }
  DictConversion conversion;
  std::array<Ref, DictConversion::max_columns> values;
  auto done = conversion.columns_at(self, prefix, leaves, std::span(values.data(), leaves.size()));
  if (!done.ok()) return std::move(done).error();
  Ref tuple = Ref::steal(PyTuple_New(static_cast<Py_ssize_t>(leaves.size())));
  if (!tuple) return Error::fetch();
  for (std::size_t i = 0; i < leaves.size(); ++i) PyTuple_SET_ITEM(tuple.get(), static_cast<Py_ssize_t>(i), values[i].release());
  return tuple;
}
constexpr Signature<1> columns_signature{"LTM.columns()", {"paths"}};

// A flat table of the configuration, built now: later changes to the LTM do not reach it.
Result<table::Table> table(const LTM& self, std::string_view name) {
  auto built = table::build_table(self, name);
  if (built) return *std::move(built);
  std::string message = "no table is named '" + std::string(name) + "'; the tables are ";
  const auto names = table::table_names();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i != 0) message += ", ";
    message += names[i];
  }
  return Error::value_error(std::move(message));
}
constexpr Signature<1> table_signature{"LTM.table()", {"name"}};

std::string str(const LTM& self) {
  return "partitions: " + std::to_string(self.partitions.size()) +
         ", virtual_servers: " + std::to_string(self.virtual_servers.size()) +
         ", pools: " + std::to_string(self.pools.size()) + ", snat_pools: " + std::to_string(self.snat_pools.size());
}
std::string repr(const LTM& self) { return "LTM at " + local_address() + ", " + str(self); }

PyType_Slot slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(&dealloc<LTM>)},
    {Py_tp_new, reinterpret_cast<void*>(&frame::constructor<make, new_signature>)},
    {Py_tp_str, reinterpret_cast<void*>(&frame::text_slot<str>)},
    {Py_tp_repr, reinterpret_cast<void*>(&frame::text_slot<repr>)},
    {Py_tp_methods, record_method_table<LTM, "LTM">(new_default_method<LTM, "LTM">(),
                                                    frame::method<column, column_signature>("column", "column($self, path)\n--\n\n"),
                                                    frame::method<columns, columns_signature>("columns", "columns($self, paths)\n--\n\n"),
                                                    frame::method<table, table_signature>("table", "table($self, name)\n--\n\n"))},
    {Py_tp_getset, attribute_table<LTM>()},
    {0, nullptr},
};

PyType_Spec spec = make_spec<LTM>("builtins.LTM", slots);

}  // namespace

template <>
PyType_Spec& class_spec<model::LTM>() {
  return spec;
}

}  // namespace corvane::python
