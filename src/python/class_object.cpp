/*
 * Raises the creation error and prints it, which also clears it, before an internal error naming
 * the class takes its place.
 */
#include "python/class_object.hpp"

#include <string>

namespace corvane::python {

Error class_creation_failed(Error cause, const char* name) {
  std::move(cause).raise();
  PyErr_PrintEx(0);
  return Error::internal(std::string("failed to create type object for ") + name);
}

}  // namespace corvane::python
