// corvane.read(text): the configuration, as LTM(text) gives it, and the report of its reading:
// every stanza of the kept kinds met, every refused value, and whether "Common" was added.
#include "python/read_function.hpp"

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/model/read_config.hpp"
#include "core/parse/error_text.hpp"
#include "core/parse/kept_keywords.hpp"
#include "core/parse/read_report.hpp"
#include "python/class_object.hpp"
#include "python/classes.hpp"
#include "python/conversion.hpp"
#include "python/frame.hpp"
#include "python/interpreter_lock.hpp"

namespace corvane::python {

namespace {

// The report's keys, interned so that the many dicts that share them find them by identity.
enum Key : std::size_t { stanzas, refused, common_added, kind, path, line, offset, read, error, key, value, kept, key_count };
constexpr std::array<const char*, key_count> key_texts{"stanzas", "refused", "common_added", "kind", "path", "line",
                                                       "offset", "read", "error", "key", "value", "kept"};
using Keys = std::array<Ref, key_count>;

// Dicts of one set of keys, made by copying a model that holds them all. The model is the
// attribute dict of an object of a class of its own, which the interpreter keeps as a table of
// values over a table of keys the class shares; a copy shares the keys too, so that each dict
// allocates its values alone, where a dict of its own would allocate, fill and free a whole table.
// The copies are plain dicts: a change they cannot take this way gives them a table of their own.
template <std::size_t N>
class DictShape {
 public:
  // The model holds `values` (borrowed) under the keys `which`.
  static Result<DictShape> make(const Keys& keys, const std::array<Key, N>& which,
                                const std::array<PyObject*, N>& values) {
    DictShape shape;
    Ref shape_class = Ref::steal(PyObject_CallFunction(reinterpret_cast<PyObject*>(&PyType_Type), "s(O){}",
                                                       "report_entry", reinterpret_cast<PyObject*>(&PyBaseObject_Type)));
    if (!shape_class) return Error::fetch();
    Ref instance = Ref::steal(PyObject_CallNoArgs(shape_class.get()));
    if (!instance) return Error::fetch();
    for (std::size_t i = 0; i < N; ++i) {
      shape.keys_[i] = keys[which[i]].get();
      if (PyObject_SetAttr(instance.get(), shape.keys_[i], values[i]) < 0) return Error::fetch();
    }
    shape.model_ = Ref::steal(PyObject_GenericGetDict(instance.get(), nullptr));
    if (!shape.model_) return Error::fetch();
    return shape;
  }

  // A new dict (owned by the caller): the model's values, and `values[i]` under key `first + i`
  // for each of `values`; a null value is the error its making left set.
  template <std::size_t M>
  Result<Ref> operator()(std::size_t first, const std::array<Ref, M>& values) const {
    Ref dict = Ref::steal(PyDict_Copy(model_.get()));
    if (!dict) return Error::fetch();
    for (std::size_t i = 0; i < M; ++i) {
      if (!values[i] || PyDict_SetItem(dict.get(), keys_[first + i], values[i].get()) < 0) return Error::fetch();
    }
    return dict;
  }

