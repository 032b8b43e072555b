#pragma once
// Records from one stanza of text, for the single-stanza constructors.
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

}  // namespace corvane::python
