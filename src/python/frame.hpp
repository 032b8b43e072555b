#pragma once
// The call frame every Python-visible operation runs in: match and convert the arguments, check
// the receiver's class, take shared or exclusive access to it, run the body, convert its result,
// and hand every Error to the interpreter. Bodies are plain C++ functions over the held value;
// they return a value or a Result and never raise.
//
// A parameter whose C++ type is std::optional is optional (None counts as not given); the others
// are required and come first. Every entry runs guarded: a C++ exception becomes a Python one.
#include <array>
#include <cstddef>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "python/arguments.hpp"
#include "python/class_object.hpp"
#include "python/conversion.hpp"
#include "python/error.hpp"
#include "python/exception_guard.hpp"
#include "python/object.hpp"
#include "python/python.hpp"

namespace corvane::python::frame {

// ---- completing a call ------------------------------------------------------------------------

// Returns a new reference to the interpreter, or nullptr with the error put into it.
inline PyObject* finish(Result<Ref>&& result) {
  if (!result.ok()) {
    std::move(result).error().raise();
    return nullptr;
  }
  return std::move(result).value().release();
}

inline int finish(Result<void>&& result) {
  if (!result.ok()) {
    std::move(result).error().raise();
    return -1;
  }
  return 0;
}

// A body's return value, plain or a Result, as a new Python object; a record the body made is
// moved into its new object, not copied.
template <class Value>
Result<Ref> to_python(Value&& value) {
  using Plain = std::remove_cvref_t<Value>;
  if constexpr (is_result<Plain>) {
    if (!value.ok()) return std::move(value).error();
    return Convert<typename Plain::value_type>::to_python(std::move(value).value());
  } else {
    return Convert<Plain>::to_python(std::forward<Value>(value));
  }
}

// ---- bodies and their parameters --------------------------------------------------------------

template <class T>
inline constexpr bool is_optional = false;
template <class T>
inline constexpr bool is_optional<std::optional<T>> = true;

template <class... Parameters>
struct ParameterList {
  using values = std::tuple<std::remove_cvref_t<Parameters>...>;
  static constexpr std::size_t count = sizeof...(Parameters);
  static constexpr std::size_t required = (std::size_t{0} + ... + !is_optional<std::remove_cvref_t<Parameters>>);
  static constexpr bool required_first = [] {
    constexpr bool optional[] = {is_optional<std::remove_cvref_t<Parameters>>..., true};
    for (std::size_t i = 0; i < required; ++i) {
      if (optional[i]) return false;
    }
    return true;
  }();
};

// A constructor body: Return (*)(Parameters...). A method or slot body: its first parameter is
// the held value (const Held&), the rest are the operation's parameters.
template <class Function>
struct Body;
template <class Return, class... Parameters>
struct Body<Return (*)(Parameters...)> {
  using constructor_parameters = ParameterList<Parameters...>;
};
template <class Return, class Self, class... Parameters>
struct Body<Return (*)(Self, Parameters...)> {
  using constructor_parameters = ParameterList<Self, Parameters...>;
  using held_type = std::remove_cvref_t<Self>;
  using method_parameters = ParameterList<Parameters...>;
};

// ---- steps 2 to 4 -----------------------------------------------------------------------------

// Matches the call's arguments to the signature and converts each one given; a TypeError from a
// conversion names its argument.
template <class Parameters, const auto& signature>
Result<typename Parameters::values> convert_arguments(const CallArguments& call) {
  constexpr std::size_t N = signature.names.size();
  static_assert(Parameters::count == N, "one name per parameter");
  static_assert(Parameters::required_first, "required parameters come before optional ones");
  // A missing argument is reported as a positional one.
  static_assert(Parameters::required <= signature.positional, "keyword-only parameters are optional");
  std::array<PyObject*, N> slots{};
  if (auto matched =
          match_arguments(signature.function, signature.names, Parameters::required, signature.positional, call, slots);
      !matched.ok()) {
    return std::move(matched).error();
  }
  typename Parameters::values values{};
  std::optional<Error> failure;
  auto convert_one = [&]<std::size_t I>(std::integral_constant<std::size_t, I>) {
    if (failure || slots[I] == nullptr) return;
    auto value = Convert<std::tuple_element_t<I, typename Parameters::values>>::from_python(slots[I]);
    if (value.ok()) {
      std::get<I>(values) = std::move(value).value();
    } else {
      failure = std::move(value).error().for_argument(signature.names[I]);
    }
  };
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (convert_one(std::integral_constant<std::size_t, I>{}), ...);
  }(std::make_index_sequence<N>{});
  if (failure) return *std::move(failure);
  return values;
}

