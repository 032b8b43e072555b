#include "core/parse/config.hpp"

#include <variant>

#include "core/parse/chain_memo.hpp"
#include "core/parse/combinators.hpp"
#include "core/parse/pieces.hpp"
#include "core/parse/primitives.hpp"
#include "core/parse/stanza_support.hpp"

namespace corvane::parse {

namespace {

// One item of the document: a kept stanza, or skipped text.
using Item = std::variant<Unit, ParsedVirtual, ParsedPool, ParsedSnatPool, ParsedPartition>;

template <class T>
ParseResult<Item> as_item(ParseResult<T> result) {
  if (!result.ok()) return result.failure();
  return {result.rest(), Item(std::move(result.value()))};
}

ParseResult<Item> rest_of_line(std::string_view input) {
  Sequence s{input};
  s(space_any);
  s(rest_of_line_text);
  if (!s.ok()) return s.failure();
  return {s.rest(), Item()};
}

ParseResult<Item> item(std::string_view input) {
  return first_of(
      input,
      [](std::string_view at) { return as_item(parse_virtual(at)); },
      [](std::string_view at) { return as_item(parse_pool(at)); },
      [](std::string_view at) { return as_item(parse_snatpool(at)); },
      [](std::string_view at) { return as_item(parse_partition(at)); },
      [](std::string_view at) { return as_item(skip_word_block(at)); },
      [](std::string_view at) { return as_item(skip_bracketed_list(at)); },
      rest_of_line,
      [](std::string_view at) { return as_item(discard(space_any(at))); });
}

void keep(ParsedConfig& config, Item&& kept) {
  if (auto* v = std::get_if<ParsedVirtual>(&kept)) config.virtual_servers.push_back(std::move(*v));
  if (auto* p = std::get_if<ParsedPool>(&kept)) config.pools.push_back(std::move(*p));
  if (auto* s = std::get_if<ParsedSnatPool>(&kept)) config.snat_pools.push_back(std::move(*s));
  if (auto* p = std::get_if<ParsedPartition>(&kept)) config.partitions.push_back(*p);
}

}  // namespace

ParseResult<ParsedConfig> parse_config(std::string_view text) {
  MemoScope memos(text);
  ParsedConfig config;
  std::string_view rest = space_any(text).rest();
  // The document's repetition: like repeat0, but Incomplete (the end of the text, as the SNAT pool
  // keyword reports it) ends it too.
  for (;;) {
    auto next = item(rest);
    if (!next.ok()) {
      if (next.failure().variant == ParseFailure::Variant::Failure) return next.failure();
      break;
    }
    if (next.rest().size() == rest.size()) return error_at(rest, ParseErrorKind::Many0);
    keep(config, std::move(next.value()));
    rest = next.rest();
  }
  if (!rest.empty()) rest = space_any(rest).rest();
  bool has_common = false;
  for (const auto& partition : config.partitions) has_common = has_common || partition.name == "Common";
  if (!has_common) config.partitions.push_back(ParsedPartition{"Common", "", 0});
  return {rest, std::move(config)};
}

}  // namespace corvane::parse
