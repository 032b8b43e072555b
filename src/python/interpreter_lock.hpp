#pragma once
// Work on C++ data alone (parsing a text the caller's str holds, reading a record from it) lets
// the other Python threads run meanwhile.
#include "python/python.hpp"

#include <unistd.h>

#include <cstddef>
#include <string_view>

namespace corvane::python {

// Releases the interpreter lock for its lifetime and takes it back at the end, also when an
// exception leaves the scope. While it lives, no Python object may be touched: only C++ values,
// and text that a Python object the caller holds keeps alive (a str's UTF-8 form never changes).
//
// A thread that asks for the lock back once the interpreter is shutting down (a daemon thread at
// exit) is ended by the interpreter with pthread_exit, whose unwinding would abort the process on
// reaching a frame that may not throw. Such a thread never runs Python code again, so it stops
// the unwinding here and waits for the process to end.
class InterpreterUnlocked {
 public:
  InterpreterUnlocked() noexcept : state_(PyEval_SaveThread()) {}
  InterpreterUnlocked(const InterpreterUnlocked&) = delete;
  InterpreterUnlocked& operator=(const InterpreterUnlocked&) = delete;
  ~InterpreterUnlocked() {
    try {
      PyEval_RestoreThread(state_);
    } catch (...) {  // only the forced unwinding: the interpreter throws nothing else
      for (;;) pause();
    }
  }

 private:
  PyThreadState* state_;
};

// Texts shorter than this are worked on with the lock held: giving the lock up and taking it back
// costs about as much as reading a few kilobytes, and much more when other threads are waiting
// for it.
inline constexpr std::size_t unlock_from_bytes = 16 * 1024;

// `work()`, with the interpreter lock released when `text` is long enough to be worth it.
template <class Work>
auto unlocked_for(std::string_view text, Work&& work) {
  if (text.size() < unlock_from_bytes) return work();
  const InterpreterUnlocked released;
  return work();
}

}  // namespace corvane::python