// The receiver must be an object of Held's class or of a subclass.
template <class Held>
Result<Object<Held>*> receiver(PyObject* self) {
  auto type = class_object<Held>();
  if (!type.ok()) return std::move(type).error();
  if (!PyObject_TypeCheck(self, type.value())) return cannot_convert(self, class_name(class_spec<Held>()));
  return as_object<Held>(self);
}

// `body(held)` under shared access to `self`; `body` returns a Result.
template <class Held, class Function>
auto with_shared(PyObject* self, Function&& body) -> decltype(body(std::declval<const Held&>())) {
  auto object = receiver<Held>(self);
  if (!object.ok()) return std::move(object).error();
  auto access = SharedAccess::take(object.value()->access);
  if (!access.ok()) return std::move(access).error();
  return body(std::as_const(object.value()->held));
}

// `body(held)` under exclusive access to `self`; `body` returns a Result.
template <class Held, class Function>
Result<void> with_exclusive(PyObject* self, Function&& body) {
  auto object = receiver<Held>(self);
  if (!object.ok()) return std::move(object).error();
  auto access = ExclusiveAccess::take(object.value()->access);
  if (!access.ok()) return std::move(access).error();
  return body(object.value()->held);
}

// ---- entries: constructor and methods ---------------------------------------------------------

// Py_tp_new: the body builds the value that the new object of `type` holds.
template <auto Function, const auto& Sig>
PyObject* constructor(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  using Parameters = typename Body<decltype(Function)>::constructor_parameters;
  return guarded(
      [&] {
        return finish([&]() -> Result<Ref> {
          auto arguments = convert_arguments<Parameters, Sig>(CallArguments::tuple_and_dict(args, kwargs));
          if (!arguments.ok()) return std::move(arguments).error();
          auto held = std::apply(Function, std::move(arguments).value());
          if constexpr (is_result<decltype(held)>) {
            if (!held.ok()) return std::move(held).error();
            return new_object(type, std::move(held).value());
          } else {
            return new_object(type, std::move(held));
          }
        }());
      },
      nullptr);
}

template <auto Function>
PyObject* call_without_arguments(PyObject* self, PyObject*) {
  using Held = typename Body<decltype(Function)>::held_type;
  return guarded(
      [&] { return finish(with_shared<Held>(self, [](const Held& held) { return to_python(Function(held)); })); },
      nullptr);
}

template <auto Function, const auto& Sig>
PyObject* call_with_arguments(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  using Traits = Body<decltype(Function)>;
  using Held = typename Traits::held_type;
  return guarded(
      [&] {
        auto arguments =
            convert_arguments<typename Traits::method_parameters, Sig>(CallArguments::vectorcall(args, nargs, kwnames));
        if (!arguments.ok()) return finish(Result<Ref>(std::move(arguments).error()));
        return finish(with_shared<Held>(self, [&](const Held& held) {
          return to_python(std::apply([&](auto&&... values) { return Function(held, std::move(values)...); },
                                      std::move(arguments).value()));
        }));
      },
      nullptr);
}

template <auto Function, const auto& Sig>
PyObject* call_static(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  using Parameters = typename Body<decltype(Function)>::constructor_parameters;
  return guarded(
      [&] {
        auto arguments = convert_arguments<Parameters, Sig>(CallArguments::vectorcall(args, nargs, kwnames));
        if (!arguments.ok()) return finish(Result<Ref>(std::move(arguments).error()));
        return finish(to_python(std::apply(Function, std::move(arguments).value())));
      },
      nullptr);
}

