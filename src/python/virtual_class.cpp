// The Python classes Virtual, Profile and Snat: one "ltm virtual" stanza and its two companion
// values. Profile is made on first use and never bound in the module.
#include <string>
#include <string_view>

#include "core/model/records.hpp"
#include "core/parse/virtual.hpp"
#include "core/text/debug_quote.hpp"
#include "python/attribute_rule.hpp"
#include "python/attributes.hpp"
#include "python/classes.hpp"
#include "python/frame.hpp"
#include "python/local_address.hpp"
#include "python/record_methods.hpp"
#include "python/stanza.hpp"

namespace corvane::python {

// Declared before the attribute table below is built, which is where they take effect.
// The path attributes of a Virtual take a str (not an LtmPath) and store it trimmed.
template <auto Member>
struct PathFromText : DefaultRule<Member> {
  using Input = std::string;
  static void store(model::Virtual& record, std::string&& text) { record.*Member = path::LtmPath::from_text(text); }
};

template <>
struct AttributeRule<&model::Virtual::destination> : PathFromText<&model::Virtual::destination> {};
template <>
struct AttributeRule<&model::Virtual::pool> : PathFromText<&model::Virtual::pool> {};

// Setting the name also sets the partition to the new name's partition component, or "".
template <>
struct AttributeRule<&model::Virtual::name> : PathFromText<&model::Virtual::name> {
  static void store(model::Virtual& record, std::string&& text) {
    record.name = path::LtmPath::from_text(text);
    record.partition = std::string(record.name.partition().value_or(std::string_view()));
  }
};

namespace {

using model::Profile;
using model::Snat;
using model::Virtual;

// ---- Virtual ---------------------------------------------------------------------------------

Result<Virtual> make_virtual(std::string_view input) { return from_stanza(parse::parse_virtual(input)); }
constexpr Signature<1> virtual_signature{"Virtual.__new__()", {"input"}};

std::string virtual_str(const Virtual& self) {
  std::string out = "VS: ";
  out += self.name.val();
  out += " , destination: ";
  return out += self.destination.val();
}
std::string virtual_repr(const Virtual& self) {
  std::string out = "VS: " + local_address() + ", name: ";
  out += self.name.val();
  out += " , destination: ";
  return out += self.destination.val();
}

PyType_Slot virtual_slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(&dealloc<Virtual>)},
    {Py_tp_new, reinterpret_cast<void*>(&frame::constructor<make_virtual, virtual_signature>)},
    {Py_tp_str, reinterpret_cast<void*>(&frame::text_slot<virtual_str>)},
    {Py_tp_repr, reinterpret_cast<void*>(&frame::text_slot<virtual_repr>)},
    {Py_tp_methods, record_method_table<Virtual, "Virtual">(new_default_method<Virtual, "Virtual">())},
    {Py_tp_getset, attribute_table<Virtual>()},
    {0, nullptr},
};

PyType_Spec virtual_spec = make_spec<Virtual>("builtins.Virtual", virtual_slots);

// ---- Profile ---------------------------------------------------------------------------------

Profile make_profile() { return Profile(); }
constexpr Signature<0> profile_signature{"Profile.__new__()", {}};

// The context as an optional value prints: None, or Some("<debug-quoted text>").
std::string profile_str(const Profile& self) {
  std::string out = "name: ";
  out += self.name;
  out += ", context: ";
  if (!self.context) return out + "None";
  out += "Some(";
  text::append_debug_quoted(out, *self.context);
  out += ")";
  return out;
}
std::string profile_repr(const Profile& self) { return "Profile: " + local_address() + ", " + profile_str(self); }

PyType_Slot profile_slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(&dealloc<Profile>)},
    {Py_tp_new, reinterpret_cast<void*>(&frame::constructor<make_profile, profile_signature>)},
    {Py_tp_str, reinterpret_cast<void*>(&frame::text_slot<profile_str>)},
    {Py_tp_repr, reinterpret_cast<void*>(&frame::text_slot<profile_repr>)},
    {Py_tp_methods, record_method_table<Profile, "Profile">(new_default_method<Profile, "Profile">())},
    {Py_tp_getset, attribute_table<Profile>()},
    {0, nullptr},
};

PyType_Spec profile_spec = make_spec<Profile>("builtins.Profile", profile_slots);

// ---- Snat ------------------------------------------------------------------------------------

Snat make_snat() { return Snat(); }
constexpr Signature<0> snat_signature{"Snat.__new__()", {}};

std::string snat_str(const Snat& self) {
  std::string out = "type: ";
  out += self.type;
  out += ", pool: ";
  return out += self.pool;
}
// An ordinary method, not the repr slot: repr() of a Snat is the interpreter's default.
std::string snat_repr(const Snat& self) { return "Snat " + local_address() + ", " + snat_str(self); }

PyType_Slot snat_slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(&dealloc<Snat>)},
    {Py_tp_new, reinterpret_cast<void*>(&frame::constructor<make_snat, snat_signature>)},
    {Py_tp_str, reinterpret_cast<void*>(&frame::text_slot<snat_str>)},
    {Py_tp_methods, record_method_table<Snat, "Snat">(new_default_method<Snat, "Snat">(),
                                                      frame::method<snat_repr>("__repr_", "__repr_($self)\n--\n\n"))},
    {Py_tp_getset, attribute_table<Snat>()},
    {0, nullptr},
};

PyType_Spec snat_spec = make_spec<Snat>("builtins.Snat", snat_slots);

}  // namespace

template <>
PyType_Spec& class_spec<model::Virtual>() {
  return virtual_spec;
}

template <>
PyType_Spec& class_spec<model::Profile>() {
  return profile_spec;
}

template <>
PyType_Spec& class_spec<model::Snat>() {
  return snat_spec;
}

}  // namespace corvane::python
