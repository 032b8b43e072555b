#pragma once
// The layout shared by every instance of the module's classes, its one deallocation shape, and
// the access flag that detects re-entrant use of one object on one thread.
#include <new>
#include <utility>

#include "python/error.hpp"
#include "python/python.hpp"

namespace corvane::python {

template <class Held>
struct Object {
  PyObject_HEAD
  Held held;          // the record (or path), owned by value
  Py_ssize_t access;  // 0: idle; n > 0: n shared accesses running; -1: one exclusive access running
};

template <class Held>
Object<Held>* as_object(PyObject* object) noexcept {
  return reinterpret_cast<Object<Held>*>(object);
}

// A new object of `type` (a class holding Held) that owns `held`. New reference.
template <class Held>
Result<Ref> new_object(PyTypeObject* type, Held&& held) {
  PyObject* raw = type->tp_alloc(type, 0);
  if (raw == nullptr) return Error::fetch();
  auto* object = as_object<Held>(raw);
  new (&object->held) Held(std::move(held));
  object->access = 0;
  return Ref::steal(raw);
}

// The deallocation slot of every class: drop the record, free the memory, then drop the
// reference every instance of a heap type holds on its class.
template <class Held>
void dealloc(PyObject* self) {
  PyTypeObject* type = Py_TYPE(self);
  as_object<Held>(self)->held.~Held();
  type->tp_free(self);
  Py_DECREF(type);
}

// Shared access (reads, methods, slots) for the guard's lifetime.
class SharedAccess {
 public:
  static Result<SharedAccess> take(Py_ssize_t& flag) {
    if (flag == -1) return Error::runtime_error("Already mutably borrowed");
    ++flag;
    return SharedAccess(flag);
  }
  SharedAccess(SharedAccess&& other) noexcept : flag_(std::exchange(other.flag_, nullptr)) {}
  SharedAccess& operator=(SharedAccess&&) = delete;
  ~SharedAccess() {
    if (flag_ != nullptr) --*flag_;
  }

 private:
  explicit SharedAccess(Py_ssize_t& flag) noexcept : flag_(&flag) {}
  Py_ssize_t* flag_;
};

// Exclusive access (attribute writes) for the guard's lifetime.
class ExclusiveAccess {
 public:
  static Result<ExclusiveAccess> take(Py_ssize_t& flag) {
    if (flag != 0) return Error::runtime_error("Already borrowed");
    flag = -1;
    return ExclusiveAccess(flag);
  }
  ExclusiveAccess(ExclusiveAccess&& other) noexcept : flag_(std::exchange(other.flag_, nullptr)) {}
  ExclusiveAccess& operator=(ExclusiveAccess&&) = delete;
  ~ExclusiveAccess() {
    if (flag_ != nullptr) *flag_ = 0;
  }

 private:
  explicit ExclusiveAccess(Py_ssize_t& flag) noexcept : flag_(&flag) {}
  Py_ssize_t* flag_;
};

}  // namespace corvane::python