 private:
  Ref model_;
  std::array<PyObject*, N> keys_{};  // borrowed from the model
};

// New references, or null with the error set.
Ref size_object(std::size_t n) { return Ref::steal(PyLong_FromSize_t(n)); }
Ref text_object(std::string_view text) {
  auto made = Convert<std::string_view>::to_python(text);
  if (!made.ok()) {
    std::move(made).error().raise();
    return Ref();
  }
  return std::move(made).value();
}
Ref bool_object(bool b) { return Ref::borrow(b ? Py_True : Py_False); }
Ref kept_object(const parse::KeptValue& kept) {
  return std::visit(
      [](const auto& held) -> Ref {
        using Held = std::remove_cvref_t<decltype(held)>;
        if constexpr (std::is_same_v<Held, std::monostate>) {
          return Ref::borrow(Py_None);
        } else if constexpr (std::is_same_v<Held, std::string_view>) {
          return text_object(held);
        } else if constexpr (std::is_same_v<Held, bool>) {
          return bool_object(held);
        } else {
          return size_object(held);
        }
      },
      kept);
}

constexpr std::size_t path_lookahead = 8;

// The entries of one list of the report, as a list of dicts (rows) or as a dict of lists, one
// per key (columns). Each entry's values come in the keys' order.
template <std::size_t N>
class Entries {
 public:
  // `shapes`: for rows, the models of the entries' dicts, one per variant (the kinds of stanza);
  // for columns, none.
  static Result<Entries> make(std::size_t count, std::vector<DictShape<N>> shapes, const Keys& keys,
                              const std::array<Key, N>& which) {
    Entries entries;
    entries.shapes_ = std::move(shapes);
    if (entries.rows()) {
      entries.list_ = Ref::steal(PyList_New(static_cast<Py_ssize_t>(count)));
      if (!entries.list_) return Error::fetch();
      return entries;
    }
    entries.list_ = Ref::steal(_PyDict_NewPresized(static_cast<Py_ssize_t>(N)));
    if (!entries.list_) return Error::fetch();
    for (std::size_t k = 0; k < N; ++k) {
      entries.columns_[k] = Ref::steal(PyList_New(static_cast<Py_ssize_t>(count)));
      if (!entries.columns_[k] || PyDict_SetItem(entries.list_.get(), keys[which[k]].get(), entries.columns_[k].get()) < 0) {
        return Error::fetch();
      }
    }
    return entries;
  }

  // Entry i, of variant `shape`, whose values from `first` on differ from the model's (rows) and
  // are `values` (new references); the values before `first` are the model's, `held` here.
  template <std::size_t M>
  Result<void> add(std::size_t i, std::size_t shape, std::size_t first, const std::array<PyObject*, N>& held,
                   std::array<Ref, M>&& values) {
    if (rows()) {
      auto entry = shapes_[shape](first, values);
      if (!entry.ok()) return std::move(entry).error();
      PyList_SET_ITEM(list_.get(), static_cast<Py_ssize_t>(i), std::move(entry).value().release());
      return {};
    }
    for (std::size_t k = 0; k < N; ++k) {
      Ref value = k >= first && k - first < M ? std::move(values[k - first]) : Ref::borrow(held[k]);
      if (!value) return Error::fetch();
      PyList_SET_ITEM(columns_[k].get(), static_cast<Py_ssize_t>(i), value.release());
    }
    return {};
  }

  Ref done() && { return std::move(list_); }

 private:
  bool rows() const noexcept { return !shapes_.empty(); }

  std::vector<DictShape<N>> shapes_;
  Ref list_;                       // the list of rows, or the dict of columns
  std::array<Ref, N> columns_;     // the columns' lists, also held by the dict
};

// The report as a dict (new reference): its lists as lists of dicts, or as dicts of lists when
// `by_column`.
Result<Ref> report_object(const parse::ReadReport& report, bool by_column) {
  Keys keys;
  for (std::size_t i = 0; i < key_count; ++i) {
    keys[i] = Ref::steal(PyUnicode_InternFromString(key_texts[i]));
    if (!keys[i]) return Error::fetch();
  }
  std::array<Ref, parse::kept_keywords.size()> kinds;
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    kinds[i] = text_object(parse::kept_keywords[i].kind);
    if (!kinds[i]) return Error::fetch();
  }
  constexpr std::array<Key, 6> stanza_keys{kind, path, line, offset, read, error};
  constexpr std::array<Key, 6> refused_keys{kind, path, line, key, value, kept};

  // For rows, a model per kind of stanza, of one read: a stanza read differs from it in three
  // values.
  std::vector<DictShape<6>> stanza_shapes, refused_shapes;
  if (!by_column) {
    for (const Ref& kind_text : kinds) {
      auto shape = DictShape<6>::make(keys, stanza_keys, {kind_text.get(), Py_None, Py_None, Py_None, Py_True, Py_None});
      if (!shape.ok()) return std::move(shape).error();
      stanza_shapes.push_back(std::move(shape).value());
    }
    auto shape = DictShape<6>::make(keys, refused_keys, {Py_None, Py_None, Py_None, Py_None, Py_None, Py_None});
    if (!shape.ok()) return std::move(shape).error();
    refused_shapes.push_back(std::move(shape).value());
  }

