/*
 * Predicates that the record schemas attach to fields; each returns true for the value at which
 * its field is left out. The blank tests trim White_Space through text::is_blank, the empty tests
 * do not, and the word tests compare a trimmed text with a fixed lowercase word.
 */
#include "core/serial/omission.hpp"

#include "core/text/white_space.hpp"

namespace corvane::serial::omit {

bool if_blank(const model::Text& text) { return text::is_blank(text); }
bool if_blank_path(const path::LtmPath& path) { return text::is_blank(path.val()); }
bool if_empty(const model::Text& text) { return text.empty(); }
bool if_none(const std::optional<model::Text>& value) { return !value.has_value(); }
bool if_false(const bool& flag) { return !flag; }
bool if_zero(const std::uint16_t& number) { return number == 0; }
bool if_one(const std::uint16_t& number) { return number == 1; }

// Only `text` is trimmed, and its length must then equal the word's: "  Round-Robin " trims to 11
// bytes and matches "round-robin" byte by byte. Only A to Z are folded, so every other byte must
// match exactly.
bool equals_word_ignoring_case(std::string_view text, std::string_view word) {
  const std::string_view trimmed = text::trim(text);
  if (trimmed.size() != word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(trimmed[i]) != lower(word[i])) return false;
  }
  return true;
}

bool if_default_word(const model::Text& text) { return equals_word_ignoring_case(text, "default"); }
bool if_round_robin(const model::Text& text) { return equals_word_ignoring_case(text, "round-robin"); }
bool if_common(const model::Text& text) { return equals_word_ignoring_case(text, "common"); }

bool if_snat_blank(const model::Snat& snat) { return text::is_blank(snat.type) && text::is_blank(snat.pool); }
bool if_fqdn_disabled(const model::MemberFqdn& fqdn) {
  return equals_word_ignoring_case(fqdn.autopopulate, "disabled");
}

}  // namespace corvane::serial::omit
