#pragma once
// No C++ exception may reach the interpreter: one that left a C function called from Python would
// end the process. Every entry the interpreter calls runs its work through `guarded`.
#include <source_location>
#include <type_traits>
#include <utility>

namespace corvane::python {

// Turns the C++ exception being handled into the pending Python exception: running out of memory
// (std::bad_alloc, or a size beyond what a container can hold) is MemoryError; any other exception
// is a fault of the module and becomes InternalFailure, with its text, after a diagnostic naming
// `where`. Call only inside a catch handler.
void raise_exception_in_flight(std::source_location where) noexcept;

// `entry()`, or `failed` (nullptr, -1) with the exception it threw raised in the interpreter.
template <class Entry>
auto guarded(Entry&& entry, std::invoke_result_t<Entry&> failed,
             std::source_location where = std::source_location::current()) noexcept -> std::invoke_result_t<Entry&> {
  try {
    return std::forward<Entry>(entry)();
  } catch (...) {
    raise_exception_in_flight(where);
    return failed;
  }
}

}  // namespace corvane::python
