#include "core/parse/config.hpp"

#include <utility>
#include <vector>

#include "core/parse/chain_memo.hpp"
#include "core/parse/combinators.hpp"
#include "core/parse/pieces.hpp"
#include "core/parse/primitives.hpp"
#include "core/parse/stanza_support.hpp"

namespace corvane::parse {

namespace {

// A kept stanza goes straight into its list: an item carries no value of its own, so that the
// skipped lines, most of a document, build and move nothing.
template <class T>
ParseResult<Unit> kept(ParseResult<T> result, std::vector<T>& list) {
  if (!result.ok()) return result.failure();
  list.push_back(std::move(result.value()));
  return {result.rest(), Unit{}};
}

ParseResult<Unit> rest_of_line(std::string_view input) noexcept {
  Sequence s{input};
  s(space_any);
  s(rest_of_line_text);
  if (!s.ok()) return s.failure();
  return {s.rest(), Unit{}};
}

// Whether the text after white space begins with `keyword`, or (`or_its_beginning`) is a proper
// beginning of it. The first byte decides for nearly every line, before any comparison call.
inline bool opens_with(std::string_view at, std::string_view keyword, bool or_its_beginning = false) noexcept {
  if (at.empty()) return or_its_beginning;
  if (at.front() != keyword.front()) return false;
  return at.starts_with(keyword) || (or_its_beginning && at.size() < keyword.size() && keyword.starts_with(at));
}

// The item's alternatives in their order, as first_of would try them: the first outcome that is
// not an Error, else the last alternative's. Every item attempt ends in success or in the SNAT
// pool's Incomplete, never in an Error (the last alternative cannot fail), so an alternative that
// can only fail with Error is not run at all: each stanza parser needs its keyword after white
// space, the SNAT pool answers Incomplete also on a beginning of its keyword, and a bracketed list
// needs "{". That keeps the stanza parsers and their memo set-up off the lines they cannot read.
// The skipping alternatives all begin with white space, so they start after the white space
// already read: the same outcomes, without reading it again.
// A failed item leaves `config` as it was.
ParseResult<Unit> item(std::string_view input, ParsedConfig& config) {
  const std::string_view at = space_any(input).rest();
  if (opens_with(at, "ltm virtual")) {
    if (auto r = kept(parse_virtual(input), config.virtual_servers); !r.is_error()) return r;
  }
  if (opens_with(at, "ltm pool")) {
    if (auto r = kept(parse_pool(input), config.pools); !r.is_error()) return r;
  }
  if (opens_with(at, "ltm snatpool", true)) {
    if (auto r = kept(parse_snatpool(input), config.snat_pools); !r.is_error()) return r;
  }
  if (opens_with(at, "auth partition")) {
    if (auto r = kept(parse_partition(input), config.partitions); !r.is_error()) return r;
  }
  if (auto r = skip_word_block(at); !r.is_error()) return r;
  if (opens_with(at, "{")) {
    if (auto r = skip_bracketed_list(at); !r.is_error()) return r;
  }
  if (auto r = rest_of_line(at); !r.is_error()) return r;
  return discard(space_any(input));
}

}  // namespace

ParseResult<ParsedConfig> parse_config(std::string_view text) {
  MemoScope memos(text);
  ParsedConfig config;
  std::string_view rest = space_any(text).rest();
  // The document's repetition: like repeat0, but Incomplete (the end of the text, as the SNAT pool
  // keyword reports it) ends it too.
  for (;;) {
    auto next = item(rest, config);
    if (!next.ok()) {
      if (next.failure().variant == ParseFailure::Variant::Failure) return next.failure();
      break;
    }
    if (next.rest().size() == rest.size()) return error_at(rest, ParseErrorKind::Many0);
    rest = next.rest();
  }
  if (!rest.empty()) rest = space_any(rest).rest();
  bool has_common = false;
  for (const auto& partition : config.partitions) has_common = has_common || partition.name == "Common";
  if (!has_common) config.partitions.push_back(ParsedPartition{"Common", "", 0});
  return {rest, std::move(config)};
}

}  // namespace corvane::parse
