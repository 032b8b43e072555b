#pragma once
// A class's attribute table, generated from its record's field table: one getter and one setter
// per field, following the field's AttributeRule (attribute_rule.hpp).
#include <array>
#include <cstddef>
#include <utility>

#include "python/attribute_rule.hpp"
#include "python/conversion.hpp"
#include "python/frame.hpp"
#include "python/python.hpp"

namespace corvane::python {

template <class Record, std::size_t I>
PyObject* get_attribute(PyObject* self, void*) {
  using Attribute = FieldAttribute<Record, I>;
  return guarded(
      [&] {
        return frame::finish(frame::with_shared<Record>(self, [](const Record& record) {
          return Convert<typename Attribute::Rule::Value>::to_python(Attribute::field.get(record));
        }));
      },
      nullptr);
}

// Exclusive access first, then the deletion check, then the conversion; the field changes only
// once the new value is fully converted.
template <class Record, std::size_t I>
int set_attribute(PyObject* self, PyObject* value, void*) {
  using Rule = typename FieldAttribute<Record, I>::Rule;
  return guarded(
      [&] {
        return frame::finish(frame::with_exclusive<Record>(self, [value](Record& record) -> Result<void> {
          if (value == nullptr) return Error::attribute_error("can't delete attribute");
          auto input = Convert<typename Rule::Input>::from_python(value);
          if (!input.ok()) return std::move(input).error();
          Rule::store(record, std::move(input).value());
          return {};
        }));
      },
      -1);
}

// The Py_tp_getset table of the class holding Record, ended by the empty entry.
template <serial::SchemaRecord Record>
PyGetSetDef* attribute_table() {
  static std::array table = []<std::size_t... I>(std::index_sequence<I...>) {
    return std::array{
        PyGetSetDef{FieldAttribute<Record, I>::name.data(),
                    FieldAttribute<Record, I>::Rule::readable ? &get_attribute<Record, I> : nullptr,
                    &set_attribute<Record, I>, nullptr, nullptr}...,
        PyGetSetDef{}};
  }(std::make_index_sequence<serial::field_count<Record>>{});
  return table.data();
}

}  // namespace corvane::python
