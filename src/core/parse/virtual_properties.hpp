#pragma once
// The properties of a virtual server stanza, one at a time: what the stanza parser repeats, open
// to the tests that check the optimised reading against the literal one.
#include <optional>
#include <span>
#include <string_view>

#include "core/parse/outcome.hpp"
#include "core/parse/parse_context.hpp"
#include "core/parse/virtual.hpp"

namespace corvane::parse {

// A virtual server as its properties are read: the record, and the kept texts of the list-valued
// rows, whose values are read once the stanza has closed (see list_row).
struct VirtualDraft {
  ParsedVirtual record;
  struct ListRows {
    std::optional<std::string_view> snat;
    std::optional<std::string_view> security_log_profiles;
    std::optional<std::string_view> policies;
    std::optional<std::string_view> vlans;
    std::optional<std::string_view> rules;
    friend bool operator==(const ListRows&, const ListRows&) = default;
  } lists;
  friend bool operator==(const VirtualDraft&, const VirtualDraft&) = default;
};

// One property, known or skipped, read as the context says (optimised or literal).
ParseResult<Unit> virtual_property(std::string_view input, VirtualDraft& draft, ParseContext& context);

// Reads the kept rows into the record, as the stanza does once it has closed.
void read_kept_rows(VirtualDraft& draft);

// The keys of the known properties, in the grammar's order.
std::span<const std::string_view> virtual_property_keys() noexcept;

}  // namespace corvane::parse
