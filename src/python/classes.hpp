#pragma once
// Every class of the module, named by the C++ value its objects hold. Each class's file defines
// its type specification; this list lets any file convert values of any class. The module's
// registration order is in module.cpp.
#include "core/path/ltm_path.hpp"
#include "python/class_object.hpp"

namespace corvane::python {

template <>
PyType_Spec& class_spec<path::LtmPath>();

}  // namespace corvane::python
