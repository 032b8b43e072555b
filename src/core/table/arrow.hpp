#pragma once
// A table through the Arrow C data interface and C stream interface: the structures as the
// published ABI defines them (guarded as it recommends, so that a unit compiled with an Arrow
// library's own copy sees one definition), and the export of a table's schema and batches.
#include <cstdint>

#include "core/table/column.hpp"

extern "C" {

#ifndef ARROW_C_DATA_INTERFACE
#define ARROW_C_DATA_INTERFACE

#define ARROW_FLAG_DICTIONARY_ORDERED 1
#define ARROW_FLAG_NULLABLE 2
#define ARROW_FLAG_MAP_KEYS_SORTED 4

struct ArrowSchema {
  const char* format;
  const char* name;
  const char* metadata;
  int64_t flags;
  int64_t n_children;
  struct ArrowSchema** children;
  struct ArrowSchema* dictionary;
  void (*release)(struct ArrowSchema*);
  void* private_data;
};

struct ArrowArray {
  int64_t length;
  int64_t null_count;
  int64_t offset;
  int64_t n_buffers;
  int64_t n_children;
  const void** buffers;
  struct ArrowArray** children;
  struct ArrowArray* dictionary;
  void (*release)(struct ArrowArray*);
  void* private_data;
};

#endif  // ARROW_C_DATA_INTERFACE

#ifndef ARROW_C_STREAM_INTERFACE
#define ARROW_C_STREAM_INTERFACE

struct ArrowArrayStream {
  int (*get_schema)(struct ArrowArrayStream*, struct ArrowSchema* out);
  int (*get_next)(struct ArrowArrayStream*, struct ArrowArray* out);
  const char* (*get_last_error)(struct ArrowArrayStream*);
  void (*release)(struct ArrowArrayStream*);
  void* private_data;
};

#endif  // ARROW_C_STREAM_INTERFACE

}  // extern "C"

namespace corvane::table {

// Every structure filled here owns what it points to and releases it through its own release
// callback, which frees C++ memory only: any thread may call it, with or without the Python
// interpreter's lock. A child may be moved out of its parent and released on its own.

// `out` becomes the schema of the table's rows: a struct of its columns, those that may hold null
// marked nullable. On failure (out of memory) this throws and `out` is left as it was.
void export_schema(const Table& table, ArrowSchema* out);

// `out` becomes a stream of the table's batches, each a struct array of its columns; the stream
// shares the batches, so it and the arrays it gives may outlive `table`. On failure this throws and
// `out` is left as it was.
void export_stream(const Table& table, ArrowArrayStream* out);

}  // namespace corvane::table
