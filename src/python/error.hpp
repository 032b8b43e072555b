#pragma once
// Failures as values. Conversions, argument matching and operation bodies return an Error; only
// the call frame puts one into the interpreter (Error::raise), so no other code raises.
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "python/python.hpp"

namespace corvane::python {

class Error {
 public:
  // An exception of a built-in type (`type` is borrowed from the interpreter's static types)
  // carrying `text` as UTF-8; lone surrogates may appear in their three-byte form.
  static Error of(PyObject* type, std::string text) { return Error(Message{type, std::move(text)}); }
  static Error type_error(std::string text) { return of(PyExc_TypeError, std::move(text)); }
  static Error value_error(std::string text) { return of(PyExc_ValueError, std::move(text)); }
  static Error overflow_error(std::string text) { return of(PyExc_OverflowError, std::move(text)); }
  static Error runtime_error(std::string text) { return of(PyExc_RuntimeError, std::move(text)); }
  static Error attribute_error(std::string text) { return of(PyExc_AttributeError, std::move(text)); }

  // Takes the interpreter's pending exception out of it. A SystemError stands in when none is
  // pending (a C API call reported failure without setting one).
  static Error fetch();

  // An operation that had to succeed did not: becomes InternalFailure with `text` as its argument,
  // after a diagnostic naming `where` is written to standard error.
  static Error internal(std::string text, std::source_location where = std::source_location::current()) {
    return Error(Internal{std::move(text), where});
  }
  // A required success that was `cause`: the failed-result phrase, ": " and the cause's debug form.
  static Error failed_result(const Error& cause, std::source_location where = std::source_location::current());
  // The same for a cause that is not a Python error, given by its debug form (a parse failure).
  static Error failed_result(std::string_view cause_debug, std::source_location where = std::source_location::current());
  // A value that had to be present was absent.
  static Error absent_value(std::source_location where = std::source_location::current());

  // The "argument 'name': " prefix for a TypeError raised while converting that argument; every
  // other error passes unchanged.
  Error for_argument(const char* name) &&;

  // Type, value and (for an interpreter exception) traceback, for internal-failure texts.
  std::string debug() const;

  // Puts the error into the interpreter as the pending exception. Only the call frame calls this.
  void raise() &&;

 private:
  struct Fetched {
    Ref type, value, traceback;  // owned, normalized
  };
  struct Message {
    PyObject* type;  // borrowed: a static exception type
    std::string text;
  };
  struct Internal {
    std::string text;
    std::source_location where;
  };
  explicit Error(Fetched state) : state_(std::move(state)) {}
  explicit Error(Message state) : state_(std::move(state)) {}
  explicit Error(Internal state) : state_(std::move(state)) {}

  std::variant<Fetched, Message, Internal> state_;
};

// A value or the Error that took its place.
template <class T>
class [[nodiscard]] Result {
 public:
  using value_type = T;
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const noexcept { return state_.index() == 0; }
  T& value() & { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  Error&& error() && { return std::get<1>(std::move(state_)); }

 private:
  std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  using value_type = void;
  Result() = default;
  Result(Error error) : error_(std::move(error)) {}

  bool ok() const noexcept { return !error_.has_value(); }
  Error&& error() && { return *std::move(error_); }

 private:
  std::optional<Error> error_;
};

template <class T>
inline constexpr bool is_result = false;
template <class T>
inline constexpr bool is_result<Result<T>> = true;

// UTF-8 of a Python str for use inside a message: never fails, lone surrogates pass through in
// their three-byte form (Error::raise decodes them back).
std::string message_text(PyObject* text);

// The short name of an object's type as messages show it: "int", "LtmPath".
std::string type_name(PyObject* object);

// "'<type>' object <says> '<what>'", the shape of the interpreter's own messages ("'int' object
// has no attribute 'x'").
std::string object_message(std::string_view type, std::string_view says, std::string_view what);

}  // namespace corvane::python
