// The Python class SnatPool: one "ltm snatpool" stanza.
#include <string>
#include <string_view>

#include "core/model/records.hpp"
#include "core/parse/snatpool.hpp"
#include "python/attributes.hpp"
#include "python/classes.hpp"
#include "python/frame.hpp"
#include "python/local_address.hpp"
#include "python/record_methods.hpp"
#include "python/stanza.hpp"

namespace corvane::python {

namespace {

using model::SnatPool;

// Parses only the first stanza of input; a parse failure reaches Python as a RuntimeError through
// from_stanza.
Result<SnatPool> make(std::string_view input) { return from_stanza(parse::parse_snatpool(input)); }
constexpr Signature<1> new_signature{"SnatPool.__new__()", {"input"}};

std::string_view str(const SnatPool& self) { return self.name.val(); }
// Unlike str, which is the bare name, repr puts the object's local address between the class label
// and the name.
std::string repr(const SnatPool& self) {
  std::string out = "SnatPool " + local_address() + ", ";
  return out += self.name.val();
}

// The slot table handed to the type spec; the zero entry ends it, as PyType_Spec requires.
PyType_Slot slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(&dealloc<SnatPool>)},
    {Py_tp_new, reinterpret_cast<void*>(&frame::constructor<make, new_signature>)},
    {Py_tp_str, reinterpret_cast<void*>(&frame::text_slot<str>)},
    {Py_tp_repr, reinterpret_cast<void*>(&frame::text_slot<repr>)},
    {Py_tp_methods, record_method_table<SnatPool, "SnatPool">(new_default_method<SnatPool, "SnatPool">())},
    {Py_tp_getset, attribute_table<SnatPool>()},
    {0, nullptr},
};

PyType_Spec spec = make_spec<SnatPool>("builtins.SnatPool", slots);

}  // namespace

// Other code, such as the restore path of _from_state, finds this class's spec through this
// specialisation.
template <>
PyType_Spec& class_spec<model::SnatPool>() {
  return spec;
}

}  // namespace corvane::python
