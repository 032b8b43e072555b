// corvane._from_state(kind, state): a record or path rebuilt from its complete state.
#include "python/state_function.hpp"

#include <string>
#include <string_view>
#include <utility>

#include "core/model/records.hpp"
#include "core/path/ltm_path.hpp"
#include "core/serial/state.hpp"
#include "python/arguments.hpp"
#include "python/class_object.hpp"
#include "python/classes.hpp"
#include "python/conversion.hpp"
#include "python/frame.hpp"
#include "python/interpreter_lock.hpp"

namespace corvane::python {

namespace {

// A new object of Held's class (new reference) from the state. A long state is read with the
// interpreter lock released: the argument's bytes, which never change, keep it alive.
template <class Held>
Result<Ref> restore(std::string_view state) {
  serial::ReadResult<Held> read = unlocked_for(state, [state] { return serial::from_state<Held>(state); });
  if (!read) {
    return Error::value_error("cannot restore " + std::string(class_name(class_spec<Held>())) + ": " + read.error);
  }
  return Convert<Held>::to_python(*std::move(read.record));
}

// Every class whose objects pickle, named as __reduce__ names it: by its class name.
struct Kind {
  PyType_Spec& (*spec)();
  Result<Ref> (*restore)(std::string_view state);
};

template <class Held>
constexpr Kind kind_of{&class_spec<Held>, &restore<Held>};

constexpr Kind kinds[] = {
    kind_of<model::LTM>,  kind_of<model::Partition>, kind_of<model::PoolMember>, kind_of<model::MemberFqdn>,
    kind_of<model::Pool>, kind_of<model::Virtual>,   kind_of<model::Profile>,    kind_of<model::Snat>,
    kind_of<model::SnatPool>, kind_of<path::LtmPath>,
};

// `state` is the call's argument, held for the call; the result is a new reference.
Result<Ref> from_state(std::string_view kind_name, Ref state) {
  if (!PyBytes_Check(state.get())) return cannot_convert(state.get(), "PyBytes");
  for (const Kind& kind : kinds) {
    if (class_name(kind.spec()) != kind_name) continue;
    const std::string_view bytes(PyBytes_AS_STRING(state.get()), static_cast<std::size_t>(PyBytes_GET_SIZE(state.get())));
    return kind.restore(bytes);
  }
  return Error::value_error("no class of corvane is named '" + std::string(kind_name) + "'");
}
constexpr Signature<2> from_state_signature{"_from_state()", {"kind", "state"}};

}  // namespace

PyMethodDef state_function_definition() {
  return frame::function<from_state, from_state_signature>("_from_state", "_from_state(kind, state)\n--\n\n");
}

Result<Ref> state_function() {
  static PyObject* function = nullptr;
  if (function == nullptr) {
    Ref module = Ref::steal(PyImport_ImportModule("corvane"));
    if (!module) return Error::fetch();
    function = PyObject_GetAttrString(module.get(), "_from_state");
    if (function == nullptr) return Error::fetch();
  }
  return Ref::borrow(function);
}

}  // namespace corvane::python
