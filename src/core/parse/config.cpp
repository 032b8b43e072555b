#include "core/parse/config.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "core/parse/combinators.hpp"
#include "core/parse/error_text.hpp"
#include "core/parse/kept_keywords.hpp"
#include "core/parse/line_skipper.hpp"
#include "core/parse/parse_context.hpp"
#include "core/parse/pieces.hpp"
#include "core/parse/primitives.hpp"
#include "core/parse/stanza_support.hpp"

namespace corvane::parse {

namespace {

// A kept stanza goes straight to the sink: an item carries no value of its own, so that the
// skipped lines, most of a document, build and move nothing.
template <class T>
ParseResult<Unit> kept(ParseResult<T> result, StanzaSink& sink, void (StanzaSink::*take)(T&&)) {
  if (!result.ok()) return result.failure();
  (sink.*take)(std::move(result.value()));
  return {result.rest(), Unit{}};
}

// Tells whether a partition named "Common" went past, so that the default one is only added
// when none did.
class PartitionWatch final : public StanzaSink {
 public:
  explicit PartitionWatch(StanzaSink& sink) noexcept : sink_(sink) {}
  void partition(ParsedPartition&& stanza) override {
    has_common_ = has_common_ || stanza.name == "Common";
    sink_.partition(std::move(stanza));
  }
  void virtual_server(ParsedVirtual&& stanza) override { sink_.virtual_server(std::move(stanza)); }
  void pool(ParsedPool&& stanza) override { sink_.pool(std::move(stanza)); }
  void snat_pool(ParsedSnatPool&& stanza) override { sink_.snat_pool(std::move(stanza)); }
  bool has_common() const noexcept { return has_common_; }

 private:
  StanzaSink& sink_;
  bool has_common_ = false;
};

class CollectingSink final : public StanzaSink {
 public:
  explicit CollectingSink(ParsedConfig& config) noexcept : config_(config) {}
  void partition(ParsedPartition&& stanza) override { config_.partitions.push_back(std::move(stanza)); }
  void virtual_server(ParsedVirtual&& stanza) override { config_.virtual_servers.push_back(std::move(stanza)); }
  void pool(ParsedPool&& stanza) override { config_.pools.push_back(std::move(stanza)); }
  void snat_pool(ParsedSnatPool&& stanza) override { config_.snat_pools.push_back(std::move(stanza)); }

 private:
  ParsedConfig& config_;
};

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

// The stanza kinds a document keeps: the parser of each of kept_keywords, in its order, and what
// ends the name in its header.
struct KeptKind {
  KeptKeyword keyword;
  ParseResult<Unit> (*parse)(std::string_view input, ParseContext& context, StanzaSink& sink);
  const CharSet* name_stop;

