#pragma once
// The rules that leave a field out of every serialized form.
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/model/records.hpp"
#include "core/path/ltm_path.hpp"

namespace corvane::serial::omit {

// Empty after removing leading and trailing Unicode White_Space.
bool if_blank(const model::Text& text);
bool if_blank_path(const path::LtmPath& path);
bool if_empty(const model::Text& text);
bool if_none(const std::optional<model::Text>& value);
bool if_false(const bool& flag);
bool if_zero(const std::uint16_t& number);
bool if_one(const std::uint16_t& number);

template <class Item>
bool if_empty_list(const model::List<Item>& list) {
  return list.empty();
}

// Equal to a fixed word after trimming White_Space, ASCII letters compared without case.
bool equals_word_ignoring_case(std::string_view text, std::string_view word);
bool if_default_word(const model::Text& text);   // "default"
bool if_round_robin(const model::Text& text);    // "round-robin"
bool if_common(const model::Text& text);         // "common"

bool if_snat_blank(const model::Snat& snat);              // both texts blank
bool if_fqdn_disabled(const model::MemberFqdn& fqdn);     // autopopulate is "disabled"

}  // namespace corvane::serial::omit
