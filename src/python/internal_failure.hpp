#pragma once
// InternalFailure: the exception for an operation that had to succeed and did not. Derived
// directly from BaseException so that `except Exception` does not swallow it; created once per
// process on first need and never bound in the module.
#include <source_location>
#include <string_view>

#include "python/python.hpp"

namespace corvane::python {

// Writes the diagnostic (failure text and place) to standard error, then sets InternalFailure
// with `text` as its argument as the pending exception. If the class cannot be created, the
// error of its creation is pending instead.
void raise_internal_failure(std::string_view text, std::source_location where);

}  // namespace corvane::python
