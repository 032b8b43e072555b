#pragma once
// The one place that includes the interpreter's header (it must come before any standard
// header), and the owned-reference holder every binding file uses.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <utility>

namespace corvane::python {

// Owns one strong reference (or none) and drops it on destruction. The interpreter lock is held
// wherever one of these lives: every binding function runs on a Python thread.
class Ref {
 public:
  Ref() noexcept = default;
  // Takes over a new reference (nullptr allowed).
  static Ref steal(PyObject* object) noexcept { return Ref(object); }
  // Takes a new reference to a borrowed object.
  static Ref borrow(PyObject* object) noexcept {
    Py_XINCREF(object);
    return Ref(object);
  }

  Ref(Ref&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  Ref& operator=(Ref&& other) noexcept {
    Ref(std::move(other)).swap(*this);
    return *this;
  }
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  ~Ref() { Py_XDECREF(object_); }

  PyObject* get() const noexcept { return object_; }
  explicit operator bool() const noexcept { return object_ != nullptr; }
  // Hands the reference to the caller, who now owns it.
  PyObject* release() noexcept { return std::exchange(object_, nullptr); }
  void swap(Ref& other) noexcept { std::swap(object_, other.object_); }

 private:
  explicit Ref(PyObject* object) noexcept : object_(object) {}
  PyObject* object_ = nullptr;
};

}  // namespace corvane::python
