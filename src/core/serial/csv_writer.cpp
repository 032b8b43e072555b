/*
 * Appends one CSV field, quoting it only when it holds a comma, quote, CR or LF.
 */
#include "core/serial/csv_writer.hpp"

namespace corvane::serial {

void append_csv_field(std::string& out, std::string_view field) {
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
    out.append(field);
    return;
  }
  out.push_back('"');
  std::size_t run = 0;  // start of the bytes not yet copied
  for (std::size_t quote = field.find('"'); quote != std::string_view::npos; quote = field.find('"', run)) {
    // Copies the run through the quote itself, then adds a second one: a"b becomes "a""b".
    out.append(field.data() + run, quote + 1 - run);
    out.push_back('"');
    run = quote + 1;
  }
  out.append(field.data() + run, field.size() - run);
  out.push_back('"');
}

}  // namespace corvane::serial
