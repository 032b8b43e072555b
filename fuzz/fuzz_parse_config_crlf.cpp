// Lines ended by "\r\n" read like lines ended by "\n": parse_config finds the same records with
// the same texts when every line feed of a text gets a carriage return in front of it.
#include <string>

#include "checks.hpp"
#include "core/parse/config.hpp"

namespace {

// The records' texts, in order, each followed by a separator no text can hold.
std::string digest(const corvane::parse::ParsedConfig& config) {
  std::string out;
  const auto add = [&out](std::string_view text) { out.append(text).push_back('\n'); };
  for (const auto& p : config.partitions) add(p.name), add(p.description), add(std::to_string(p.rd));
  for (const auto& v : config.virtual_servers) {
    for (const auto text : {v.name, v.destination, v.description, v.pool, v.mask, v.source, v.snat.type_, v.snat.pool}) add(text);
    for (const auto& profile : v.profiles) add(profile.name), add(profile.context.value_or("-"));
    for (const auto& policy : v.policies) add(policy.name), add(std::to_string(policy.lines.size()));
    for (const auto& list : {v.vlans, v.rules, v.security_log_profiles}) {
      for (const auto item : list) add(item);
    }
  }
  for (const auto& pool : config.pools) {
    add(pool.name), add(pool.monitor), add(pool.lb_mode), add(std::to_string(pool.min_active_members));
    for (const auto& m : pool.members) add(m.name), add(m.address), add(m.fqdn.name), add(std::to_string(m.ratio));
  }
  for (const auto& snat_pool : config.snat_pools) {
    add(snat_pool.name);
    for (const auto member : snat_pool.members) add(member);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvane;
  const std::string_view text = fuzz::as_text(data, size);
  std::string crlf;
  for (const char c : text) {
    if (c == '\n') crlf.push_back('\r');
    crlf.push_back(c);
  }
  const auto plain = parse::parse_config(text);
  const auto windows = parse::parse_config(crlf);
  fuzz::require(plain.ok() && windows.ok() && digest(plain.value()) == digest(windows.value()));
  return 0;
}
