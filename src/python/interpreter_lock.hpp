#pragma once
// Work on C++ data alone (parsing a text the caller's str holds, reading a record from it) lets
// the other Python threads run meanwhile.
#include "python/python.hpp"

namespace corvane::python {

// Releases the interpreter lock for its lifetime and takes it back at the end, also when an
// exception leaves the scope. While it lives, no Python object may be touched: only C++ values,
// and text that a Python object the caller holds keeps alive (a str's UTF-8 form never changes).
class InterpreterUnlocked {
 public:
  InterpreterUnlocked() noexcept : state_(PyEval_SaveThread()) {}
  InterpreterUnlocked(const InterpreterUnlocked&) = delete;
  InterpreterUnlocked& operator=(const InterpreterUnlocked&) = delete;
  ~InterpreterUnlocked() { PyEval_RestoreThread(state_); }

 private:
  PyThreadState* state_;
};

// `work()` with the interpreter lock released.
template <class Work>
auto unlocked(Work&& work) {
  const InterpreterUnlocked released;
  return work();
}

}  // namespace corvane::python
