#pragma once
// corvane.read(text), the module's one function.
#include "python/python.hpp"

namespace corvane::python {

// The method definition of `read`, for the module's function table.
PyMethodDef read_function_definition();

}  // namespace corvane::python
