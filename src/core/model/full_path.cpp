#include "core/model/full_path.hpp"

#include "core/text/white_space.hpp"

namespace corvane::model {

path::FullPathParts full_path(std::string_view name, const Text& partition) {
  // With a default partition, a full path is always known.
  return *path::full_path_parts(name, text::is_blank(partition) ? std::string_view("Common") : std::string_view(partition));
}

}  // namespace corvane::model
