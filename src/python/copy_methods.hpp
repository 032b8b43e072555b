#pragma once
// What pickle and the copy module ask of a class, written once for every held value (a record or
// a path). An object pickles as its complete state: every field of its table, those the formats
// leave out included, so that it comes back exactly. A copy, shallow or deep, is a new object
// holding a copy of the value: records hold no Python object, so there is nothing to share.
#include <array>
#include <cstddef>
#include <span>
#include <utility>

#include "core/serial/state.hpp"
#include "python/arguments.hpp"
#include "python/class_object.hpp"
#include "python/error.hpp"
#include "python/frame.hpp"
#include "python/python.hpp"
#include "python/state_function.hpp"

namespace corvane::python {

template <serial::StateValue Held, ClassName Class>
struct CopyMethods {
  // (corvane._from_state, (class name, state)), as a new reference. The state is written straight
  // into the bytes object, sized first.
  static Result<Ref> reduce(const Held& held) {
    auto function = state_function();
    if (!function.ok()) return std::move(function).error();
    const std::size_t size = serial::state_size(held);
    Ref state = Ref::steal(PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(size)));
    if (!state) return Error::fetch();
    serial::write_state(held, std::span(PyBytes_AS_STRING(state.get()), size));
    Ref kind = Ref::steal(PyUnicode_FromString(class_name(class_spec<Held>())));
    if (!kind) return Error::fetch();
    Ref arguments = Ref::steal(PyTuple_Pack(2, kind.get(), state.get()));
    if (!arguments) return Error::fetch();
    Ref reduced = Ref::steal(PyTuple_Pack(2, function.value().get(), arguments.get()));
    if (!reduced) return Error::fetch();
    return reduced;
  }

  static Held copy(const Held& held) { return held; }
  // The memo (held for the call) is not needed: the value holds no Python object, so nothing in
  // it is shared or refers back to itself.
  static Held deep_copy(const Held& held, Ref) { return held; }
  static constexpr Signature<1> deep_copy_signature{FunctionName<Class, "__deepcopy__">::text.data(), {"memo"}};

  static constexpr std::size_t count = 3;
  static std::array<PyMethodDef, count> methods() {
    return {
        frame::method<reduce>("__reduce__", "__reduce__($self)\n--\n\n"),
        frame::method<copy>("__copy__", "__copy__($self)\n--\n\n"),
        frame::method<deep_copy, deep_copy_signature>("__deepcopy__", "__deepcopy__($self, memo)\n--\n\n"),
    };
  }
};

}  // namespace corvane::python
