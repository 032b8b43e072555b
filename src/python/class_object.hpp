#pragma once
// Class objects: one per class and process, made from the class's type specification on first
// use and kept until the process ends.
#include <cstring>

#include "python/error.hpp"
#include "python/object.hpp"
#include "python/python.hpp"

namespace corvane::python {

// The type specification of the class holding Held. Specialised once per class, in the class's
// own file, and declared for every other file in classes.hpp.
template <class Held>
PyType_Spec& class_spec();

// A type specification with the properties every class shares: type name "builtins.<Name>",
// the instance layout of Object<Held>, default flags only (no subclassing, no instance __dict__,
// no weak references). A class without a Py_tp_doc slot has no docstring.
template <class Held>
constexpr PyType_Spec make_spec(const char* type_name, PyType_Slot* slots) {
  return {type_name, static_cast<int>(sizeof(Object<Held>)), 0, Py_TPFLAGS_DEFAULT, slots};
}

// The class name without "builtins.": "LtmPath".
inline const char* class_name(const PyType_Spec& spec) { return std::strchr(spec.name, '.') + 1; }

// The class object (borrowed: the process keeps it), made on the first call. On failure the
// error of its creation; the next call tries again. Registration uses this one.
template <class Held>
Result<PyTypeObject*> create_class() {
  static PyTypeObject* cell = nullptr;
  if (cell == nullptr) {
    PyObject* made = PyType_FromSpec(&class_spec<Held>());
    if (made == nullptr) return Error::fetch();
    cell = reinterpret_cast<PyTypeObject*>(made);
  }
  return cell;
}

// Prints the creation error to standard error and gives the internal failure that stops the
// call: "failed to create type object for <Name>".
Error class_creation_failed(Error cause, const char* name);

// The class object for every use other than registration (constructors, conversions, receiver
// checks). Borrowed.
template <class Held>
Result<PyTypeObject*> class_object() {
  auto type = create_class<Held>();
  if (!type.ok()) return class_creation_failed(std::move(type).error(), class_name(class_spec<Held>()));
  return type;
}

}  // namespace corvane::python
