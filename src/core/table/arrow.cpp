/*
 * Exports a table through the Arrow C data and stream interfaces. Each filled structure's
 * private_data is a heap node that owns its children's structures and the pointer arrays it hands
 * out; for arrays it also holds a shared pointer to the batch their buffers point into. The
 * release callback deletes the node, which releases every child that still has a release. A schema
 * is a struct of the columns, with a text list written as a list of text. Each batch becomes a
 * struct array with one child per column, and the stream walks a copy of the table's batches in
 * order.
 */
#include "core/table/arrow.hpp"

#include <array>
#include <cerrno>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace corvane::table {

namespace {

// What a buffer of no bytes points to: consumers may not be given a null pointer for it.
alignas(64) constexpr std::uint8_t no_bytes[64] = {};

// Empty vectors may answer null from data(), so every buffer pointer goes through here.
const void* buffer(const void* data, std::size_t size) { return size == 0 ? no_bytes : data; }

template <class Item>
const void* buffer(const std::vector<Item>& items) {
  return buffer(items.data(), items.size());
}

// ---- schemas ----------------------------------------------------------------------------------

const char* format_of(ColumnType type) {
  // These are Arrow format strings: "u" is UTF-8 text, "S" is uint16, "b" is boolean, and "+l" is
  // a list whose item type is given by its child.
  switch (type) {
    case ColumnType::text:
      return "u";
    case ColumnType::uint16:
      return "S";
    case ColumnType::flag:
      return "b";
    case ColumnType::text_list:
      return "+l";
  }
  return "n";  // not reached: every type is named above
}

// A node's own data: its children's structures (released with it when their release is still
// set, that is when the consumer did not move them out), and what else its structure points to.
template <class Structure>
struct Node {
  // Both vectors are sized once and never grow, so child_pointers stay valid into children for the
  // node's whole life.
  explicit Node(std::size_t child_count) : children(child_count), child_pointers(child_count) {
    for (std::size_t i = 0; i < child_count; ++i) child_pointers[i] = &children[i];
  }
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;
  // A consumer that moves a child out nulls its release here, so each child is released once, by
  // whoever holds it.
  ~Node() {
    for (Structure& child : children) {
      if (child.release != nullptr) child.release(&child);
    }
  }
  std::vector<Structure> children;  // zero-filled: not yet filled children have no release
  std::vector<Structure*> child_pointers;
};

struct SchemaNode : Node<ArrowSchema> {
  SchemaNode(std::string name, std::size_t child_count) : Node(child_count), name(std::move(name)) {}
  std::string name;
};

template <class Structure, class Owner>
void release(Structure* structure) {
  // Nulling release marks the structure as released, as the interface requires.
  delete static_cast<Owner*>(structure->private_data);
  structure->release = nullptr;
}

// Hands `node` to `out`; nothing here can fail.
void fill_schema(ArrowSchema* out, std::unique_ptr<SchemaNode> node, const char* format, std::int64_t flags) noexcept {
  *out = ArrowSchema{
      .format = format,
      .name = node->name.c_str(),
      .metadata = nullptr,
      .flags = flags,
      .n_children = static_cast<std::int64_t>(node->children.size()),
      .children = node->child_pointers.data(),
      .dictionary = nullptr,
      .release = &release<ArrowSchema, SchemaNode>,
      .private_data = node.get(),
  };
  // Ownership passes to the structure only once it is fully written; from here on, its release
  // callback deletes the node.
  node.release();
}

void export_column_schema(const ColumnInfo& column, ArrowSchema* out) {
  const bool list = column.type == ColumnType::text_list;
  // The node is built before out is touched, so a bad_alloc here or for the item child frees the
  // partial node and leaves out as it was.
  auto node = std::make_unique<SchemaNode>(column.name, list ? 1 : 0);
  if (list) fill_schema(&node->children[0], std::make_unique<SchemaNode>("item", 0), "u", 0);
  fill_schema(out, std::move(node), format_of(column.type), column.nullable ? ARROW_FLAG_NULLABLE : 0);
}

// ---- arrays -----------------------------------------------------------------------------------

// An array node also holds the batch whose buffers it points into, and the buffer pointers.
struct ArrayNode : Node<ArrowArray> {
  // Holding the batch keeps the column data the buffers point into alive after the table is gone.
  ArrayNode(std::shared_ptr<const Batch> batch, std::size_t child_count) : Node(child_count), batch(std::move(batch)) {}
  std::shared_ptr<const Batch> batch;
  // Three slots cover the widest layout, which is text: validity, offsets and bytes.
  std::array<const void*, 3> buffers{};
};

void fill_array(ArrowArray* out, std::unique_ptr<ArrayNode> node, std::int64_t length, std::int64_t null_count,
                std::int64_t buffer_count) noexcept {
  *out = ArrowArray{
      .length = length,
      .null_count = null_count,
      .offset = 0,
      .n_buffers = buffer_count,
      .n_children = static_cast<std::int64_t>(node->children.size()),
      .buffers = node->buffers.data(),
      .children = node->child_pointers.data(),
      .dictionary = nullptr,
      .release = &release<ArrowArray, ArrayNode>,
      .private_data = node.get(),
  };
  node.release();
}

void export_column(const std::shared_ptr<const Batch>& batch, std::size_t index, ColumnType type, ArrowArray* out) {
  const ColumnData& column = batch->columns[index];
  auto node = std::make_unique<ArrayNode>(batch, type == ColumnType::text_list ? 1 : 0);
  // The validity bitmap may be left out only when no value is null.
  node->buffers[0] = column.null_count == 0 ? nullptr : buffer(column.validity);
  // The default count is validity plus one buffer: values for uint16 and flag, or offsets for a
  // list.
  std::int64_t buffer_count = 2;
  switch (type) {
    case ColumnType::text:
      node->buffers[1] = buffer(column.offsets);
      node->buffers[2] = buffer(column.bytes.data(), column.bytes.size());
      buffer_count = 3;
      break;
    case ColumnType::uint16:
      node->buffers[1] = buffer(column.numbers);
      break;
    case ColumnType::flag:
      node->buffers[1] = buffer(column.bits);
      break;
    case ColumnType::text_list: {
      node->buffers[1] = buffer(column.offsets);
      auto items = std::make_unique<ArrayNode>(batch, 0);
      // Items are never null, so they have no validity bitmap, and their item_offsets index into
      // the same bytes as the column.
      items->buffers = {nullptr, buffer(column.item_offsets), buffer(column.bytes.data(), column.bytes.size())};
      // Offsets hold one more entry than there are items: texts "a" and "bc" give item_offsets {0,
      // 1, 3}, so the length is 2.
      fill_array(&node->children[0], std::move(items), static_cast<std::int64_t>(column.item_offsets.size() - 1), 0, 3);
      break;
    }
  }
  fill_array(out, std::move(node), column.length, column.null_count, buffer_count);
}

// The batch as a struct array of its columns.
void export_batch(const std::shared_ptr<const Batch>& batch, const std::vector<ColumnInfo>& columns, ArrowArray* out) {
  auto node = std::make_unique<ArrayNode>(batch, columns.size());
  // If a later column throws, destroying node releases the columns already filled.
  for (std::size_t c = 0; c < columns.size(); ++c) export_column(batch, c, columns[c].type, &node->children[c]);
  // The struct array's only buffer is its validity bitmap, which stays null since no row is null.
  fill_array(out, std::move(node), batch->rows, 0, 1);
}

// ---- streams ----------------------------------------------------------------------------------

struct StreamState {
  // The stream works on its own copy of the table, not on the caller's object.
  explicit StreamState(const Table& table) : table(table) {}
  Table table;
  std::size_t next = 0;
  std::string last_error;
};

StreamState& state_of(ArrowArrayStream* stream) { return *static_cast<StreamState*>(stream->private_data); }

// The callbacks answer an errno value instead of throwing through the consumer's frames.
int get_schema(ArrowArrayStream* stream, ArrowSchema* out) {
  // Only allocation failure is caught, and out is then left as it was.
  try {
    export_schema(state_of(stream).table, out);
    return 0;
  } catch (const std::bad_alloc&) {
    state_of(stream).last_error = "out of memory";
    return ENOMEM;
  }
}

int get_next(ArrowArrayStream* stream, ArrowArray* out) {
  StreamState& state = state_of(stream);
  // A released out marks the end of the stream, and later calls keep answering it.
  if (state.next == state.table.batches.size()) {
    out->release = nullptr;  // the end of the stream
    return 0;
  }
  try {
    export_batch(state.table.batches[state.next], *state.table.columns, out);
  } catch (const std::bad_alloc&) {
    state.last_error = "out of memory";
    return ENOMEM;
  }
  // The index advances only on success, so a call after ENOMEM tries the same batch again.
  ++state.next;
  return 0;
}

const char* get_last_error(ArrowArrayStream* stream) {
  const std::string& error = state_of(stream).last_error;
  // This answers null while no call has failed.
  return error.empty() ? nullptr : error.c_str();
}

}  // namespace

void export_schema(const Table& table, ArrowSchema* out) {
  const std::vector<ColumnInfo>& columns = *table.columns;
  auto node = std::make_unique<SchemaNode>("", columns.size());
  for (std::size_t c = 0; c < columns.size(); ++c) export_column_schema(columns[c], &node->children[c]);
  fill_schema(out, std::move(node), "+s", 0);
}

void export_stream(const Table& table, ArrowArrayStream* out) {
  // Only this allocation can throw; after it, out is filled and the state belongs to its release
  // callback.
  auto state = std::make_unique<StreamState>(table);
  *out = ArrowArrayStream{
      .get_schema = &get_schema,
      .get_next = &get_next,
      .get_last_error = &get_last_error,
      .release = &release<ArrowArrayStream, StreamState>,
      .private_data = state.release(),
  };
}

}  // namespace corvane::table
