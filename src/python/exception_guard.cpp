#include "python/exception_guard.hpp"

#include <cxxabi.h>

#include <exception>
#include <new>
#include <stdexcept>

#include "python/internal_failure.hpp"
#include "python/python.hpp"

// LLVM's C++ ABI library defines the function without declaring it in its public header.
#if defined(_LIBCPPABI_VERSION)
namespace __cxxabiv1 {
struct __cxa_eh_globals;
extern "C" __cxa_eh_globals* __cxa_get_globals();
}  // namespace __cxxabiv1
#endif

namespace corvane::python {

void prepare_thread() noexcept {
  // Using `prepared` makes the module's own share; asking for the exception state makes the
  // runtime's.
  thread_local bool prepared = false;
  if (prepared) return;
  // The runtime declares the function const, so a call whose result goes nowhere is left out by
  // the compiler; a volatile keeps it.
  [[maybe_unused]] abi::__cxa_eh_globals* volatile globals = abi::__cxa_get_globals();
  prepared = true;
}

void raise_exception_in_flight(std::source_location where) noexcept {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
  } catch (const std::length_error&) {
    PyErr_NoMemory();
  } catch (const std::exception& error) {
    raise_internal_failure(error.what(), where);
  } catch (...) {
    raise_internal_failure("C++ exception of an unknown type", where);
  }
}

}  // namespace corvane::python