// A static method (`from_json(json)`, `new_default()`): parameters matched like a constructor's;
// a record the body returns becomes a new object of its class.
template <auto Function, const auto& Sig>
PyMethodDef static_method(const char* name, const char* text_signature) {
  return {name, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(call_static<Function, Sig>)),
          METH_STATIC | METH_FASTCALL | METH_KEYWORDS, text_signature};
}

// A module-level function, its parameters matched like a constructor's.
template <auto Function, const auto& Sig>
PyMethodDef function(const char* name, const char* text_signature) {
  return {name, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(call_static<Function, Sig>)),
          METH_FASTCALL | METH_KEYWORDS, text_signature};
}

// A method without parameters: the interpreter itself refuses any argument.
template <auto Function>
constexpr PyMethodDef method(const char* name, const char* text_signature) {
  return {name, call_without_arguments<Function>, METH_NOARGS, text_signature};
}

// A method with parameters, matched and converted by the frame. `extra_flags` takes
// METH_COEXIST for a method that must stand beside a slot wrapper of the same name.
template <auto Function, const auto& Sig>
PyMethodDef method(const char* name, const char* text_signature, int extra_flags = 0) {
  return {name, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(call_with_arguments<Function, Sig>)),
          METH_FASTCALL | METH_KEYWORDS | extra_flags, text_signature};
}

// ---- entries: text and protocol slots ---------------------------------------------------------

// Py_tp_repr, Py_tp_str: the body's text.
template <auto Function>
PyObject* text_slot(PyObject* self) {
  return call_without_arguments<Function>(self, nullptr);
}

// A Py_tp_getset getter without a setter: the body's value.
template <auto Function>
PyObject* getter(PyObject* self, void*) {
  return call_without_arguments<Function>(self, nullptr);
}

// Py_sq_length.
template <auto Function>
Py_ssize_t length_slot(PyObject* self) {
  using Held = typename Body<decltype(Function)>::held_type;
  return guarded(
      [&]() -> Py_ssize_t {
        Py_ssize_t length = -1;
        auto done = with_shared<Held>(self, [&](const Held& held) -> Result<void> {
          length = static_cast<Py_ssize_t>(Function(held));
          return {};
        });
        return finish(std::move(done)) == 0 ? length : -1;
      },
      -1);
}

// Py_nb_bool.
template <auto Function>
int truth_slot(PyObject* self) {
  using Held = typename Body<decltype(Function)>::held_type;
  return guarded(
      [&] {
        bool truth = false;
        auto done = with_shared<Held>(self, [&](const Held& held) -> Result<void> {
          truth = Function(held);
          return {};
        });
        return finish(std::move(done)) == 0 ? static_cast<int>(truth) : -1;
      },
      -1);
}

// Py_tp_hash: the hash of the Python value the body gives.
template <auto Function>
Py_hash_t hash_slot(PyObject* self) {
  Ref value = Ref::steal(call_without_arguments<Function>(self, nullptr));
  if (!value) return -1;
  return PyObject_Hash(value.get());
}

// Py_tp_richcompare for == and != between two objects of the class, with the body deciding
// equality; every other comparison is NotImplemented.
template <auto Equal>
PyObject* equality_slot(PyObject* self, PyObject* other, int op) {
  using Held = typename Body<decltype(Equal)>::held_type;
  return guarded(
      [&]() -> PyObject* {
        auto type = class_object<Held>();
        if (!type.ok()) return finish(Result<Ref>(std::move(type).error()));
        if ((op != Py_EQ && op != Py_NE) || !PyObject_TypeCheck(other, type.value())) Py_RETURN_NOTIMPLEMENTED;
        auto* other_object = as_object<Held>(other);
        return finish(with_shared<Held>(self, [&](const Held& held) -> Result<Ref> {
          auto access = SharedAccess::take(other_object->access);
          if (!access.ok()) return std::move(access).error();
          return Convert<bool>::to_python(Equal(held, other_object->held) == (op == Py_EQ));
        }));
      },
      nullptr);
}

}  // namespace corvane::python::frame
