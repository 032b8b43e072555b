// The Python class Pool: one "ltm pool" stanza with its members.
#include <optional>
#include <string>
#include <string_view>

#include "core/model/records.hpp"
#include "core/parse/pool.hpp"
#include "core/text/white_space.hpp"
#include "python/attributes.hpp"
#include "python/classes.hpp"
#include "python/frame.hpp"
#include "python/local_address.hpp"
#include "python/record_methods.hpp"
#include "python/stanza.hpp"

namespace corvane::python {

namespace {

using model::Pool;

Result<Pool> make(std::string_view input) { return from_stanza(parse::parse_pool(input)); }
constexpr Signature<1> new_signature{"Pool.__new__()", {"input"}};

// The pool's stored partition, when not blank, stands for the default: a pool read from a stanza
// keeps its partition there and only the rest of the path in its name.
std::optional<std::string_view> partition_default(const Pool& self, std::optional<std::string_view> default_partition) {
  if (!text::is_blank(self.partition)) return std::string_view(self.partition);
  return default_partition;
}

// The name's partition component, else the default, else "Common".
std::string get_partition(const Pool& self, std::optional<std::string_view> default_partition) {
  return std::string(self.name.partition(partition_default(self, default_partition)).value_or("Common"));
}
constexpr Signature<1> get_partition_signature{"Pool.get_partition()", {"default_partition"}};

Result<std::string> get_full_path(const Pool& self, std::optional<std::string_view> default_partition) {
  auto full = self.name.full_path(partition_default(self, default_partition));
  // The path operation's RuntimeError passed on in its display form: type name, ": ", message.
  if (!full) return Error::runtime_error("RuntimeError: " + std::string(path::invalid_partition_message));
  return *std::move(full);
}
constexpr Signature<1> get_full_path_signature{"Pool.get_full_path()", {"default_partition"}};

std::string_view str(const Pool& self) { return self.name.val(); }
std::string repr(const Pool& self) {
  std::string out = "Pool: " + local_address() + ",  ";
  return out += self.name.val();
}

PyType_Slot slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(&dealloc<Pool>)},
    {Py_tp_new, reinterpret_cast<void*>(&frame::constructor<make, new_signature>)},
    {Py_tp_str, reinterpret_cast<void*>(&frame::text_slot<str>)},
    {Py_tp_repr, reinterpret_cast<void*>(&frame::text_slot<repr>)},
    {Py_tp_methods,
     record_method_table<Pool, "Pool">(
         frame::method<get_full_path, get_full_path_signature>("get_full_path",
                                                               "get_full_path($self, default_partition=None)\n--\n\n"),
         frame::method<get_partition, get_partition_signature>("get_partition",
                                                               "get_partition($self, default_partition=None)\n--\n\n"))},
    {Py_tp_getset, attribute_table<Pool>()},
    {0, nullptr},
};

PyType_Spec spec = make_spec<Pool>("builtins.Pool", slots);

}  // namespace

template <>
PyType_Spec& class_spec<model::Pool>() {
  return spec;
}

}  // namespace corvane::python
