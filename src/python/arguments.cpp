/*
 * Matches one call's arguments against a fixed list of parameter names. match_arguments first
 * copies the positional items into the leading slots. It then assigns each keyword through
 * assign_keyword, for either call layout that CallArguments describes. Last, it reports required
 * slots still empty. Slots hold borrowed references, and CallArguments only points into the
 * interpreter's own array, tuple and dict. Every mismatch is reported as a TypeError.
 */
#include "python/arguments.hpp"

#include "python/argument_messages.hpp"

#include <string>
#include <vector>

namespace corvane::python {

namespace {

// The search is linear over names. A non-str key never matches and ends as an unexpected keyword
// argument. A slot already filled, by position or by an earlier keyword, gives "multiple values".
Result<void> assign_keyword(const char* function, std::span<const char* const> names, PyObject* name,
                            PyObject* value, std::span<PyObject*> slots) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (PyUnicode_Check(name) && PyUnicode_CompareWithASCIIString(name, names[i]) == 0) {
      if (slots[i] != nullptr) {
        return Error::type_error(std::string(function) + " got multiple values for argument '" + names[i] + "'");
      }
      slots[i] = value;
      return {};
    }
  }
  return Error::type_error(std::string(function) + " got an unexpected keyword argument '" + message_text(name) + "'");
}

}  // namespace

CallArguments CallArguments::vectorcall(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
  CallArguments arguments;
  // PyVectorcall_NARGS strips the offset flag from nargs. The keyword values follow the positional
  // items in the same array.
  arguments.positional = {args, static_cast<std::size_t>(PyVectorcall_NARGS(nargs))};
  arguments.keyword_names = kwnames;
  arguments.keyword_values = args + arguments.positional.size();
  return arguments;
}

CallArguments CallArguments::tuple_and_dict(PyObject* args, PyObject* kwargs) noexcept {
  CallArguments arguments;
  // The address of item 0 is the start of the tuple's item array. kwargs stays nullptr when the
  // call had no keywords.
  arguments.positional = {&PyTuple_GET_ITEM(args, 0), static_cast<std::size_t>(PyTuple_GET_SIZE(args))};
  arguments.keyword_dict = kwargs;
  return arguments;
}

Result<void> match_arguments(const char* function, std::span<const char* const> names, std::size_t required,
                             std::size_t positional, const CallArguments& arguments, std::span<PyObject*> slots) {
  // This check runs before any slot is written. Example: positional 2, required 1, three given →
  // "f takes from 1 to 2 positional arguments but 3 were given".
  if (arguments.positional.size() > positional) {
    return Error::type_error(too_many_positional_text(function, required, positional, arguments.positional.size()));
  }
  // Slots are never cleared here, so they must all arrive as nullptr for the duplicate and missing
  // checks to hold.
  for (std::size_t i = 0; i < arguments.positional.size(); ++i) slots[i] = arguments.positional[i];

  if (arguments.keyword_names != nullptr) {
    for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(arguments.keyword_names); ++i) {
      auto assigned = assign_keyword(function, names, PyTuple_GET_ITEM(arguments.keyword_names, i),
                                     arguments.keyword_values[i], slots);
      if (!assigned.ok()) return assigned;
    }
  }
  if (arguments.keyword_dict != nullptr) {
    Py_ssize_t position = 0;
    PyObject *name = nullptr, *value = nullptr;
    // PyDict_Next yields borrowed references in dict order.
    while (PyDict_Next(arguments.keyword_dict, &position, &name, &value)) {
      auto assigned = assign_keyword(function, names, name, value, slots);
      if (!assigned.ok()) return assigned;
    }
  }

  std::vector<const char*> missing;
  // Missing names are gathered in parameter order. For example, required a, b, c with only b given
  // → "missing 2 required positional arguments: 'a' and 'c'".
  for (std::size_t i = 0; i < required; ++i) {
    if (slots[i] == nullptr) missing.push_back(names[i]);
  }
  if (!missing.empty()) {
    return Error::type_error(missing_arguments_text(function, missing));
  }
  return {};
}

}  // namespace corvane::python
