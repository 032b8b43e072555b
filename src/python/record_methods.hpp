#pragma once
// The conversions every record class shares, written once over the record's field table:
// to_json, to_yaml, to_toml, try_to_csv, to_dict, the static readers from_json, from_yaml,
// from_toml, and pickling and copying (copy_methods.hpp). A class file includes them with
// record_method_table<Record, "Class">(own methods), so it declares only what is particular to it
// (new_default, its own methods).
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/serial/csv_writer.hpp"
#include "core/serial/json_writer.hpp"
#include "core/serial/readers.hpp"
#include "core/serial/toml_writer.hpp"
#include "core/serial/write_walk.hpp"
#include "core/serial/yaml_writer.hpp"
#include "python/arguments.hpp"
#include "python/conversion.hpp"
#include "python/copy_methods.hpp"
#include "python/dict_conversion.hpp"
#include "python/error.hpp"
#include "python/frame.hpp"
#include "python/interpreter_lock.hpp"
#include "python/python.hpp"

namespace corvane::python {

// ---- the shared method bodies ----------------------------------------------------------------

template <serial::SchemaRecord Record, ClassName Class>
struct RecordMethods {
  static Result<Ref> text(const std::string& text) { return Convert<std::string>::to_python(text); }

  static Result<Ref> to_json(const Record& record) { return text(serial::to_json(record)); }
  static Result<Ref> to_yaml(const Record& record) {
    auto yaml = serial::to_yaml(record);
    if (!yaml) return Error::absent_value();
    return text(*yaml);
  }
  static Result<Ref> to_toml(const Record& record) { return text(serial::to_toml(record)); }
  static Result<Ref> try_to_csv(const Record& record) {
    auto csv = serial::to_csv(record);
    if (auto* error = std::get_if<serial::CsvError>(&csv)) return Error::value_error(std::move(error->message));
    return text(std::get<std::string>(csv));
  }
  static Result<Ref> to_dict(const Record& record) { return DictConversion().record(record); }

  // A long text is read with the interpreter lock released: the argument's str keeps it alive. A
  // failed read makes no object: the error text becomes a RuntimeError.
  static Result<Record> read(std::string_view text, serial::ReadResult<Record> (*reader)(std::string_view)) {
    serial::ReadResult<Record> result = unlocked_for(text, [text, reader] { return reader(text); });
    if (!result) return Error::runtime_error(std::move(result.error));
    return *std::move(result.record);
  }
  static Result<Record> from_json(std::string_view json) { return read(json, &serial::from_json<Record>); }
  static Result<Record> from_yaml(std::string_view yaml) { return read(yaml, &serial::from_yaml<Record>); }
  static Result<Record> from_toml(std::string_view toml) { return read(toml, &serial::from_toml<Record>); }

  static Record new_default() { return Record(); }

  static constexpr Signature<1> from_json_signature{FunctionName<Class, "from_json">::text.data(), {"json"}};
  static constexpr Signature<1> from_yaml_signature{FunctionName<Class, "from_yaml">::text.data(), {"yaml"}};
  static constexpr Signature<1> from_toml_signature{FunctionName<Class, "from_toml">::text.data(), {"toml"}};
  static constexpr Signature<0> new_default_signature{FunctionName<Class, "new_default">::text.data(), {}};

  static constexpr std::size_t shared_count = 8;
  static std::array<PyMethodDef, shared_count> shared() {
    return {
        frame::method<to_json>("to_json", "to_json($self)\n--\n\n"),
        frame::method<to_yaml>("to_yaml", "to_yaml($self)\n--\n\n"),
        frame::method<to_toml>("to_toml", "to_toml($self)\n--\n\n"),
        frame::method<try_to_csv>("try_to_csv", "try_to_csv($self)\n--\n\n"),
        frame::method<to_dict>("to_dict", "to_dict($self)\n--\n\n"),
        frame::static_method<from_json, from_json_signature>("from_json", "from_json(json)\n--\n\n"),
        frame::static_method<from_yaml, from_yaml_signature>("from_yaml", "from_yaml(yaml)\n--\n\n"),
        frame::static_method<from_toml, from_toml_signature>("from_toml", "from_toml(toml)\n--\n\n"),
    };
  }
};

// `new_default()` for the classes that have an empty record: the record's default values.
template <serial::SchemaRecord Record, ClassName Class>
PyMethodDef new_default_method() {
  using Methods = RecordMethods<Record, Class>;
  return frame::static_method<Methods::new_default, Methods::new_default_signature>("new_default",
                                                                                    "new_default()\n--\n\n");
}

// The class's Py_tp_methods table: its own methods, then the shared conversions, then pickling
// and copying, then the end marker. Built once; the table lives as long as the process.
template <serial::SchemaRecord Record, ClassName Class, class... Own>
PyMethodDef* record_method_table(Own... own) {
  using Shared = RecordMethods<Record, Class>;
  using Copies = CopyMethods<Record, Class>;
  static auto table = [&] {
    auto shared = Shared::shared();
    auto copies = Copies::methods();
    std::array<PyMethodDef, sizeof...(Own) + Shared::shared_count + Copies::count + 1> out{own...};
    auto end = std::copy(shared.begin(), shared.end(), out.begin() + sizeof...(Own));
    std::copy(copies.begin(), copies.end(), end);
    out.back() = PyMethodDef{};
    return out;
  }();
  return table.data();
}

}  // namespace corvane::python
