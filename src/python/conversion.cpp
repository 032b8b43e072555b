/*
 * Holds the out-of-line conversions for text, 16-bit numbers and flags. It also holds helpers
 * shared by the template conversions: the conversion TypeError, the two-item tuple and the
 * list-source check. Each conversion gives a new reference or an Error. A failed C-API call turns
 * its pending exception into the Error through Error::fetch.
 */
#include "python/conversion.hpp"

#include <cstring>

#include "core/text/utf8.hpp"

namespace corvane::python {

Error cannot_convert(PyObject* value, std::string_view target) {
  return Error::type_error(object_message(type_name(value), "cannot be converted to", target));
}

Result<Ref> pair_tuple(Ref first, Ref second) {
  Ref tuple = Ref::steal(PyTuple_New(2));
  if (!tuple) return Error::fetch();
  // PyTuple_SET_ITEM takes over the reference, so each Ref gives up ownership with release.
  PyTuple_SET_ITEM(tuple.get(), 0, first.release());
  PyTuple_SET_ITEM(tuple.get(), 1, second.release());
  return tuple;
}

// ASCII text is copied into the new str as it is, which costs less than the UTF-8 decoder's general
// path. Texts of one byte or none come from the interpreter's shared strings instead.
Result<Ref> Convert<std::string_view>::to_python(std::string_view value) {
  if (value.size() > 1 && text::is_ascii(value)) {
    // Maximum character 127 makes a compact ASCII str whose one-byte buffer is filled directly.
    // For example, "abc" copies three bytes.
    Ref text = Ref::steal(PyUnicode_New(static_cast<Py_ssize_t>(value.size()), 127));
    if (!text) return Error::fetch();
    std::memcpy(PyUnicode_1BYTE_DATA(text.get()), value.data(), value.size());
    return text;
  }
  // Texts with non-ASCII bytes go through the UTF-8 decoder, and so do texts of one byte or none.
  Ref text = Ref::steal(PyUnicode_FromStringAndSize(value.data(), static_cast<Py_ssize_t>(value.size())));
  if (!text) return Error::fetch();
  return text;
}

Result<std::string_view> Convert<std::string_view>::from_python(PyObject* value) {
  if (!PyUnicode_Check(value)) return cannot_convert(value, string_type);
  Py_ssize_t size = 0;
  // This fails with UnicodeEncodeError for lone surrogates.
  const char* utf8 = PyUnicode_AsUTF8AndSize(value, &size);
  if (utf8 == nullptr) return Error::fetch();
  return std::string_view(utf8, static_cast<std::size_t>(size));
}

Result<Ref> Convert<std::uint16_t>::to_python(std::uint16_t value) {
  Ref number = Ref::steal(PyLong_FromLong(value));
  if (!number) return Error::fetch();
  return number;
}

Result<std::uint16_t> Convert<std::uint16_t>::from_python(PyObject* value) {
  // PyNumber_Index accepts int and objects with __index__, and refuses a float with TypeError.
  Ref index = Ref::steal(PyNumber_Index(value));
  if (!index) return Error::fetch();
  long number = PyLong_AsLong(index.get());
  // -1 is both a valid result and the error mark, so PyErr_Occurred tells the two apart. A value
  // too large for long already fails here.
  if (number == -1 && PyErr_Occurred()) return Error::fetch();
  // For example, 65536 or -1 give OverflowError.
  if (number < 0 || number > 0xFFFF) return Error::overflow_error("out of range integral type conversion attempted");
  return static_cast<std::uint16_t>(number);
}

Result<Ref> Convert<bool>::to_python(bool value) { return Ref::borrow(value ? Py_True : Py_False); }

Result<bool> Convert<bool>::from_python(PyObject* value) {
  // PyBool_Check accepts True and False only, so 1 or 0 is refused.
  if (!PyBool_Check(value)) return cannot_convert(value, bool_type);
  return value == Py_True;
}

Result<void> check_list_source(PyObject* value) {
  // str must be tested before PySequence_Check, which a str passes.
  if (PyUnicode_Check(value)) return Error::type_error("a 'str' cannot be taken as a list of items");
  if (!PySequence_Check(value)) return cannot_convert(value, sequence_type);
  return {};
}

}  // namespace corvane::python
