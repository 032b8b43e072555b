#pragma once
// Records shared by the writers' tests.
#include <string>
#include <string_view>
#include <vector>

#include "core/model/records.hpp"

namespace corvane::serial::testing {

inline path::LtmPath stored_path(std::string_view text) { return path::LtmPath::from_stored(text); }

// The partition of the stanza "auth partition P { default-route-domain 5 }".
inline model::Partition partition_p5() { return {"P", 5, ""}; }

// A virtual server with one profile, automap address translation and a pool.
inline model::Virtual sample_virtual() {
  model::Virtual vs;
  vs.name = stored_path("/Common/vs1");
  vs.destination = stored_path("/Common/10.1.1.1:80");
  vs.partition = "Common";
  vs.ip_protocol = "tcp";
  vs.profiles = {{"/Common/tcp", std::nullopt}};
  vs.mask = "255.255.255.255";
  vs.pool = stored_path("/Common/web_pool");
  vs.snat = {"automap", ""};
  vs.translate_address = "enabled";
  vs.translate_port = "enabled";
  vs.source = "0.0.0.0/0";
  return vs;
}

// Every field kind in use: nested records, lists of records inside lists of records, pairs
// holding empty and non-empty lists, optional texts, flags and integers.
inline model::LTM full_configuration() {
  model::Virtual vs = sample_virtual();
  vs.description = "front door";
  vs.creation_time = "2024-01-01:10:00:00";
  vs.profiles.push_back({"/Common/http", "clientside"});
  vs.snat = {"snat", "/Common/sp1"};
  vs.vlans = {"/Common/internal", "/Common/external"};
  vs.vlans_enabled = true;
  vs.disabled = true;
  vs.rules = {"/Common/redirect"};
  vs.policies = {{"/Common/asm", {"enabled", "legacy"}}, {"/Common/empty", {}}};
  vs.fw_enforced_policy = "/Common/fw";
  vs.security_log_profiles = {"/Common/Log all requests"};

  model::PoolMember plain_member;
  plain_member.name = stored_path("10.0.0.1:80");
  plain_member.destination = "10.0.0.1";
  model::PoolMember fqdn_member;
  fqdn_member.name = stored_path("node-a:443");
  fqdn_member.destination = "node-a.example";
  fqdn_member.priority_group = 3;
  fqdn_member.session = "user-enabled";
  fqdn_member.state = "up";
  fqdn_member.fqdn = {"enabled", "node-a.example"};
  fqdn_member.monitor = "/Common/https";
  fqdn_member.ratio = 65535;

  model::Pool pool;
  pool.name = stored_path("web_pool");
  pool.members = {plain_member, fqdn_member};
  pool.monitor = "/Common/http";
  pool.min_active_members = 1;
  pool.lb_mode = "least-connections-member";
  pool.partition = "Tenant";

  model::SnatPool snat_pool;
  snat_pool.name = stored_path("/Common/sp1");
  snat_pool.members = {"/Common/10.1.1.1", "/Common/10.1.1.2"};
  snat_pool.partition = "Common";

  return {{partition_p5(), {"Common", 0, "Updated by script"}}, {vs, sample_virtual()}, {pool}, {snat_pool}};
}

// Texts that a careless writer gets wrong in at least one format: words and numbers a reader
// would take for another kind, indicators, line breaks of every kind, white space at either end,
// escapes and characters beyond ASCII.
inline const model::List<model::Text>& awkward_texts() {
  static const model::List<model::Text> texts = {
      "", "true", "False", "null", "NULL", "~", "yes", "No", "on", "OFF", "y", "N", "42", "-1", "+1", "1.5", ".5",
      "1e3", "0o17", "0x1F", "0b101", "1_000", "017", "12:30", "1:20:30.5", ".inf", "-.Inf", ".NaN",
      "2024-01-01", "2024-01-01T10:00:00Z", "2024-1-1 10:00:00 +02:00", "=", "<<", "-", "- x", "? x", ": x",
      "a: b", "a #b", "#c", "a:b", "it's", "'quoted'", "\"dq\"", "[x]", "{y}", "&anchor", "*alias", "!tag",
      "|", ">", "%", "@", "`", ",", "---", "...", " lead", "trail ", "  ", "\t", "a\tb",
      "multi\nline", "trailing\n", "kept\n\n", "\n", "\n\n", "\nlead", " first\nsecond", "x\n ", "a \nb",
      "a\n\tb", "cr\rlf", "crlf\r\n", "nel\xC2\x85x", "ls\xE2\x80\xA8x", "ps\xE2\x80\xA9x",
      "back\\slash", "ctrl\x01\x1F\x7F", model::Text("nul\0x", 5), "\xEF\xBB\xBF" "bom",
      "caf\xC3\xA9", "\xE4\xB8\xAD\xE6\x96\x87", "\xF0\x9F\x98\x80", "nbsp\xC2\xA0", "10.1.1.1", "/Common/10.1.1.1:80",
      "255.255.255.255", "2001:db8::1", "0.0.0.0/0", "round-robin",
      // Characters above U+FFFF beside private-use ones, in every scalar style.
      "\xF0\x9F\x98\x80 x \xF4\x8F\xBF\xBF", "\xEE\x90\x80\xEE\x80\x80\xEE\x80\x80", "\xEE\x90\x80\xF0\x90\x80\x80",
      "yes\xF0\x9F\x98\x80\n", "\tx\xF0\x9F\x98\x80",
  };
  return texts;
}

}  // namespace corvane::serial::testing
