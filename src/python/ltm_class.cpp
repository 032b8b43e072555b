// The Python class LTM: a whole configuration as four lists of records.
#include <string>
#include <string_view>
#include <utility>
#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "core/compare/changes.hpp"
#include "core/model/read_config.hpp"
#include "core/model/records.hpp"
#include "core/parse/error_text.hpp"
#include "core/parse/kept_keywords.hpp"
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

// The record of `kind` at `place` of `ltm`, in its dict form with every field; None without a
// place. New reference.
Result<Ref> record_dict(const LTM& ltm, compare::Kind kind, std::optional<std::size_t> place) {
  if (!place) return Ref::borrow(Py_None);
  DictConversion conversion(true);
  switch (kind) {
    case compare::Kind::partition: return conversion.record(ltm.partitions[*place]);
    case compare::Kind::virtual_server: return conversion.record(ltm.virtual_servers[*place]);
    case compare::Kind::pool: return conversion.record(ltm.pools[*place]);
    case compare::Kind::snat_pool: return conversion.record(ltm.snat_pools[*place]);
  }
  return Ref::borrow(Py_None);
}

// The changes from this configuration to `after` (borrowed, an LTM), a list of tuples
// (kind, action, path, place before, place after, dict before, dict after): a place and dict are
// None on the side without the record, and a dict holds every field, omitted ones included. Only
// the records that differ become objects.
Result<Ref> changes(const LTM& self, Ref after) {
  auto type = class_object<LTM>();
  if (!type.ok()) return std::move(type).error();
  if (!PyObject_TypeCheck(after.get(), type.value())) return cannot_convert(after.get(), "LTM").for_argument("after");
  auto* after_object = as_object<LTM>(after.get());
  auto access = SharedAccess::take(after_object->access);
  if (!access.ok()) return std::move(access).error();
  const LTM& other = after_object->held;
  const std::vector<compare::Change> found = compare::changes(self, other);
  Ref list = Ref::steal(PyList_New(static_cast<Py_ssize_t>(found.size())));
  if (!list) return Error::fetch();
  const auto place_object = [](std::optional<std::size_t> place) {
    return place ? Ref::steal(PyLong_FromSize_t(*place)) : Ref::borrow(Py_None);
  };
  for (std::size_t i = 0; i < found.size(); ++i) {
    const compare::Change& change = found[i];
    std::array<Ref, 7> items;
    auto kind = Convert<std::string_view>::to_python(parse::kept_keywords[static_cast<std::size_t>(change.kind)].kind);
    auto action = Convert<std::string_view>::to_python(compare::action_names[static_cast<std::size_t>(change.action)]);
    auto path = Convert<std::string_view>::to_python(change.path);
    auto before_dict = record_dict(self, change.kind, change.before);
    auto after_dict = record_dict(other, change.kind, change.after);
    for (auto* part : {&kind, &action, &path, &before_dict, &after_dict}) {
      if (!part->ok()) return std::move(*part).error();
    }
    items = {std::move(kind).value(), std::move(action).value(), std::move(path).value(), place_object(change.before),
             place_object(change.after), std::move(before_dict).value(), std::move(after_dict).value()};
    Ref tuple = Ref::steal(PyTuple_New(7));
    if (!tuple) return Error::fetch();
    for (std::size_t k = 0; k < items.size(); ++k) {
      if (!items[k]) return Error::fetch();
      PyTuple_SET_ITEM(tuple.get(), static_cast<Py_ssize_t>(k), items[k].release());
    }
    PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), tuple.release());
  }
  return list;
}
constexpr Signature<1> changes_signature{"LTM.changes()", {"after"}};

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
                                                    frame::method<table, table_signature>("table", "table($self, name)\n--\n\n"),
                                                    frame::method<changes, changes_signature>("changes", "changes($self, after)\n--\n\n"))},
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
