#pragma once
// The "ltm pool" stanza, its members, and the accessors that read their object paths.
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/parse/outcome.hpp"

namespace corvane::parse {

struct ParsedMemberFqdn {
  std::string_view autopopulate = "disabled";
  std::string_view name = "none";
  friend bool operator==(const ParsedMemberFqdn&, const ParsedMemberFqdn&) = default;
};

struct ParsedPoolMember {
  std::string_view name;  // trimmed
  std::string_view address;
  std::string_view session;
  std::string_view state;
  std::string_view monitor = "default";
  std::uint16_t priority_group = 0;
  std::uint16_t ratio = 1;
  ParsedMemberFqdn fqdn;

  // The member's name and port, from the last component of its path. An IPv6 address (two or more
  // ":") is followed by "." and the port, and may carry a "%" route domain, which the name leaves
  // out; otherwise the name is the path pattern's name component (the whole path when the pattern
  // does not match) and the port follows the last ":". The port is kept as written.
  struct Identity {
    std::string_view name;
    std::string_view port;
  };
  Identity identity() const;
  // `address` when not empty, else the fqdn's name.
  std::string_view destination() const noexcept { return address.empty() ? fqdn.name : address; }

  // Texts compare by content.
  friend bool operator==(const ParsedPoolMember&, const ParsedPoolMember&) = default;
};

// Texts are views of the input (the defaults are static); the member list is owned.
struct ParsedPool {
  std::string_view name;  // trimmed
  std::vector<ParsedPoolMember> members;
  std::string_view monitor;
  std::string_view description;
  std::uint16_t min_active_members = 0;
  std::string_view lb_mode = "round-robin";
  std::string_view partition = "Common";

  // The path pattern's name component of `name`. The whole name when the pattern does not match,
  // or when the name is a folder path ("/Tenant/app/web_pool": the pattern would take the folder
  // for the name, and pools of different folders would share it).
  std::string_view name_component() const;
  // The path pattern's partition component of `name` when the name has one, else the default.
  // The `partition` field takes no part.
  std::string_view partition_or(std::string_view default_partition) const;

  friend bool operator==(const ParsedPool&, const ParsedPool&) = default;
};

class ParseContext;

// One stanza; the rest begins after the white space that follows its closing brace.
ParseResult<ParsedPool> parse_pool(std::string_view input);
// The same within a larger parse: `input` is a rest of the context's text.
ParseResult<ParsedPool> parse_pool(std::string_view input, ParseContext& context);

}  // namespace corvane::parse
