// The Python classes PoolMember and MemberFqdn: one server of a pool and its FQDN settings.
#include <string>
#include <string_view>

#include "core/model/records.hpp"
#include "core/parse/member_destination.hpp"
#include "python/attributes.hpp"
#include "python/classes.hpp"
#include "python/frame.hpp"
#include "python/local_address.hpp"
#include "python/record_methods.hpp"

namespace corvane::python {

namespace {

using model::MemberFqdn;
using model::PoolMember;

// ---- PoolMember ------------------------------------------------------------------------------

// The default member, named by the trimmed text; the name is not parsed as a path.
PoolMember make_member(std::string_view name) {
  // Only the name is set here; every other field keeps the value a default-constructed PoolMember
  // has.
  PoolMember member;
  member.name = path::LtmPath::from_text(name);
  return member;
}
// The constructor slot takes its single argument, "name", through this signature.
constexpr Signature<1> member_signature{"PoolMember.__new__()", {"name"}};

// The IPv4 address of the destination, or "" when it holds none.
std::string get_dest_ip(const PoolMember& self) { return parse::member_address(self.destination); }

// Both str and repr show the name's val(); repr puts "PoolMember: ", the local address and two
// spaces before it.
std::string_view member_str(const PoolMember& self) { return self.name.val(); }
std::string member_repr(const PoolMember& self) {
  std::string out = "PoolMember: " + local_address() + ",  ";
  return out += self.name.val();
}

// This class's own methods come first: new_default, which MemberFqdn lacks, and get_dest_ip.
// record_method_table then appends the shared conversions, pickling and copying, and the end
// marker.
PyType_Slot member_slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(&dealloc<PoolMember>)},
    {Py_tp_new, reinterpret_cast<void*>(&frame::constructor<make_member, member_signature>)},
    {Py_tp_str, reinterpret_cast<void*>(&frame::text_slot<member_str>)},
    {Py_tp_repr, reinterpret_cast<void*>(&frame::text_slot<member_repr>)},
    {Py_tp_methods, record_method_table<PoolMember, "PoolMember">(
                        new_default_method<PoolMember, "PoolMember">(),
                        frame::method<get_dest_ip>("get_dest_ip", "get_dest_ip($self)\n--\n\n"))},
    {Py_tp_getset, attribute_table<PoolMember>()},
    {0, nullptr},
};

// The module registers PoolMember through this spec, named "builtins.PoolMember", reached by
// class_spec<PoolMember>.
PyType_Spec member_spec = make_spec<PoolMember>("builtins.PoolMember", member_slots);

// ---- MemberFqdn ------------------------------------------------------------------------------

// Autopopulate "disabled" and the name as given, not trimmed.
MemberFqdn make_fqdn(std::string_view name) { return {"disabled", model::Text(name)}; }
// The constructor takes its one argument, "name". make_fqdn stores "disabled" in the record's
// first field and the name in its second.
constexpr Signature<1> fqdn_signature{"MemberFqdn.__new__()", {"name"}};

// Returns the name exactly as stored, so any spaces passed to the constructor also appear in str
// and repr.
std::string_view fqdn_str(const MemberFqdn& self) { return self.name; }
std::string fqdn_repr(const MemberFqdn& self) {
  std::string out = "MemberFqdn: " + local_address() + ",  ";
  return out += self.name;
}

// MemberFqdn has no methods of its own, so it has no new_default. Its table holds only the shared
// conversions, pickling and copying.
PyType_Slot fqdn_slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(&dealloc<MemberFqdn>)},
    {Py_tp_new, reinterpret_cast<void*>(&frame::constructor<make_fqdn, fqdn_signature>)},
    {Py_tp_str, reinterpret_cast<void*>(&frame::text_slot<fqdn_str>)},
    {Py_tp_repr, reinterpret_cast<void*>(&frame::text_slot<fqdn_repr>)},
    {Py_tp_methods, record_method_table<MemberFqdn, "MemberFqdn">()},
    {Py_tp_getset, attribute_table<MemberFqdn>()},
    {0, nullptr},
};

PyType_Spec fqdn_spec = make_spec<MemberFqdn>("builtins.MemberFqdn", fqdn_slots);

}  // namespace

// Each class in this file has its own specialisation, so PoolMember and MemberFqdn are registered
// as two separate entries of registration_order.
template <>
PyType_Spec& class_spec<model::PoolMember>() {
  return member_spec;
}

template <>
PyType_Spec& class_spec<model::MemberFqdn>() {
  return fqdn_spec;
}

}  // namespace corvane::python
