#pragma once
// The properties of a pool stanza and of its members, one at a time: what the stanza parser
// repeats, open to the tests that check the optimised reading against the literal one.
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/parse/outcome.hpp"
#include "core/parse/parse_context.hpp"
#include "core/parse/pool.hpp"

namespace corvane::parse {

// A member as its properties are read: the record, and the kept text of its fqdn block, whose
// pairs are read once the pool has closed (see list_row).
struct MemberDraft {
  ParsedPoolMember record;
  std::optional<std::string_view> fqdn_row;
  friend bool operator==(const MemberDraft&, const MemberDraft&) = default;
};

// A pool as its properties are read. The members go into the pool's list whole, and beside each
// its kept fqdn row, without a pass that moves each of them (a block may hold many thousands).
struct PoolDraft {
  ParsedPool record;
  std::vector<std::optional<std::string_view>> fqdn_rows;  // one per member of record.members
  friend bool operator==(const PoolDraft&, const PoolDraft&) = default;
};

// One property, known or skipped, read as the context says (optimised or literal).
ParseResult<Unit> pool_property(std::string_view input, PoolDraft& draft, ParseContext& context);
ParseResult<Unit> member_property(std::string_view input, MemberDraft& draft, ParseContext& context);

// Read the kept rows into the record, as the pool does once it has closed.
void read_kept_rows(PoolDraft& draft);
void read_kept_rows(MemberDraft& draft);

// The keys of each level's known properties, in the grammar's order.
std::span<const std::string_view> pool_property_keys() noexcept;
std::span<const std::string_view> member_property_keys() noexcept;

}  // namespace corvane::parse
