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

// Makes the calling thread's thread-local storage, the C++ runtime's exception state included,
// unless it was made before. The C library may make a thread's share of a loaded library's
// thread-local storage only when the thread first uses it, as the runtime does when the thread
// first throws; when memory has run out by then, the C library ends the process instead of
// failing the call. Made when an entry starts, before its work takes any memory, the first
// exception finds it in place and running out of memory stays a MemoryError.
void prepare_thread() noexcept;

// `entry()`, or `failed` (nullptr, -1) with the exception it threw raised in the interpreter.
template <class Entry>
auto guarded(Entry&& entry, std::invoke_result_t<Entry&> failed,
             std::source_location where = std::source_location::current()) noexcept -> std::invoke_result_t<Entry&> {
  prepare_thread();
  try {
    return std::forward<Entry>(entry)();
  } catch (...) {
    raise_exception_in_flight(where);
    return failed;
  }
}

}  // namespace corvane::python
