// The document parser's shortcuts (keywords looked at first, plain lines and word blocks skipped
// from bit masks, members read line by line, property rows chosen by first byte, memos, the brace
// index) give exactly the outcome of the grammar read literally: the same records with every
// field, the same rest, and the same report of the stanzas met and the values refused.
#include "checks.hpp"
#include "core/parse/config.hpp"
#include "records_json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvane;
  const std::string_view text = fuzz::as_text(data, size);
  parse::ReadReport optimised_report(text, false), literal_report(text, false);
  const auto optimised = parse::parse_config(text, optimised_report);
  const auto literal = parse::parse_config_literally(text, &literal_report);
  fuzz::require(optimised.ok() && literal.ok());
  fuzz::require(optimised.rest().data() == literal.rest().data() && optimised.rest().size() == literal.rest().size());
  fuzz::require(fuzz::records_json(optimised.value()) == fuzz::records_json(literal.value()));
  fuzz::require(optimised_report.stanzas == literal_report.stanzas && optimised_report.errors == literal_report.errors &&
                optimised_report.refused == literal_report.refused);
  fuzz::require(optimised_report.common_added == literal_report.common_added);
  return 0;
}
