#pragma once
// A whole configuration text straight into owned records.
#include <string_view>

#include "core/model/records.hpp"
#include "core/parse/outcome.hpp"
#include "core/parse/read_report.hpp"

namespace corvane::model {

// parse_config with each kept stanza converted as soon as it is read: the stanza's text is still
// in the cache, and no list of parse records is built, grown or freed. The outcome is the parse's;
// the lists are those of from_parsed over parse_config's lists.
// With a `report`, what the parse met besides the kept stanzas is recorded there in the same pass.
parse::ParseResult<LTM> read_config(std::string_view text, parse::ReadReport* report = nullptr);

}  // namespace corvane::model
