// The Python class partition: one "auth partition" stanza.
#include <string>
#include <string_view>

#include "core/model/records.hpp"
#include "core/parse/partition.hpp"
#include "python/attributes.hpp"
#include "python/classes.hpp"
#include "python/frame.hpp"
#include "python/local_address.hpp"
#include "python/record_methods.hpp"
#include "python/stanza.hpp"

namespace corvane::python {

namespace {

using model::Partition;

// Parses the text with parse_partition and hands the outcome to from_stanza, which gives either
// the record or the error. The constructor slot calls this with its one argument, "input".
Result<Partition> make(std::string_view input) { return from_stanza(parse::parse_partition(input)); }
constexpr Signature<1> new_signature{"partition.__new__()", {"input"}};

// Builds "name=<name>, rd=<rd>"; for example, name "Common" with rd 0 gives "name=Common, rd=0".
// The repr text below embeds this string.
std::string str(const Partition& self) {
  std::string out = "name=";
  out += self.name;
  return out + ", rd=" + std::to_string(self.rd);
}
// Joins "Partition: ", the local address, " , ", the str text and ")".
std::string repr(const Partition& self) { return "Partition: " + local_address() + " , " + str(self) + ")"; }

// Partition has no methods of its own, so its method table holds only the shared conversions,
// pickling and copying. The {0, nullptr} entry ends the slot list.
PyType_Slot slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(&dealloc<Partition>)},
    {Py_tp_new, reinterpret_cast<void*>(&frame::constructor<make, new_signature>)},
    {Py_tp_str, reinterpret_cast<void*>(&frame::text_slot<str>)},
    {Py_tp_repr, reinterpret_cast<void*>(&frame::text_slot<repr>)},
    {Py_tp_methods, record_method_table<Partition, "partition">()},
    {Py_tp_getset, attribute_table<Partition>()},
    {0, nullptr},
};

PyType_Spec spec = make_spec<Partition>("builtins.partition", slots);

}  // namespace

// register_class reaches this spec, named "builtins.partition", through class_spec<Partition>.
template <>
PyType_Spec& class_spec<model::Partition>() {
  return spec;
}

}  // namespace corvane::python
