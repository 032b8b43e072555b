#pragma once
// Every class of the module, named by the C++ value its objects hold. A class is added in four
// places: its own file (bodies, method table, slot table with Py_tp_getset from
// attribute_table<Record>() for a record, the PyType_Spec from make_spec, and the class_spec
// specialisation returning it); one declaration below, so that any file can convert its values;
// one line in the registration order in module.cpp (not for a class that is never a module
// attribute); and one line in the kinds that state_function.cpp restores from a pickle.
#include "core/model/records.hpp"
#include "core/path/ltm_path.hpp"
#include "core/table/column.hpp"
#include "python/class_object.hpp"

namespace corvane::python {

template <>
PyType_Spec& class_spec<model::LTM>();
template <>
PyType_Spec& class_spec<model::Partition>();
template <>
PyType_Spec& class_spec<model::PoolMember>();
template <>
PyType_Spec& class_spec<model::MemberFqdn>();
template <>
PyType_Spec& class_spec<model::Pool>();
template <>
PyType_Spec& class_spec<model::Virtual>();
template <>
PyType_Spec& class_spec<model::Profile>();  // never a module attribute
template <>
PyType_Spec& class_spec<model::Snat>();
template <>
PyType_Spec& class_spec<model::SnatPool>();
template <>
PyType_Spec& class_spec<path::LtmPath>();
template <>
PyType_Spec& class_spec<table::Table>();

}  // namespace corvane::python
