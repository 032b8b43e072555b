/*
 * Reads an "auth partition" stanza: the header, the name, then a braced body of
 * "default-route-domain" and "description" lines, gathered into a ParsedPartition.
 */
#include "core/parse/partition.hpp"

#include "core/parse/parse_context.hpp"
#include "core/parse/combinators.hpp"
#include "core/parse/pieces.hpp"
#include "core/parse/primitives.hpp"
#include "core/parse/stanza_support.hpp"

namespace corvane::parse {

ParseResult<ParsedPartition> parse_partition(std::string_view input) {
  // The stanza text is the context's whole text, so input is a rest of it.
  ParseContext context(input);
  return parse_partition(input, context);
}

// The partition stanza holds no list and no block: the context has nothing to offer it.
ParseResult<ParsedPartition> parse_partition(std::string_view input, ParseContext&) {
  ParsedPartition record;
  const auto property = [&record](std::string_view in) {
    return first_of(
        in,
        [&](std::string_view at) { return store_number(key_value_line(at, "default-route-domain"), record.rd); },
        [&](std::string_view at) { return store(key_value_line(at, "description"), record.description); });
  };

  Sequence s{input};
  s(space_any);
  s(literal, "auth partition");
  s(space_some);
  auto name = s(token_except, partition_name_stop);
  s(space_any);
  s(literal, "{");
  s(space_any);
  // Repetition stops at the first line that neither property matches; any other line then makes
  // the closing "}" step fail.
  s([&](std::string_view in) { return repeat0_each(in, property, [](Unit) {}); });
  s(space_any);
  s(literal, "}");
  s(space_any);
  if (!s.ok()) return s.failure();
  // The name is stored only once every step has succeeded.
  record.name = *name;
  return {s.rest(), record};
}

}  // namespace corvane::parse
