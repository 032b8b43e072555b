#include "python/arguments.hpp"

#include <string>
#include <vector>

namespace corvane::python {

namespace {

// "'a'", "'a' and 'b'", "'a', 'b', and 'c'".
std::string joined_names(const std::vector<const char*>& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) {
      if (names.size() > 2) out += ',';
      out += i + 1 == names.size() ? " and " : " ";
    }
    out += '\'';
    out += names[i];
    out += '\'';
  }
  return out;
}

Error too_many_positional(const char* function, std::size_t required, std::size_t count, std::size_t given) {
  std::string text = std::string(function) + " takes ";
  if (required != count) text += "from " + std::to_string(required) + " to ";
  text += std::to_string(count) + " positional arguments but " + std::to_string(given) +
          (given == 1 ? " was given" : " were given");
  return Error::type_error(std::move(text));
}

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
  arguments.positional = {args, static_cast<std::size_t>(PyVectorcall_NARGS(nargs))};
  arguments.keyword_names = kwnames;
  arguments.keyword_values = args + arguments.positional.size();
  return arguments;
}

CallArguments CallArguments::tuple_and_dict(PyObject* args, PyObject* kwargs) noexcept {
  CallArguments arguments;
  arguments.positional = {&PyTuple_GET_ITEM(args, 0), static_cast<std::size_t>(PyTuple_GET_SIZE(args))};
  arguments.keyword_dict = kwargs;
  return arguments;
}

Result<void> match_arguments(const char* function, std::span<const char* const> names, std::size_t required,
                             const CallArguments& arguments, std::span<PyObject*> slots) {
  if (arguments.positional.size() > names.size()) {
    return too_many_positional(function, required, names.size(), arguments.positional.size());
  }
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
    while (PyDict_Next(arguments.keyword_dict, &position, &name, &value)) {
      auto assigned = assign_keyword(function, names, name, value, slots);
      if (!assigned.ok()) return assigned;
    }
  }

  std::vector<const char*> missing;
  for (std::size_t i = 0; i < required; ++i) {
    if (slots[i] == nullptr) missing.push_back(names[i]);
  }
  if (!missing.empty()) {
    return Error::type_error(std::string(function) + " missing " + std::to_string(missing.size()) + " required positional argument" +
                             (missing.size() == 1 ? "" : "s") + ": " + joined_names(missing));
  }
  return {};
}

}  // namespace corvane::python
