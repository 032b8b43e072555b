#include "python/exception_guard.hpp"

#include <exception>
#include <new>
#include <stdexcept>

#include "python/internal_failure.hpp"
#include "python/python.hpp"

namespace corvane::python {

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
