#pragma once
// Conversions between the C++ values of the records and Python values, one specialisation of
// Convert per value kind:
//   static Result<Ref> to_python(const T&);       a new Python object (new reference)
//   static Result<T> from_python(PyObject*);      from a borrowed object; a refusal is an Error
// Reading always builds new objects from a copy; writing always converts into a new value, so
// no Python object ever shares data with a record.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/path/ltm_path.hpp"
#include "core/serial/record_schemas.hpp"
#include "core/serial/schema.hpp"
#include "python/class_object.hpp"
#include "python/classes.hpp"
#include "python/error.hpp"
#include "python/object.hpp"
#include "python/python.hpp"

namespace corvane::python {

// The names given to the host's types in conversion errors.
inline constexpr std::string_view string_type = "PyString";
inline constexpr std::string_view bool_type = "PyBool";
inline constexpr std::string_view tuple_type = "PyTuple";
inline constexpr std::string_view list_type = "PyList";
inline constexpr std::string_view sequence_type = "Sequence";

// TypeError "'<type of value>' object cannot be converted to '<target>'".
Error cannot_convert(PyObject* value, std::string_view target);

// The primary template: a value held by one of the module's classes (a record, a path, a table). Read
// gives a new object of that class holding a copy; write takes an object of that class (or a
// subclass) and copies its value under shared access to it.
template <class Held>
struct Convert {
  // Any other kind would compile here and fail only at link time, for want of a class_spec.
  static_assert(serial::SchemaRecord<Held> || std::is_same_v<Held, path::LtmPath> || std::is_same_v<Held, table::Table>,
                "a value kind the Python conversion does not know");

  static Result<Ref> to_python(const Held& value) { return to_python(Held(value)); }
  static Result<Ref> to_python(Held&& value) {
    auto type = class_object<Held>();
    if (!type.ok()) return std::move(type).error();
    return new_object(type.value(), std::move(value));
  }
  static Result<Held> from_python(PyObject* value) {
    auto type = class_object<Held>();
    if (!type.ok()) return std::move(type).error();
    if (!PyObject_TypeCheck(value, type.value())) return cannot_convert(value, class_name(class_spec<Held>()));
    auto* object = as_object<Held>(value);
    auto access = SharedAccess::take(object->access);
    if (!access.ok()) return std::move(access).error();
    return Held(object->held);
  }
};

// Text: str (or a subclass) read as UTF-8; lone surrogates fail with the interpreter's
// UnicodeEncodeError.
template <>
struct Convert<std::string_view> {
  static Result<Ref> to_python(std::string_view value);
  // The view lives in the str object's UTF-8 cache: valid while `value` is alive, which the
  // call frame guarantees for arguments.
  static Result<std::string_view> from_python(PyObject* value);
};

// An owned text, on the heap or in an arena: read as a view, written as a new heap text.
template <class Allocator>
struct Convert<std::basic_string<char, std::char_traits<char>, Allocator>> {
  using Text = std::basic_string<char, std::char_traits<char>, Allocator>;
  static Result<Ref> to_python(const Text& value) { return Convert<std::string_view>::to_python(value); }
  static Result<Text> from_python(PyObject* value) {
    auto view = Convert<std::string_view>::from_python(value);
    if (!view.ok()) return std::move(view).error();
    return Text(view.value());
  }
};

// Unsigned 16-bit integer: anything with an integer index, 0 to 65535.
template <>
struct Convert<std::uint16_t> {
  static Result<Ref> to_python(std::uint16_t value);
  static Result<std::uint16_t> from_python(PyObject* value);
};

// Flag: bool only; an int is refused.
template <>
struct Convert<bool> {
  static Result<Ref> to_python(bool value);
  static Result<bool> from_python(PyObject* value);
};

// Optional value: None stands for the absent value.
template <class T>
struct Convert<std::optional<T>> {
  static Result<Ref> to_python(const std::optional<T>& value) {
    if (!value) return Ref::borrow(Py_None);
    return Convert<T>::to_python(*value);
  }
  static Result<std::optional<T>> from_python(PyObject* value) {
    if (value == Py_None) return std::optional<T>();
    auto converted = Convert<T>::from_python(value);
    if (!converted.ok()) return std::move(converted).error();
    return std::optional<T>(std::move(converted).value());
  }
};

// A new tuple of two items, taking over both references.
Result<Ref> pair_tuple(Ref first, Ref second);

// Pair: a tuple of exactly two items, each converted with its own kind; a list is refused.
template <class First, class Second>
struct Convert<std::pair<First, Second>> {
  static Result<Ref> to_python(const std::pair<First, Second>& value) {
    auto first = Convert<First>::to_python(value.first);
    if (!first.ok()) return std::move(first).error();
    auto second = Convert<Second>::to_python(value.second);
    if (!second.ok()) return std::move(second).error();
    return pair_tuple(std::move(first).value(), std::move(second).value());
  }
  static Result<std::pair<First, Second>> from_python(PyObject* value) {
    if (!PyTuple_Check(value)) return cannot_convert(value, tuple_type);
    if (PyTuple_GET_SIZE(value) != 2) {
      return Error::value_error("expected tuple of length 2, but got tuple of length " +
                                std::to_string(PyTuple_GET_SIZE(value)));
    }
    auto first = Convert<First>::from_python(PyTuple_GET_ITEM(value, 0));
    if (!first.ok()) return std::move(first).error();
    auto second = Convert<Second>::from_python(PyTuple_GET_ITEM(value, 1));
    if (!second.ok()) return std::move(second).error();
    return std::pair<First, Second>(std::move(first).value(), std::move(second).value());
  }
};

// The refusal of a str where a list is expected (a str is a sequence of characters, never taken
// as a list of texts), and the other checks every list write makes before its items are read.
Result<void> check_list_source(PyObject* value);

// List: a new list in stored order; written from any sequence except a str, item by item. The list
// grows as items arrive: the length a sequence reports is not trusted (it may be anything).
template <class Item, class Allocator>
struct Convert<std::vector<Item, Allocator>> {
  static Result<Ref> to_python(const std::vector<Item, Allocator>& items) {
    Ref list = Ref::steal(PyList_New(static_cast<Py_ssize_t>(items.size())));
    if (!list) return Error::fetch();
    for (std::size_t i = 0; i < items.size(); ++i) {
      auto item = Convert<Item>::to_python(items[i]);
      if (!item.ok()) return std::move(item).error();
      PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), std::move(item).value().release());
    }
    return list;
  }
  static Result<std::vector<Item, Allocator>> from_python(PyObject* value) {
    if (auto checked = check_list_source(value); !checked.ok()) return std::move(checked).error();
    std::vector<Item, Allocator> items;
    Ref iterator = Ref::steal(PyObject_GetIter(value));
    if (!iterator) return Error::fetch();
    while (Ref item = Ref::steal(PyIter_Next(iterator.get()))) {
      auto converted = Convert<Item>::from_python(item.get());
      if (!converted.ok()) return std::move(converted).error();
      items.push_back(std::move(converted).value());
    }
    if (PyErr_Occurred()) return Error::fetch();
    return items;
  }
};

// Python objects pass through unchanged: one a body builds itself (a dict, for instance), or an
// argument a body looks at itself.
template <>
struct Convert<Ref> {
  static Result<Ref> to_python(const Ref& value) { return Ref::borrow(value.get()); }
  static Result<Ref> from_python(PyObject* value) { return Ref::borrow(value); }
};

}  // namespace corvane::python