  const std::size_t stanza_count = report.stanzas.size();
  auto stanza_entries = Entries<6>::make(stanza_count, std::move(stanza_shapes), keys, stanza_keys);
  if (!stanza_entries.ok()) return std::move(stanza_entries).error();
  std::vector<PyObject*> paths(stanza_count);  // borrowed from the entries, for the refused values
  std::size_t errors = 0;                      // the next stanza not read has report.errors[errors]
  for (std::size_t i = 0; i < stanza_count; ++i) {
    // The paths lie far apart in a long text, which the parse has long left: each would be a
    // wait on memory when copied, unless fetched a few stanzas ahead.
    if (i + path_lookahead < stanza_count) __builtin_prefetch(report.stanzas[i + path_lookahead].path.data());
    const parse::MetStanza& met = report.stanzas[i];
    Ref path_text = text_object(met.path);
    paths[i] = path_text.get();
    const std::array<PyObject*, 6> held{kinds[met.kind].get(), nullptr, nullptr, nullptr, Py_True, Py_None};
    auto added = met.read ? stanza_entries.value().add(i, met.kind, 1, held,
                                                       std::array{std::move(path_text), size_object(met.header.line),
                                                                  size_object(met.header.character)})
                          : stanza_entries.value().add(i, met.kind, 1, held,
                                                       std::array{std::move(path_text), size_object(met.header.line),
                                                                  size_object(met.header.character), bool_object(false),
                                                                  text_object(report.errors[errors++])});
    if (!added.ok()) return std::move(added).error();
  }

  auto refused_entries = Entries<6>::make(report.refused.size(), std::move(refused_shapes), keys, refused_keys);
  if (!refused_entries.ok()) return std::move(refused_entries).error();
  for (std::size_t i = 0; i < report.refused.size(); ++i) {
    const parse::RefusedValue& value_refused = report.refused[i];
    auto added = refused_entries.value().add(
        i, 0, 0, {}, std::array{Ref::borrow(kinds[report.stanzas[value_refused.stanza].kind].get()),
                                Ref::borrow(paths[value_refused.stanza]), size_object(value_refused.line),
                                text_object(value_refused.key), text_object(value_refused.value),
                                kept_object(value_refused.kept)});
    if (!added.ok()) return std::move(added).error();
  }
  Ref dict = Ref::steal(_PyDict_NewPresized(3));
  if (!dict) return Error::fetch();
  const std::array<std::pair<Key, Ref>, 3> items{{{stanzas, std::move(stanza_entries).value().done()},
                                                  {refused, std::move(refused_entries).value().done()},
                                                  {common_added, bool_object(report.common_added)}}};
  for (const auto& [item_key, item_value] : items) {
    if (PyDict_SetItem(dict.get(), keys[item_key].get(), item_value.get()) < 0) return Error::fetch();
  }
  return dict;
}

// (LTM(text), its reading's report), a new tuple; `text` is borrowed. With `by_column`, the
// report's lists are dicts of lists, one per key, as DataFrame constructors take them. The parse runs with the
// interpreter lock released on a long text, as LTM(text) does.
Result<Ref> read_text(Ref text, std::optional<bool> by_column) {
  auto view = Convert<std::string_view>::from_python(text.get());
  if (!view.ok()) return std::move(view).error().for_argument("text");
  const std::string_view val = view.value();
  parse::ReadReport report(val, PyUnicode_IS_ASCII(text.get()));
  auto outcome = unlocked_for(val, [&] { return model::read_config(val, &report); });
  if (!outcome.ok()) return Error::failed_result(parse::debug_text(outcome.failure()));
  auto type = class_object<model::LTM>();
  if (!type.ok()) return std::move(type).error();
  auto ltm = new_object(type.value(), std::move(outcome.value()));
  if (!ltm.ok()) return std::move(ltm).error();
  auto report_dict = report_object(report, by_column.value_or(false));
  if (!report_dict.ok()) return std::move(report_dict).error();
  Ref pair = Ref::steal(PyTuple_Pack(2, ltm.value().get(), report_dict.value().get()));
  if (!pair) return Error::fetch();
  return pair;
}
constexpr Signature<2> read_signature{"read()", {"text", "columns"}};

}  // namespace

PyMethodDef read_function_definition() {
  return frame::function<read_text, read_signature>("read", "read(text, columns=False)\n--\n\n");
}

}  // namespace corvane::python
