/*
 * Binds each model record to its serialized keys in both directions. The JSON writer emits members
 * in the order of `fields`, so reordering a tuple reorders the output. An omission rule and the
 * value read_defaults() restores belong together: a field the writer drops must read back as the
 * same value, or a write followed by a read changes the record. Keys are used exactly as they
 * stand, so renaming one changes every serialized form.
 */
#pragma once
// The field table of every record: serialized key, Python attribute, member, omission rule and
// whether reading requires it. Absent optional fields take the values of read_defaults().
#include <string_view>
#include <tuple>

#include "core/model/records.hpp"
#include "core/serial/omission.hpp"
#include "core/serial/schema.hpp"

namespace corvane::serial {

// default-route-domain has no omission rule, so it is written even at its default; only
// description can drop out.
template <>
struct RecordSchema<model::Partition> {
  using R = model::Partition;
  static constexpr std::string_view name = "Partition";
  static constexpr auto fields = std::tuple{
      required("name", "name", &R::name),
      field("default-route-domain", "rd", &R::rd),
      field("description", "description", &R::description, omit::if_blank),
  };
  static R read_defaults() { return {}; }
};

template <>
struct RecordSchema<model::Profile> {
  using R = model::Profile;
  static constexpr std::string_view name = "Profile";
  // context is left out only when it holds no value; an empty text is still written.
  static constexpr auto fields = std::tuple{
      required("name", "name", &R::name),
      field("context", "context", &R::context, omit::if_none),
  };
  static R read_defaults() { return {}; }
};

template <>
struct RecordSchema<model::Snat> {
  using R = model::Snat;
  static constexpr std::string_view name = "Snat";
  // type is required on read, even though Virtual drops a whole Snat whose type and pool are both
  // blank.
  static constexpr auto fields = std::tuple{
      required("type", "type_", &R::type),
      field("pool", "pool", &R::pool, omit::if_blank),
  };
  static R read_defaults() { return {}; }
};

template <>
struct RecordSchema<model::Virtual> {
  using R = model::Virtual;
  static constexpr std::string_view name = "Virtual";
  // Reading requires four keys: name, destination, ip-protocol and mask. translate_address,
  // translate_port and source have no rule and are always written. pool is tested through the
  // path's val() text, and source-address-translation drops the nested record only when both its
  // type and pool are blank.
  static constexpr auto fields = std::tuple{
      required("name", "name", &R::name),
      required("destination", "destination", &R::destination),
      field("description", "description", &R::description, omit::if_blank),
      field("partition", "partition", &R::partition, omit::if_blank),
      required("ip-protocol", "ip_protocol", &R::ip_protocol),
      field("creation-time", "creation_time", &R::creation_time, omit::if_none),
      field("last-modified-time", "last_modified_time", &R::last_modified_time, omit::if_none),
      field("profiles", "profiles", &R::profiles, omit::if_empty_list<model::Profile>),
      required("mask", "mask", &R::mask),
      field("pool", "pool", &R::pool, omit::if_blank_path),
      field("source-address-translation", "snat", &R::snat, omit::if_snat_blank),
      field("translate_address", "translate_address", &R::translate_address),
      field("translate_port", "translate_port", &R::translate_port),
      field("vlans", "vlans", &R::vlans, omit::if_empty_list<model::Text>),
      field("vlans_enabled", "vlans_enabled", &R::vlans_enabled, omit::if_false),
      field("source", "source", &R::source),
      field("disabled", "disabled", &R::disabled, omit::if_false),
      field("rules", "rules", &R::rules, omit::if_empty_list<model::Text>),
      field("policies", "policies", &R::policies, omit::if_empty_list<model::Policy>),
      field("fw_enforced_policy", "fw_enforced_policy", &R::fw_enforced_policy, omit::if_none),
      field("security_log_profiles", "security_log_profiles", &R::security_log_profiles,
            omit::if_empty_list<model::Text>),
  };
  static R read_defaults() { return {}; }
};

template <>
struct RecordSchema<model::MemberFqdn> {
  using R = model::MemberFqdn;
  static constexpr std::string_view name = "MemberFqdn";
  // Neither key is required and neither has a rule; inside PoolMember the whole record is left out
  // when autopopulate reads "disabled".
  static constexpr auto fields = std::tuple{
      field("autopopulate", "autopopulate", &R::autopopulate),
      field("name", "name", &R::name),
  };
  // A serialized FQDN record reads absent keys as empty texts, not as the member's default.
  static R read_defaults() { return {"", ""}; }
};

template <>
struct RecordSchema<model::PoolMember> {
  using R = model::PoolMember;
  static constexpr std::string_view name = "PoolMember";
  // Values left out: priority-group 0, ratio 1, and monitor "default" in any ASCII case with
  // White_Space around it. Because the reader restores these from read_defaults(), a monitor
  // written as " Default " reads back as the member's default value, not as written.
  static constexpr auto fields = std::tuple{
      required("name", "name", &R::name),
      field("destination", "destination", &R::destination, omit::if_blank),
      field("priority-group", "priority_group", &R::priority_group, omit::if_zero),
      field("session", "session", &R::session, omit::if_blank),
      field("state", "state", &R::state, omit::if_blank),
      field("fqdn", "fqdn", &R::fqdn, omit::if_fqdn_disabled),
      field("monitor", "monitor", &R::monitor, omit::if_default_word),
      field("ratio", "ratio", &R::ratio, omit::if_one),
      field("port", "port", &R::port, omit::if_blank),
  };
  // What the writer leaves out because it is the usual value, the reader restores.
  static R read_defaults() { return {}; }
};

template <>
struct RecordSchema<model::Pool> {
  using R = model::Pool;
  static constexpr std::string_view name = "Pool";
  // lb_mode and partition match their words ignoring ASCII case and surrounding White_Space, so
  // "COMMON", for example, is left out and reads back in the spelling read_defaults() gives.
  static constexpr auto fields = std::tuple{
      required("name", "name", &R::name),
      field("members", "members", &R::members, omit::if_empty_list<model::PoolMember>),
      field("monitor", "monitor", &R::monitor, omit::if_blank),
      field("description", "description", &R::description, omit::if_blank),
      field("min-active-members", "min_active_members", &R::min_active_members, omit::if_zero),
      field("load-balancing-mode", "lb_mode", &R::lb_mode, omit::if_round_robin),
      field("partition", "partition", &R::partition, omit::if_common),
  };
  // Restores "round-robin" and "Common", the values the writer leaves out.
  static R read_defaults() { return {}; }
};

template <>
struct RecordSchema<model::SnatPool> {
  using R = model::SnatPool;
  static constexpr std::string_view name = "SnatPool";
  // members has no rule, so an empty list is still written; partition uses if_empty rather than
  // if_blank, so a partition of only White_Space is written.
  static constexpr auto fields = std::tuple{
      required("name", "name", &R::name),
      field("members", "members", &R::members),
      field("partition", "partition", &R::partition, omit::if_empty),
  };
  static R read_defaults() { return {}; }
};

template <>
struct RecordSchema<model::LTM> {
  using R = model::LTM;
  static constexpr std::string_view name = "LTM";
  // All four lists are required on read and have no rule, so each is written even when empty and
  // the output stays readable through this same table.
  static constexpr auto fields = std::tuple{
      required("partitions", "partitions", &R::partitions),
      required("virtual_servers", "virtual_servers", &R::virtual_servers),
      required("pools", "pools", &R::pools),
      required("snat_pools", "snat_pools", &R::snat_pools),
  };
  static R read_defaults() { return {}; }
};

}  // namespace corvane::serial
