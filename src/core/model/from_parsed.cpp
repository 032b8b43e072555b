#include "core/model/from_parsed.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane::model {

namespace {

std::string copy(std::string_view text) { return std::string(text); }

std::optional<std::string> copy(const std::optional<std::string_view>& text) {
  if (!text) return std::nullopt;
  return std::string(*text);
}

std::vector<std::string> copy(const std::vector<std::string_view>& texts) {
  std::vector<std::string> out;
  out.reserve(texts.size());
  for (std::string_view text : texts) out.emplace_back(text);
  return out;
}

}  // namespace

Partition from_parsed(const parse::ParsedPartition& parsed) {
  return {copy(parsed.name), parsed.rd, copy(parsed.description)};
}

Virtual from_parsed(const parse::ParsedVirtual& parsed) {
  Virtual out;
  out.name = path::LtmPath::from_text(parsed.name);
  out.destination = path::LtmPath::from_stored(copy(parsed.destination));
  out.description = copy(parsed.description);
  out.partition = copy(parsed.partition);
  out.ip_protocol = copy(parsed.ip_protocol);
  out.creation_time = copy(parsed.creation_time);
  out.last_modified_time = copy(parsed.last_modified_time);
  out.profiles.reserve(parsed.profiles.size());
  for (const parse::ParsedProfile& profile : parsed.profiles) {
    out.profiles.push_back({copy(profile.name), copy(profile.context)});
  }
  out.mask = copy(parsed.mask);
  out.pool = path::LtmPath::from_stored(copy(parsed.pool));
  out.snat = {copy(parsed.snat.type_), copy(parsed.snat.pool)};
  out.translate_address = copy(parsed.translate_address);
  out.translate_port = copy(parsed.translate_port);
  out.vlans = copy(parsed.vlans);
  out.vlans_enabled = parsed.vlans_enabled;
  out.source = copy(parsed.source);
  out.disabled = parsed.disabled;
  out.rules = copy(parsed.rules);
  out.policies.reserve(parsed.policies.size());
  for (const parse::ParsedPolicy& policy : parsed.policies) {
    out.policies.emplace_back(copy(policy.name), copy(policy.lines));
  }
  out.fw_enforced_policy = copy(parsed.fw_enforced_policy);
  out.security_log_profiles = copy(parsed.security_log_profiles);
  return out;
}

PoolMember from_parsed(const parse::ParsedPoolMember& parsed) {
  PoolMember out;
  out.name = path::LtmPath::from_text(parsed.name_component());
  out.destination = copy(parsed.destination());
  out.priority_group = parsed.priority_group;
  out.session = copy(parsed.session);
  out.state = copy(parsed.state);
  out.fqdn = {copy(parsed.fqdn.autopopulate), copy(parsed.fqdn.name)};
  out.monitor = copy(parsed.monitor);
  out.ratio = parsed.ratio;
  return out;
}

Pool from_parsed(const parse::ParsedPool& parsed) {
  Pool out;
  out.name = path::LtmPath::from_text(parsed.name_component());
  out.members.reserve(parsed.members.size());
  for (const parse::ParsedPoolMember& member : parsed.members) out.members.push_back(from_parsed(member));
  out.monitor = copy(parsed.monitor);
  out.description = copy(parsed.description);
  out.min_active_members = parsed.min_active_members;
  out.lb_mode = copy(parsed.lb_mode);
  out.partition = copy(parsed.partition_or("Common"));
  return out;
}

SnatPool from_parsed(const parse::ParsedSnatPool& parsed) {
  return {path::LtmPath::from_text(parsed.name), copy(parsed.members),
          copy(parsed.partition_or(std::nullopt).value_or(std::string_view()))};
}

LTM from_parsed(const parse::ParsedConfig& parsed) {
  LTM ltm;
  for (const auto& p : parsed.partitions) ltm.partitions.push_back(from_parsed(p));
  for (const auto& v : parsed.virtual_servers) ltm.virtual_servers.push_back(from_parsed(v));
  for (const auto& p : parsed.pools) ltm.pools.push_back(from_parsed(p));
  for (const auto& s : parsed.snat_pools) ltm.snat_pools.push_back(from_parsed(s));
  return ltm;
}

}  // namespace corvane::model
