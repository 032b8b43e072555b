// The Python class LTM: a whole configuration as four lists of records.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/model/read_config.hpp"
#include "core/model/records.hpp"
#include "core/parse/error_text.hpp"
#include "python/attributes.hpp"
#include "python/classes.hpp"
#include "python/dict_conversion.hpp"
#include "python/frame.hpp"
#include "python/interpreter_lock.hpp"
#include "python/local_address.hpp"
#include "python/record_methods.hpp"

namespace corvane::python {

namespace {

using model::LTM;

// The document parser accepts every text; a failure would be a fault of this module, not of the
// text, hence an internal failure rather than a RuntimeError. A long text is parsed with the
// interpreter lock released: the argument's str keeps it alive.
Result<LTM> make(std::string_view val) {
  auto read = unlocked_for(val, [val] { return model::read_config(val); });
  if (!read.ok()) return Error::failed_result(parse::debug_text(read.failure()));
  return std::move(read.value());
}
constexpr Signature<1> new_signature{"LTM.__new__()", {"val"}};

// The values at an attribute path below the configuration ("pools.members.state"), as the dict
// form writes them, without making an object of any record on the way.
Result<Ref> column(const LTM& self, std::string_view path) {
  std::vector<std::string_view> names;
  for (std::size_t start = 0;;) {
    const std::size_t dot = path.find('.', start);
    names.push_back(path.substr(start, dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  DictConversion conversion;
  return conversion.at_path(self, names);
}
constexpr Signature<1> column_signature{"LTM.column()", {"path"}};

std::string str(const LTM& self) {
  return "partitions: " + std::to_string(self.partitions.size()) +
         ", virtual_servers: " + std::to_string(self.virtual_servers.size()) +
         ", pools: " + std::to_string(self.pools.size()) + ", snat_pools: " + std::to_string(self.snat_pools.size());
}
std::string repr(const LTM& self) { return "LTM at " + local_address() + ", " + str(self); }

PyType_Slot slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(&dealloc<LTM>)},
    {Py_tp_new, reinterpret_cast<void*>(&frame::constructor<make, new_signature>)},
    {Py_tp_str, reinterpret_cast<void*>(&frame::text_slot<str>)},
    {Py_tp_repr, reinterpret_cast<void*>(&frame::text_slot<repr>)},
    {Py_tp_methods, record_method_table<LTM, "LTM">(new_default_method<LTM, "LTM">(),
                                                    frame::method<column, column_signature>("column", "column($self, path)\n--\n\n"))},
    {Py_tp_getset, attribute_table<LTM>()},
    {0, nullptr},
};

PyType_Spec spec = make_spec<LTM>("builtins.LTM", slots);

}  // namespace

template <>
PyType_Spec& class_spec<model::LTM>() {
  return spec;
}

}  // namespace corvane::python
