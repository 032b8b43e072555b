/*
 * Turns the parser's records, whose texts are views into the configuration text, into model
 * records that own copies of those texts. Each overload copies strings, optional strings and
 * string lists through the small copy helpers with one allocator. It builds nested lists
 * (profiles, policies, members) in that allocator before moving them into the record, and turns
 * names and references into LtmPath values. The configuration overload converts every list in its
 * parsed order by calling the record overloads without an allocator argument.
 */
#include "core/model/from_parsed.hpp"

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane::model {

namespace {

Text copy(std::string_view text, Allocator allocator) { return Text(text, allocator); }

// An absent text stays absent and allocates nothing.
std::optional<Text> copy(const std::optional<std::string_view>& text, Allocator allocator) {
  if (!text) return std::nullopt;
  return Text(*text, allocator);
}

// Reserving the full count up front lets every text be placed without the list reallocating.
List<Text> copy(const std::vector<std::string_view>& texts, Allocator allocator) {
  List<Text> out(allocator);
  out.reserve(texts.size());
  // The list's allocator is passed on to each text it builds.
  for (std::string_view text : texts) out.emplace_back(text);
  return out;
}

}  // namespace

// Each record is initialised member by member from values already built with `allocator`: an
// assignment would copy them into the member's own (heap) allocation instead.

Partition from_parsed(const parse::ParsedPartition& parsed, Allocator allocator) {
  // The route domain is not text, so it is taken over as parsed, with no copy through the
  // allocator.
  return {.name = copy(parsed.name, allocator), .rd = parsed.rd, .description = copy(parsed.description, allocator)};
}

Virtual from_parsed(const parse::ParsedVirtual& parsed, Allocator allocator) {
  // Built in `allocator` first, so that moving it into the record keeps that allocation.
  List<Profile> profiles(allocator);
  profiles.reserve(parsed.profiles.size());
  for (const parse::ParsedProfile& profile : parsed.profiles) {
    profiles.push_back({.name = copy(profile.name, allocator), .context = copy(profile.context, allocator)});
  }
  List<Policy> policies(allocator);
  policies.reserve(parsed.policies.size());
  for (const parse::ParsedPolicy& policy : parsed.policies) {
    policies.emplace_back(copy(policy.name, allocator), copy(policy.lines, allocator));
  }
  return {
      .name = path::LtmPath::from_text(parsed.name, allocator),
      .destination = path::LtmPath::from_stored(parsed.destination, allocator),
      .description = copy(parsed.description, allocator),
      .partition = copy(parsed.partition, allocator),
      .ip_protocol = copy(parsed.ip_protocol, allocator),
      .creation_time = copy(parsed.creation_time, allocator),
      .last_modified_time = copy(parsed.last_modified_time, allocator),
      .profiles = std::move(profiles),
      .mask = copy(parsed.mask, allocator),
      .pool = path::LtmPath::from_stored(parsed.pool, allocator),
      .snat = {.type = copy(parsed.snat.type_, allocator), .pool = copy(parsed.snat.pool, allocator)},
      .translate_address = copy(parsed.translate_address, allocator),
      .translate_port = copy(parsed.translate_port, allocator),
      .vlans = copy(parsed.vlans, allocator),
      .vlans_enabled = parsed.vlans_enabled,
      .source = copy(parsed.source, allocator),
      .disabled = parsed.disabled,
      .rules = copy(parsed.rules, allocator),
      .policies = std::move(policies),
      .fw_enforced_policy = copy(parsed.fw_enforced_policy, allocator),
      .security_log_profiles = copy(parsed.security_log_profiles, allocator),
  };
}

PoolMember from_parsed(const parse::ParsedPoolMember& parsed, Allocator allocator) {
  // The identity is computed once, so the member's name and its port come from the same split of
  // the parsed member.
  const parse::ParsedPoolMember::Identity identity = parsed.identity();
  return {
      .name = path::LtmPath::from_text(identity.name, allocator),
      .destination = copy(parsed.destination(), allocator),
      .priority_group = parsed.priority_group,
      .session = copy(parsed.session, allocator),
      .state = copy(parsed.state, allocator),
      .fqdn = {.autopopulate = copy(parsed.fqdn.autopopulate, allocator), .name = copy(parsed.fqdn.name, allocator)},
      .monitor = copy(parsed.monitor, allocator),
      .ratio = parsed.ratio,
      .port = copy(identity.port, allocator),
  };
}

Pool from_parsed(const parse::ParsedPool& parsed, Allocator allocator) {
  List<PoolMember> members(allocator);
  members.reserve(parsed.members.size());
  for (const parse::ParsedPoolMember& member : parsed.members) members.push_back(from_parsed(member, allocator));
  // The name comes from name_component() rather than the whole parsed name, and "Common" is the
  // value handed to partition_or for a pool that gives none.
  return {
      .name = path::LtmPath::from_text(parsed.name_component(), allocator),
      .members = std::move(members),
      .monitor = copy(parsed.monitor, allocator),
      .description = copy(parsed.description, allocator),
      .min_active_members = parsed.min_active_members,
      .lb_mode = copy(parsed.lb_mode, allocator),
      .partition = copy(parsed.partition_or("Common"), allocator),
  };
}

SnatPool from_parsed(const parse::ParsedSnatPool& parsed, Allocator allocator) {
  return {.name = path::LtmPath::from_text(parsed.name, allocator),
          .members = copy(parsed.members, allocator),
          .partition = copy(parsed.partition_or(std::nullopt).value_or(std::string_view()), allocator)};
}

LTM from_parsed(const parse::ParsedConfig& parsed) {
  LTM ltm;
  // Partitions, virtual servers, pools and SNAT pools are each appended in the order the parser
  // found them, so a record's place in its list matches its parsed place.
  for (const auto& p : parsed.partitions) ltm.partitions.push_back(from_parsed(p));
  for (const auto& v : parsed.virtual_servers) ltm.virtual_servers.push_back(from_parsed(v));
  for (const auto& p : parsed.pools) ltm.pools.push_back(from_parsed(p));
  for (const auto& s : parsed.snat_pools) ltm.snat_pools.push_back(from_parsed(s));
  return ltm;
}

}  // namespace corvane::model
