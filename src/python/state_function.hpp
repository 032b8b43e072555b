#pragma once
// corvane._from_state(kind, state): the object a pickle names to rebuild a record or a path from
// the state its __reduce__ gave (see copy_methods.hpp).
#include "python/error.hpp"
#include "python/python.hpp"

namespace corvane::python {

// The method definition of `_from_state`, for the module's function table.
PyMethodDef state_function_definition();

// The module's `_from_state` function object, looked up on first use and kept for the life of the
// process: pickle stores it by name and checks that the name gives back this very object. New
// reference.
Result<Ref> state_function();

}  // namespace corvane::python
