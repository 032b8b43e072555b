#pragma once
// What the class files share beyond the conversions: records from one stanza of text, and the
// memory address the representations show.
#include <cstdint>
#include <string>
#include <utility>

#include "core/model/from_parsed.hpp"
#include "core/parse/error_text.hpp"
#include "core/parse/outcome.hpp"
#include "python/error.hpp"

namespace corvane::python {

// The owned record of a single-stanza constructor; a parse failure becomes a RuntimeError with
// its display text. Whatever follows the stanza is not looked at.
template <class Parsed>
auto from_stanza(const parse::ParseResult<Parsed>& parsed) -> Result<decltype(model::from_parsed(parsed.value()))> {
  if (!parsed.ok()) return Error::runtime_error(parse::display_text(parsed.failure()));
  return model::from_parsed(parsed.value());
}

// "0x" and the lowercase hexadecimal address of a value local to this call: it identifies
// nothing and differs between calls, as the representations promise.
std::string local_address();

}  // namespace corvane::python
