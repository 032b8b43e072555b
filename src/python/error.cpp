/*
 * Moves failures between the interpreter and Error values. fetch takes the pending exception out
 * as owned, normalized references, and raise hands a state back as the pending exception.
 * for_argument rewrites only exact TypeErrors. debug renders any of the three states for
 * internal-failure texts. The text helpers never leave an exception pending: each failing call is
 * cleared and a placeholder returned.
 */
#include "python/error.hpp"

#include <cstring>

#include "core/text/debug_quote.hpp"
#include "python/internal_failure.hpp"

namespace corvane::python {

namespace {

constexpr const char* failed_result_phrase = "a result that had to be a success was an error";
constexpr const char* absent_value_phrase = "a value that had to be present was absent";

// repr() of `object` for a debug text; a failing repr gives a placeholder, never an error.
std::string repr_text(PyObject* object) {
  Ref repr = Ref::steal(PyObject_Repr(object));
  // The failed repr sets an exception; clearing it keeps the debug text from leaving one pending
  // behind it.
  if (!repr) {
    PyErr_Clear();
    return "<unprintable>";
  }
  return message_text(repr.get());
}

}  // namespace

std::string message_text(PyObject* text) {
  Py_ssize_t size = 0;
  // The strict UTF-8 view fails for a str holding lone surrogates; surrogatepass then writes each
  // as three bytes, which raise decodes back with the same handler.
  if (const char* utf8 = PyUnicode_AsUTF8AndSize(text, &size)) return std::string(utf8, static_cast<std::size_t>(size));
  PyErr_Clear();
  Ref bytes = Ref::steal(PyUnicode_AsEncodedString(text, "utf-8", "surrogatepass"));
  if (!bytes) {
    PyErr_Clear();
    return "<unprintable>";
  }
  return std::string(PyBytes_AsString(bytes.get()), static_cast<std::size_t>(PyBytes_Size(bytes.get())));
}

std::string type_name(PyObject* object) {
  PyTypeObject* type = Py_TYPE(object);
  // A heap type keeps its short name in ht_name, while a static type's tp_name may be dotted, as
  // "collections.OrderedDict", which gives "OrderedDict".
  if (type->tp_flags & Py_TPFLAGS_HEAPTYPE) return message_text(reinterpret_cast<PyHeapTypeObject*>(type)->ht_name);
  const char* dot = std::strrchr(type->tp_name, '.');
  return dot != nullptr ? dot + 1 : type->tp_name;
}

std::string object_message(std::string_view type, std::string_view says, std::string_view what) {
  // Appended piece by piece: GCC 12 warns (-Wrestrict) wrongly about "'" + std::string.
  std::string message;
  message.reserve(type.size() + says.size() + what.size() + 12);
  message += '\'';
  message += type;
  message += "' object ";
  message += says;
  message += " '";
  message += what;
  message += '\'';
  return message;
}

Error Error::fetch() {
  PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
  PyErr_Fetch(&type, &value, &traceback);
  if (type == nullptr) return of(PyExc_SystemError, "attempted to fetch exception but none was set");
  // Normalizing makes the value an instance of the type, so for_argument can call str() on it and
  // debug can read the type's name.
  PyErr_NormalizeException(&type, &value, &traceback);
  return Error(Fetched{Ref::steal(type), Ref::steal(value), Ref::steal(traceback)});
}

Error Error::failed_result(const Error& cause, std::source_location where) {
  return internal(std::string(failed_result_phrase) + ": " + cause.debug(), where);
}

Error Error::failed_result(std::string_view cause_debug, std::source_location where) {
  return internal(std::string(failed_result_phrase) + ": " + std::string(cause_debug), where);
}

Error Error::absent_value(std::source_location where) { return internal(absent_value_phrase, where); }

Error Error::for_argument(const char* name) && {
  std::string prefix = std::string("argument '") + name + "': ";
  // Only an exact TypeError matches, not a subclass: for name "path" and text "expected str" the
  // result reads "argument 'path': expected str".
  if (auto* message = std::get_if<Message>(&state_); message != nullptr && message->type == PyExc_TypeError) {
    return type_error(prefix + message->text);
  }
  if (auto* fetched = std::get_if<Fetched>(&state_); fetched != nullptr && fetched->type.get() == PyExc_TypeError) {
    Ref text = Ref::steal(PyObject_Str(fetched->value.get()));
    // When str() of the value fails, that new exception replaces the original one.
    if (!text) return fetch();
    return type_error(prefix + message_text(text.get()));
  }
  return std::move(*this);
}

std::string Error::debug() const {
  struct Visitor {
    std::string operator()(const Fetched& fetched) const {
      return "exception " + std::string(reinterpret_cast<PyTypeObject*>(fetched.type.get())->tp_name) + ", value " +
             repr_text(fetched.value.get()) + ", traceback " +
             (fetched.traceback ? repr_text(fetched.traceback.get()) : std::string("None"));
    }
    std::string operator()(const Message& message) const {
      return "exception " + std::string(reinterpret_cast<PyTypeObject*>(message.type)->tp_name) + ", value " +
             text::debug_quoted(message.text);
    }
    std::string operator()(const Internal& internal) const { return "internal failure " + text::debug_quoted(internal.text); }
  };
  return std::visit(Visitor{}, state_);
}

void Error::raise() && {
  struct Visitor {
    void operator()(Fetched& fetched) const {
      // PyErr_Restore steals all three references, so they are released from the Refs first or
      // they would be released twice.
      PyErr_Restore(fetched.type.release(), fetched.value.release(), fetched.traceback.release());
    }
    void operator()(Message& message) const {
      Ref text = Ref::steal(PyUnicode_DecodeUTF8(message.text.data(), static_cast<Py_ssize_t>(message.text.size()),
                                                 "surrogatepass"));
      // When decoding fails, the decoder's own exception stays pending in place of message.type.
      if (text) PyErr_SetObject(message.type, text.get());
    }
    void operator()(Internal& internal) const { raise_internal_failure(internal.text, internal.where); }
  };
  std::visit(Visitor{}, state_);
}

}  // namespace corvane::python
