#pragma once
// The memory address the representations show.
#include <string>

namespace corvane::python {

// "0x" and the lowercase hexadecimal address of a value local to this call: it identifies
// nothing and differs between calls, as the representations promise.
std::string local_address();

}  // namespace corvane::python
