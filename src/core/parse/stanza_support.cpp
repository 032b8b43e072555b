/*
 * Closes a stanza: white space, a closing brace, white space, and the rest begins after them.
 */
#include "core/parse/stanza_support.hpp"

#include "core/parse/combinators.hpp"
#include "core/parse/primitives.hpp"

namespace corvane::parse {

ParseResult<Unit> close_stanza(std::string_view input) noexcept {
  Sequence s{input};
  s(space_any);
  s(literal, "}");
  s(space_any);
  if (!s.ok()) return s.failure();
  return {s.rest(), Unit{}};
}

}  // namespace corvane::parse
