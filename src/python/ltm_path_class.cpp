// The Python class LtmPath: an object path held as text, and the questions it answers.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/path/ltm_path.hpp"
#include "python/class_object.hpp"
#include "python/classes.hpp"
#include "python/copy_methods.hpp"
#include "python/error.hpp"
#include "python/frame.hpp"
#include "python/object.hpp"
#include "python/python.hpp"

namespace corvane::python {

namespace {

using path::LtmPath;

// Returns a plain LtmPath rather than a Result, so frame::constructor takes its non-Result branch
// and moves the value straight into the new object.
LtmPath make(std::string_view path) { return LtmPath::from_text(path); }
// convert_arguments passes the first string to match_arguments as the function's name, and
// statically checks that there is one name per parameter.
constexpr Signature<1> new_signature{"LtmPath.__new__()", {"path"}};

// `name` and `address` need a text the path pattern matches.
Error invalid_path(const LtmPath& self) { return Error::runtime_error(path::invalid_object_path_message(self.val())); }

// Serves as val(), as the repr, and as the hash source: hash_slot hashes the Python str this text
// converts to.
std::string_view val(const LtmPath& self) { return self.val(); }
std::optional<std::uint16_t> port(const LtmPath& self) { return self.port(); }
std::optional<std::uint16_t> rd(const LtmPath& self) { return self.rd(); }

// default_partition is optional because its C++ type is std::optional, so passing None is the same
// as leaving it out.
std::optional<std::string_view> partition(const LtmPath& self, std::optional<std::string_view> default_partition) {
  return self.partition(default_partition);
}
constexpr Signature<1> partition_signature{"LtmPath.partition()", {"default_partition"}};

// Returning a Result lets the frame's to_python pass the RuntimeError on unchanged, instead of
// converting a value.
Result<std::string_view> name(const LtmPath& self) {
  auto name = self.name();
  if (!name) return invalid_path(self);
  return *name;
}

// The two optional layers mean different things: an empty outer one raises, while a matching path
// without an address yields an empty inner optional for Convert to turn into a Python value.
Result<std::optional<std::string>> address(const LtmPath& self) {
  auto address = self.address();
  if (!address) return invalid_path(self);
  return *std::move(address);
}

// Unlike name and address, a failure here carries the fixed partition message rather than the
// path's text.
Result<std::string> full_path(const LtmPath& self, std::optional<std::string_view> default_partition) {
  auto full = self.full_path(default_partition);
  if (!full) return Error::runtime_error(std::string(path::invalid_partition_message));
  return *std::move(full);
}
constexpr Signature<1> full_path_signature{"LtmPath.full_path()", {"default_partition"}};

// The slot and the coexisting __eq__ method both hold shared access to each side while this runs;
// equality_slot inverts the result for !=.
bool equals(const LtmPath& self, const LtmPath& other) { return self == other; }
constexpr Signature<1> equals_signature{"LtmPath.__eq__()", {"other"}};

// The length is the number of UTF-8 bytes, not of characters.
std::size_t length(const LtmPath& self) { return self.val().size(); }
// An empty text is false, so truth always agrees with a length of zero.
bool truth(const LtmPath& self) { return !self.val().empty(); }

// Pickling and copying, as every record has them.
const auto copies = CopyMethods<LtmPath, "LtmPath">::methods();

// The empty entry at the end closes the table, as the interpreter needs.
PyMethodDef methods[] = {
    frame::method<val>("val", "val($self)\n--\n\n"),
    frame::method<port>("port", "port($self)\n--\n\n"),
    frame::method<rd>("rd", "rd($self)\n--\n\n"),
    frame::method<partition, partition_signature>("partition", "partition($self, default_partition:str=None)\n--\n\n"),
    frame::method<name>("name", "name($self)\n--\n\n"),
    frame::method<address>("address", "address($self)\n--\n\n"),
    frame::method<full_path, full_path_signature>("full_path", "full_path($self, default_partition:str=None)\n--\n\n"),
    // Kept beside the comparison slot's own __eq__ wrapper: called by name it refuses a
    // non-LtmPath argument instead of answering NotImplemented.
    frame::method<equals, equals_signature>("__eq__", "__eq__($self, other)\n--\n\n", METH_COEXIST),
    copies[0],
    copies[1],
    copies[2],
    {},
};

// With no Py_tp_str given, str() falls back to the repr, which is the path's text.
PyType_Slot slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(&dealloc<LtmPath>)},
    {Py_tp_new, reinterpret_cast<void*>(&frame::constructor<make, new_signature>)},
    {Py_tp_repr, reinterpret_cast<void*>(&frame::text_slot<val>)},
    {Py_sq_length, reinterpret_cast<void*>(&frame::length_slot<length>)},
    {Py_nb_bool, reinterpret_cast<void*>(&frame::truth_slot<truth>)},
    {Py_tp_hash, reinterpret_cast<void*>(&frame::hash_slot<val>)},
    {Py_tp_richcompare, reinterpret_cast<void*>(&frame::equality_slot<equals>)},
    {Py_tp_methods, methods},
    {0, nullptr},
};

// The "builtins." prefix makes the class's __module__ report builtins.
PyType_Spec spec = make_spec<LtmPath>("builtins.LtmPath", slots);

}  // namespace

// receiver() calls this to name the class when a receiver of the wrong type is refused.
template <>
PyType_Spec& class_spec<path::LtmPath>() {
  return spec;
}

}  // namespace corvane::python
