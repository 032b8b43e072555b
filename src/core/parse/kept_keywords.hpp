#pragma once
// The keywords of the stanzas a document keeps, in the order its items try them. The document's
// items look for them, and the line skipper stops at every line whose first word may begin one:
// both read this one table, so that no kept stanza can be skipped over as a plain line.
#include <array>
#include <string_view>

namespace corvane::parse {

struct KeptKeyword {
  std::string_view text;  // the stanza's parser needs it after white space; two bytes at least
  // The SNAT pool parser also answers (Incomplete) on a proper beginning of its keyword.
  bool answers_on_its_beginning;
  std::string_view kind;  // the stanza kind's name in a reading's report
};

inline constexpr auto kept_keywords = std::to_array<KeptKeyword>({
    {"ltm virtual", false, "virtual"},
    {"ltm pool", false, "pool"},
    {"ltm snatpool", true, "snatpool"},
    {"auth partition", false, "partition"},
});

}  // namespace corvane::parse
