#pragma once
// Parameter matching for constructors, static methods and methods with parameters: positional
// and keyword arguments are assigned to the named parameters, with the interpreter's own
// TypeError texts for every mismatch.
#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "python/error.hpp"
#include "python/python.hpp"

namespace corvane::python {

// The parameters of one operation as messages and keywords name them.
template <std::size_t N>
struct Signature {
  const char* function;              // "<Class>.<function>()", e.g. "LtmPath.partition()"
  std::array<const char*, N> names;  // every parameter, in order
  // The first `positional` parameters may be given either way; the rest by keyword alone, as
  // after a "*" in Python.
  std::size_t positional = N;
};

// A class name usable as a template argument: "Virtual", "partition".
template <std::size_t N>
struct ClassName {
  char text[N];
  constexpr ClassName(const char (&name)[N]) { std::copy_n(name, N, text); }  // NOLINT: literal names
  constexpr std::string_view view() const { return {text, N - 1}; }
};

// "<Class>.<function>()" as a static C string, for argument-error messages.
template <ClassName Class, ClassName Function>
struct FunctionName {
  static constexpr auto text = [] {
    std::array<char, Class.view().size() + Function.view().size() + 4> out{};
    auto end = std::copy_n(Class.view().data(), Class.view().size(), out.begin());
    *end++ = '.';
    end = std::copy_n(Function.view().data(), Function.view().size(), end);
    *end++ = '(';
    *end++ = ')';
    *end = '\0';
    return out;
  }();
};

// The arguments of one call, as the interpreter hands them over: either the vectorcall layout
// (positional items followed by keyword values, keyword names in a tuple) or a tuple and a dict.
struct CallArguments {
  std::span<PyObject* const> positional;
  PyObject* keyword_names = nullptr;   // tuple of str, or nullptr (vectorcall layout)
  PyObject* const* keyword_values = nullptr;
  PyObject* keyword_dict = nullptr;    // dict, or nullptr (tuple-and-dict layout)

  static CallArguments vectorcall(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept;
  static CallArguments tuple_and_dict(PyObject* args, PyObject* kwargs) noexcept;
};

// Fills `slots` (one per name, nullptr when not given; borrowed from the call) from `arguments`.
// The first `required` parameters must be given; the rest are optional. Only the first
// `positional` (at least `required`) may be given by position.
Result<void> match_arguments(const char* function, std::span<const char* const> names, std::size_t required,
                             std::size_t positional, const CallArguments& arguments, std::span<PyObject*> slots);

}  // namespace corvane::python
