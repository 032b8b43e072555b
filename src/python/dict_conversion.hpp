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
// texts that repeat share one str within the result. With `every_field`, fields the dict form
// omits are there too, with their values: a comparison then needs no defaults.
class DictConversion {
 public:
  explicit DictConversion(bool every_field = false) : every_field_(every_field) {}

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
      if (failure || !(every_field_ || field.written(record))) return;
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

  // The most columns one walk reads.
  static constexpr std::size_t max_columns = 8;

  // The values at `path` (attribute names) followed by each of `leaves` (attribute names of the
  // records `path` leads to), below `value`, as the dict form writes them: one column per leaf
  // into `columns`, all of one shape, read in one walk. A list on the way gives a list of what
  // lies below each of its items. At most max_columns leaves.
  template <class Value>
  Result<void> columns_at(const Value& value, std::span<const std::string_view> path,
                          std::span<const std::string_view> leaves, std::span<Ref> columns) {
    if constexpr (serial::is_list<Value>) {
      using Item = typename Value::value_type;
      for (Ref& column : columns) {
        column = Ref::steal(PyList_New(static_cast<Py_ssize_t>(value.size())));
        if (!column) return Error::fetch();
      }
      std::array<Ref, max_columns> items;
      const std::span<Ref> row(items.data(), columns.size());
      // Each item's values into `row` by `read(item)`, then into the columns.
      const auto each_item = [&](auto&& read) -> Result<void> {
        for (std::size_t i = 0; i < value.size(); ++i) {
          if (auto done = read(value[i]); !done.ok()) return done;
          for (std::size_t c = 0; c < columns.size(); ++c) {
            PyList_SET_ITEM(columns[c].get(), static_cast<Py_ssize_t>(i), row[c].release());
          }
        }
        return {};
      };
      if constexpr (serial::SchemaRecord<Item>) {
        // Fields are looked for once for the whole list.
        if (path.empty()) {
          std::array<FieldReader<Item>, max_columns> readers{};
          for (std::size_t c = 0; c < leaves.size(); ++c) {
            readers[c] = reader_of<Item>(leaves[c]);
            if (readers[c] == nullptr) return no_attribute(serial::RecordSchema<Item>::name, leaves[c]);
          }
          return each_item([&](const Item& item) -> Result<void> {
            for (std::size_t c = 0; c < leaves.size(); ++c) {
              auto read = readers[c](*this, item);
              if (!read.ok()) return std::move(read).error();
              row[c] = std::move(read).value();
            }
            return {};
          });
        }
        return in_field<Item>(path.front(), [&](const auto& field) {
          return each_item([&](const Item& item) { return columns_at(field.get(item), path.subspan(1), leaves, row); });
        });
      } else {
        return each_item([&](const Item& item) { return columns_at(item, path, leaves, row); });
      }
    } else if constexpr (serial::SchemaRecord<Value>) {
      if (path.empty()) {
        for (std::size_t c = 0; c < leaves.size(); ++c) {
          const FieldReader<Value> reader = reader_of<Value>(leaves[c]);
          if (reader == nullptr) return no_attribute(serial::RecordSchema<Value>::name, leaves[c]);
          auto read = reader(*this, value);
          if (!read.ok()) return std::move(read).error();
          columns[c] = std::move(read).value();
        }
        return {};
      }
      return in_field<Value>(path.front(), [&](const auto& field) {
        return columns_at(field.get(value), path.subspan(1), leaves, columns);
      });
    } else {
      return no_attribute(plain_type_name<Value>(), path.empty() ? leaves.front() : path.front());
    }
  }

 private:
  template <serial::SchemaRecord Record>
  using FieldReader = Result<Ref> (*)(DictConversion& conversion, const Record& record);

  template <serial::SchemaRecord Record, std::size_t I>
  static Result<Ref> read_field(DictConversion& conversion, const Record& record) {
    return conversion.value(std::get<I>(serial::RecordSchema<Record>::fields).get(record));
  }

  // The reader of Record's field whose attribute is `name`, or nullptr.
  template <serial::SchemaRecord Record>
  static FieldReader<Record> reader_of(std::string_view name) {
    return [name]<std::size_t... I>(std::index_sequence<I...>) {
      FieldReader<Record> found = nullptr;
      ((found = found == nullptr && std::get<I>(serial::RecordSchema<Record>::fields).attribute == name
                    ? &read_field<Record, I>
                    : found),
       ...);
      return found;
    }(std::make_index_sequence<serial::field_count<Record>>{});
  }

  // `each(field)` for Record's field whose attribute is `name`.
  template <serial::SchemaRecord Record, class Each>
  Result<void> in_field(std::string_view name, Each&& each) {
    std::optional<Result<void>> found;
    serial::all_fields<Record>([&](const auto& field) {
      if (field.attribute != name) return true;
      found.emplace(each(field));
      return false;
    });
    if (found) return *std::move(found);
    return no_attribute(serial::RecordSchema<Record>::name, name);
  }

  static Error no_attribute(std::string_view type, std::string_view name) {
    return Error::attribute_error(object_message(type, "has no attribute", name));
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

  bool every_field_;
  RepeatedTexts texts_;
};

}  // namespace corvane::python
