#pragma once
// A whole configuration text: the four stanza kinds kept, everything else skipped.
#include <string_view>
#include <vector>

#include "core/parse/block_classes.hpp"
#include "core/parse/outcome.hpp"
#include "core/parse/partition.hpp"
#include "core/parse/pool.hpp"
#include "core/parse/read_report.hpp"
#include "core/parse/snatpool.hpp"
#include "core/parse/virtual.hpp"

namespace corvane::parse {

struct ParsedConfig {
  std::vector<ParsedPartition> partitions;  // in input order, then "Common" if none has that name
  std::vector<ParsedVirtual> virtual_servers;
  std::vector<ParsedPool> pools;
  std::vector<ParsedSnatPool> snat_pools;
};

// Receives the kept stanzas in document order, each as soon as the document parser has read it:
// a stanza once read is never taken back, so a caller can convert it while its text is still in
// the cache and no parsed list is ever built.
class StanzaSink {
 public:
  virtual void partition(ParsedPartition&& stanza) = 0;
  virtual void virtual_server(ParsedVirtual&& stanza) = 0;
  virtual void pool(ParsedPool&& stanza) = 0;
  virtual void snat_pool(ParsedSnatPool&& stanza) = 0;

 protected:
  ~StanzaSink() = default;
};

// Never fails for any text. The rest is what the item repetition left: empty, or a SNAT pool
// stanza cut off at the end, or a trailing beginning of its keyword.
ParseResult<ParsedConfig> parse_config(std::string_view text);

// The same parse with the skipped text's blocks classified by `kernel`, one of runnable_kernels():
// the outcome is the same whichever it is.
ParseResult<ParsedConfig> parse_config(std::string_view text, BlockKernel kernel);

// The same parse, recording in `report` what it met besides the stanzas it kept.
ParseResult<ParsedConfig> parse_config(std::string_view text, ReadReport& report);

// The same parse, handing each kept stanza to `sink`; the default "Common" partition comes last
// when no partition has that name. Should the parse fail, the stanzas already handed on stay.
// With a `report`, what it met is recorded there too.
ParseResult<Unit> parse_config(std::string_view text, StanzaSink& sink, ReadReport* report = nullptr);

// The same outcome with the grammar read literally: every alternative in its order at every
// place, nothing remembered between attempts, nested blocks found by counting braces. The
// reference the shortcuts of parse_config are checked against; quadratic on some texts.
ParseResult<ParsedConfig> parse_config_literally(std::string_view text, ReadReport* report = nullptr);

}  // namespace corvane::parse
