#include "python/internal_failure.hpp"

#include <cstdio>
#include <string>

namespace corvane::python {

namespace {

constexpr std::string_view stopped_without_text = "the native code stopped without a message";

// Borrowed: the class lives for the rest of the process once made. nullptr with an error pending
// when it cannot be made; a later call tries again.
PyObject* internal_failure_class() {
  static PyObject* cell = nullptr;
  if (cell == nullptr) {
    cell = PyErr_NewExceptionWithDoc("corvane.InternalFailure",
                                     "An operation of the module that had to succeed did not.",
                                     PyExc_BaseException, nullptr);
  }
  return cell;
}

// The place relative to the source tree: "src/python/module.cpp:42".
std::string_view source_file(std::source_location where) {
  std::string_view file = where.file_name();
  auto src = file.rfind("/src/");
  return src == std::string_view::npos ? file : file.substr(src + 1);
}

}  // namespace

void raise_internal_failure(std::string_view text, std::source_location where) {
  if (text.empty()) text = stopped_without_text;
  std::string_view file = source_file(where);
  std::fprintf(stderr, "corvane: internal failure at %.*s:%u in %s: %.*s\n", static_cast<int>(file.size()),
               file.data(), static_cast<unsigned>(where.line()), where.function_name(), static_cast<int>(text.size()),
               text.data());
  std::fflush(stderr);

  PyObject* type = internal_failure_class();
  if (type == nullptr) return;
  Ref argument = Ref::steal(PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "surrogatepass"));
  if (argument) PyErr_SetObject(type, argument.get());
}

}  // namespace corvane::python