  bool may_answer(std::string_view at) const noexcept {
    return opens_with(at, keyword.text, keyword.answers_on_its_beginning);
  }
};

constexpr std::array<KeptKind, kept_keywords.size()> kept_kinds{{
    {kept_keywords[0],
     [](std::string_view in, ParseContext& c, StanzaSink& sink) { return kept(parse_virtual(in, c), sink, &StanzaSink::virtual_server); },
     &white_space},
    {kept_keywords[1],
     [](std::string_view in, ParseContext& c, StanzaSink& sink) { return kept(parse_pool(in, c), sink, &StanzaSink::pool); },
     &white_space},
    {kept_keywords[2],
     [](std::string_view in, ParseContext& c, StanzaSink& sink) { return kept(parse_snatpool(in, c), sink, &StanzaSink::snat_pool); },
     &white_space},
    {kept_keywords[3],
     [](std::string_view in, ParseContext& c, StanzaSink& sink) { return kept(parse_partition(in, c), sink, &StanzaSink::partition); },
     &partition_name_stop},
}};
static_assert(std::ranges::none_of(kept_kinds, [](const KeptKind& kind) { return kind.parse == nullptr; }),
              "a parser for each kept keyword");

// The failure's display text with its input shown up to the end of its line: the rest of the
// text, which the input runs to, would make a report as long as the text for every stanza.
std::string reported_error(ParseFailure failure) {
  std::string_view& input = failure.error.input;
  input = input.substr(0, detail::span_of(input, line_end, false));
  return display_text(failure);
}

// Tries the stanza kind `k` on `input` (`at` is after its white space), noting the attempt in the
// context's report: a stanza the parser read, or one whose keyword stands as a word of its own
// (not "ltm virtual-address") that it could not read.
ParseResult<Unit> attempt(std::size_t k, std::string_view input, std::string_view at, ParseContext& context,
                          StanzaSink& sink) {
  const KeptKind& kind = kept_kinds[k];
  ReadReport* report = context.report();
  if (report == nullptr) return kind.parse(input, context, sink);
  const std::size_t mark = context.refusal_mark();
  auto result = kind.parse(input, context, sink);
  const std::string_view after_keyword = at.substr(std::min(at.size(), kind.keyword.text.size()));
  const bool word = at.starts_with(kind.keyword.text) && !after_keyword.empty() && white_space.contains(after_keyword.front());
  if (!result.ok()) context.drop_refusals(mark);
  if (!result.ok() && !word) return result;
  const std::string_view header_rest = space_any(after_keyword).rest();
  const std::string_view path = header_rest.substr(0, detail::span_of(header_rest, *kind.name_stop, false));
  report->stanzas.push_back(
      MetStanza{static_cast<std::uint8_t>(k), result.ok(), path, at.data(), report->position_of(at.data())});
  if (!result.ok()) report->errors.push_back(reported_error(result.failure()));
  for (std::size_t i = mark; i < report->refused.size(); ++i) report->refused[i].stanza = report->stanzas.size() - 1;
  return result;
}

// An item read literally: every alternative in its order, as first_of tries them.
ParseResult<Unit> literal_item(std::string_view input, ParseContext& context, StanzaSink& sink) {
  const std::string_view at = space_any(input).rest();
  for (std::size_t k = 0; k < kept_kinds.size(); ++k) {
    if (auto r = attempt(k, input, at, context, sink); !r.is_error()) return r;
  }
  if (auto r = skip_word_block(input, &context); !r.is_error()) return r;
  if (auto r = skip_bracketed_list(input, &context); !r.is_error()) return r;
  if (auto r = rest_of_line(input); !r.is_error()) return r;
  return discard(space_any(input));
}

// An item with the same outcome as literal_item. Every item attempt ends in success or in the SNAT
// pool's Incomplete, never in an Error (the last alternative cannot fail), so an alternative that
// can only fail with Error is not run at all: each stanza parser needs its keyword after white
// space, the SNAT pool answers Incomplete also on a beginning of its keyword, a word block needs
// "{" after its word (opens_word_block) and a bracketed list needs "{". That keeps the stanza
// parsers off the lines they cannot read.
// The skipping alternatives all begin with white space, so they start after the white space
// already read: the same outcomes, without reading it again.
// A failed item hands nothing to the sink.
ParseResult<Unit> item(std::string_view input, ParseContext& context, StanzaSink& sink) {
  const std::string_view at = space_any(input).rest();
  for (std::size_t k = 0; k < kept_kinds.size(); ++k) {
    if (!kept_kinds[k].may_answer(at)) continue;
    if (auto r = attempt(k, input, at, context, sink); !r.is_error()) return r;
  }
  if (opens_word_block(at)) {
    if (auto r = skip_word_block(at, &context); !r.is_error()) return r;
  }
  if (opens_with(at, "{")) {
    if (auto r = skip_bracketed_list(at, &context); !r.is_error()) return r;
  }
  if (auto r = rest_of_line(at); !r.is_error()) return r;
  return discard(space_any(input));
}

// Whether item tries a kept stanza at `at`, a line after its white space.
bool opens_kept_stanza(std::string_view at) noexcept {
  for (const KeptKind& kind : kept_kinds) {
    if (kind.may_answer(at)) return true;
  }
  return false;
}

ParseResult<Unit> parse_document(std::string_view text, StanzaSink& sink, Reading reading, BlockClassifier classify,
                                 ReadReport* report) {
  ParseContext context(text, reading, report);
  PartitionWatch watch(sink);
  LineSkipper skipper(opens_kept_stanza, classify);
  std::string_view rest = space_any(text).rest();
  // The document's repetition: like repeat0, but Incomplete (the end of the text, as the SNAT pool
  // keyword reports it) ends it too.
  for (;;) {
    if (!context.literal()) rest = skipper.next_item(rest);
    auto next = context.literal() ? literal_item(rest, context, watch) : item(rest, context, watch);
    if (!next.ok()) {
      if (next.failure().variant == ParseFailure::Variant::Failure) return next.failure();
      break;
    }
    if (next.rest().size() == rest.size()) return error_at(rest, ParseErrorKind::Many0);
    rest = next.rest();
  }
  if (!rest.empty()) rest = space_any(rest).rest();
  if (!watch.has_common()) {
    sink.partition(ParsedPartition{"Common", "", 0});
    if (report != nullptr) report->common_added = true;
  }
  if (report != nullptr) report->number_refused_lines();
  return {rest, Unit{}};
}

ParseResult<ParsedConfig> collect(std::string_view text, Reading reading, BlockClassifier classify,
                                  ReadReport* report = nullptr) {
  ParsedConfig config;
  CollectingSink sink(config);
  auto outcome = parse_document(text, sink, reading, classify, report);
  if (!outcome.ok()) return outcome.failure();
  return {outcome.rest(), std::move(config)};
}

}  // namespace

ParseResult<Unit> parse_config(std::string_view text, StanzaSink& sink, ReadReport* report) {
  return parse_document(text, sink, Reading::optimised, default_classifier(), report);
}

ParseResult<ParsedConfig> parse_config(std::string_view text) {
  return collect(text, Reading::optimised, default_classifier());
}

ParseResult<ParsedConfig> parse_config(std::string_view text, BlockKernel kernel) {
  return collect(text, Reading::optimised, classifier_of(kernel));
}

ParseResult<ParsedConfig> parse_config_literally(std::string_view text, ReadReport* report) {
  return collect(text, Reading::literal, default_classifier(), report);
}

ParseResult<ParsedConfig> parse_config(std::string_view text, ReadReport& report) {
  return collect(text, Reading::optimised, default_classifier(), &report);
}

}  // namespace corvane::parse
