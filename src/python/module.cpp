// Module start-up: PyInit_corvane, the module's only exported symbol.
#include <atomic>
#include <string>

#include "core/table/tables.hpp"
#include "python/class_object.hpp"
#include "python/classes.hpp"
#include "python/conversion.hpp"
#include "python/error.hpp"
#include "python/frame.hpp"
#include "python/python.hpp"
#include "python/read_function.hpp"
#include "python/state_function.hpp"

namespace corvane::python {

namespace {

// A class in the registration order: how to create its class object, and its specification
// (which holds its name).
struct Registration {
  Result<PyTypeObject*> (*create)();
  PyType_Spec& (*spec)();
};

template <class Held>
constexpr Registration registered{&create_class<Held>, &class_spec<Held>};

// The module's classes in the order of `__all__`; a class is added with one line.
constexpr Registration registration_order[] = {
    registered<model::LTM>,        registered<model::Partition>, registered<model::PoolMember>,
    registered<model::MemberFqdn>, registered<model::Pool>,      registered<model::Virtual>,
    registered<model::Snat>,       registered<model::SnatPool>,  registered<path::LtmPath>,
    registered<table::Table>,
};

PyModuleDef module_definition = {
    PyModuleDef_HEAD_INIT,
    "corvane",
    "",       // the module's docstring is empty, not None
    0,        // no per-module state
    nullptr,  // the module's functions, set before the module is made
    nullptr,  // no slots: single-phase initialisation
    nullptr, nullptr, nullptr,
};

// Set by the first initialisation and never cleared: class objects are shared by the whole
// process, so a second module object (another interpreter, a reload) is refused.
std::atomic<bool> initialised{false};

// The module's `__all__` (new reference), created empty when absent.
Result<Ref> all_list(PyObject* module) {
  Ref all = Ref::steal(PyObject_GetAttrString(module, "__all__"));
  if (!all) {
    if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return Error::fetch();
    PyErr_Clear();
    all = Ref::steal(PyList_New(0));
    if (!all) return Error::fetch();
    if (PyObject_SetAttrString(module, "__all__", all.get()) < 0) return Error::fetch();
  }
  if (!PyList_Check(all.get())) return cannot_convert(all.get(), list_type);
  return all;
}

Result<void> register_class(PyObject* module, const Registration& registration) {
  auto type = registration.create();
  if (!type.ok()) return std::move(type).error();
  auto all = all_list(module);
  if (!all.ok()) return std::move(all).error();

  const char* name = class_name(registration.spec());
  Ref name_text = Ref::steal(PyUnicode_FromString(name));
  if (!name_text) return Error::fetch();
  if (PyList_Append(all.value().get(), name_text.get()) < 0) {
    return Error::internal("could not append __name__ to __all__: " + Error::fetch().debug());
  }
  if (PyObject_SetAttr(module, name_text.get(), reinterpret_cast<PyObject*>(type.value())) < 0) return Error::fetch();
  return {};
}

// TABLES: the names LTM.table() takes, as a tuple of str.
Result<void> add_table_names(PyObject* module) {
  const auto names = table::table_names();
  Ref tuple = Ref::steal(PyTuple_New(static_cast<Py_ssize_t>(names.size())));
  if (!tuple) return Error::fetch();
  for (std::size_t i = 0; i < names.size(); ++i) {
    auto name = Convert<std::string_view>::to_python(names[i]);
    if (!name.ok()) return std::move(name).error();
    PyTuple_SET_ITEM(tuple.get(), static_cast<Py_ssize_t>(i), std::move(name).value().release());
  }
  if (PyObject_SetAttrString(module, "TABLES", tuple.get()) < 0) return Error::fetch();
  return {};
}

// The module's functions; `read` is not in `__all__`, which names the classes, nor `_from_state`,
// which only pickle calls.
PyMethodDef module_functions[3] = {};

Result<Ref> initialise() {
  module_functions[0] = read_function_definition();
  module_functions[1] = state_function_definition();
  module_definition.m_methods = module_functions;
  Ref module = Ref::steal(PyModule_Create2(&module_definition, PYTHON_API_VERSION));
  if (!module) return Error::fetch();
  if (initialised.exchange(true)) {
    return Error::of(PyExc_ImportError, "corvane may be initialised only once per interpreter process");
  }
  for (const Registration& registration : registration_order) {
    if (auto done = register_class(module.get(), registration); !done.ok()) {
      return std::move(done).error();
    }
  }
  if (auto done = add_table_names(module.get()); !done.ok()) return std::move(done).error();
  return module;
}

}  // namespace

}  // namespace corvane::python

// Called by the interpreter with its lock held. A new reference to the module, or nullptr with
// the error set.
PyMODINIT_FUNC PyInit_corvane() {
  return corvane::python::guarded([] { return corvane::python::frame::finish(corvane::python::initialise()); }, nullptr);
}
