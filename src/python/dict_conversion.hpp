#pragma once
// A record as a dict of plain Python values, walked over its field table: texts as str, numbers
// as int, flags as bool, lists as list, pairs as tuple, records as dict under their serialized
// keys, omitted fields left out.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "core/serial/write_walk.hpp"
#include "python/conversion.hpp"
#include "python/error.hpp"
#include "python/python.hpp"
#include "python/repeated_texts.hpp"

namespace corvane::python {

// The serialized names of Record's fields as interned str objects, made on first use and kept
// for the life of the process (borrowed). Keys are immutable, so sharing them between results
// shares nothing a caller can change; it spares one allocation per key.
template <serial::SchemaRecord Record>
Result<PyObject*> dict_key(std::size_t index, std::string_view key) {
  static std::array<PyObject*, serial::field_count<Record>> keys{};
  if (keys[index] == nullptr) {
    PyObject* made = PyUnicode_FromStringAndSize(key.data(), static_cast<Py_ssize_t>(key.size()));
    if (made == nullptr) return Error::fetch();
    PyUnicode_InternInPlace(&made);
    keys[index] = made;
  }
  return keys[index];
}

// One conversion: new references throughout; nothing in the result refers to the record. Short
// texts that repeat share one str within the result.
class DictConversion {
 public:
  template <serial::SchemaRecord Record>
  Result<Ref> record(const Record& record) {
    // Sized for every field at once: a dict grown key by key is resized up to three times. The
    // function is private to the interpreter but present in every version the module supports.
    Ref dict = Ref::steal(_PyDict_NewPresized(static_cast<Py_ssize_t>(serial::field_count<Record>)));
    if (!dict) return Error::fetch();
    std::optional<Error> failure;
    std::size_t index = 0;
    serial::for_each_field<Record>([&](const auto& field) {
      const std::size_t this_index = index++;
      if (failure || !field.written(record)) return;
      auto key = dict_key<Record>(this_index, field.key);
      if (!key.ok()) {
        failure = std::move(key).error();
        return;
      }
      auto item = value(field.get(record));
      if (!item.ok()) {
        failure = std::move(item).error();
        return;
      }
      if (PyDict_SetItem(dict.get(), key.value(), item.value().get()) < 0) failure = Error::fetch();
    });
    if (failure) return *std::move(failure);
    return dict;
  }

  // The values at `path`, a sequence of attribute names, below `value`, as the dict form writes
  // them; a list on the way gives a list of what lies below each of its items.
  template <class Value>
  Result<Ref> at_path(const Value& value, std::span<const std::string_view> path) {
    if (path.empty()) return this->value(value);
    if constexpr (serial::is_list<Value>) {
      using Item = typename Value::value_type;
      if constexpr (serial::SchemaRecord<Item>) {
        // The field is looked for once for the whole list.
        return in_field<Item>(path, [&](const auto& field) { return list_of(value, [&](const Item& item) {
                                 return at_path(field.get(item), path.subspan(1));
                               }); });
      } else {
        return list_of(value, [&](const Item& item) { return at_path(item, path); });
      }
    } else if constexpr (serial::SchemaRecord<Value>) {
      return in_field<Value>(path, [&](const auto& field) { return at_path(field.get(value), path.subspan(1)); });
    } else {
      return no_attribute(plain_type_name<Value>(), path.front());
    }
  }

 private:
  // `each(field)` for Record's field whose attribute is the first name of `path`.
  template <serial::SchemaRecord Record, class Each>
  Result<Ref> in_field(std::span<const std::string_view> path, Each&& each) {
    std::optional<Result<Ref>> found;
    serial::all_fields<Record>([&](const auto& field) {
      if (field.attribute != path.front()) return true;
      found.emplace(each(field));
      return false;
    });
    if (found) return *std::move(found);
    return no_attribute(serial::RecordSchema<Record>::name, path.front());
  }

  // A new list of `convert(item)` for every item of `items`.
  template <class Items, class Convert>
  static Result<Ref> list_of(const Items& items, Convert&& convert) {
    Ref list = Ref::steal(PyList_New(static_cast<Py_ssize_t>(items.size())));
    if (!list) return Error::fetch();
    for (std::size_t i = 0; i < items.size(); ++i) {
      auto item = convert(items[i]);
      if (!item.ok()) return std::move(item).error();
      PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), std::move(item).value().release());
    }
    return list;
  }

  static Error no_attribute(std::string_view type, std::string_view name) {
    return Error::attribute_error("'" + std::string(type) + "' object has no attribute '" + std::string(name) + "'");
  }

  // The Python type of a plain value's dict form.
  template <class Value>
  static constexpr std::string_view plain_type_name() {
    if constexpr (std::is_same_v<Value, bool>) {
      return "bool";
    } else if constexpr (std::is_same_v<Value, std::uint16_t>) {
      return "int";
    } else if constexpr (serial::is_pair<Value>) {
      return "tuple";
    } else {
      return "str";
    }
  }

  template <class Value>
  Result<Ref> value(const Value& value) {
    if constexpr (serial::is_text<Value>) {
      return texts_.text(serial::text_of(value));
    } else if constexpr (std::is_same_v<Value, std::optional<model::Text>>) {
      if (!value) return Ref::borrow(Py_None);
      return texts_.text(*value);
    } else if constexpr (std::is_same_v<Value, std::uint16_t> || std::is_same_v<Value, bool>) {
      return Convert<Value>::to_python(value);
    } else if constexpr (serial::is_list<Value>) {
      Ref list = Ref::steal(PyList_New(static_cast<Py_ssize_t>(value.size())));
      if (!list) return Error::fetch();
      for (std::size_t i = 0; i < value.size(); ++i) {
        auto item = this->value(value[i]);
        if (!item.ok()) return std::move(item).error();
        PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), std::move(item).value().release());
      }
      return list;
    } else if constexpr (serial::is_pair<Value>) {
      auto first = this->value(value.first);
      if (!first.ok()) return std::move(first).error();
      auto second = this->value(value.second);
      if (!second.ok()) return std::move(second).error();
      return pair_tuple(std::move(first).value(), std::move(second).value());
    } else if constexpr (serial::SchemaRecord<Value>) {
      return record(value);
    } else {
      static_assert(serial::unknown_field_kind<Value>, "a field kind the dict conversion does not know");
    }
  }

  RepeatedTexts texts_;
};

}  // namespace corvane::python
