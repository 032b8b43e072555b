#pragma once
// What the reader targets check besides crashes and sanitizer reports: any text a reader accepts
// gives a record that every writer writes and every reader reads back as the same record.
#include <string>
#include <string_view>

#include "checks.hpp"
#include "core/model/records.hpp"
#include "core/serial/json_writer.hpp"
#include "core/serial/readers.hpp"
#include "core/serial/toml_writer.hpp"
#include "core/serial/yaml_writer.hpp"
#include "core/text/utf8.hpp"

namespace corvane::fuzz {

// Python hands the readers well-formed UTF-8 only; other bytes are checked for crashes but their
// records are not expected to write back.
using text::is_utf8;

// The record written in each format reads back as a record whose JSON is the same.
template <class R>
void require_round_trips(const R& record) {
  const std::string json = serial::to_json(record);
  const auto from_json = serial::from_json<R>(json);
  require(from_json && serial::to_json(*from_json.record) == json);
  const auto yaml = serial::to_yaml(record);
  require(yaml.has_value());
  const auto from_yaml = serial::from_yaml<R>(*yaml);
  require(from_yaml && serial::to_json(*from_yaml.record) == json);
  const auto from_toml = serial::from_toml<R>(serial::to_toml(record));
  require(from_toml && serial::to_json(*from_toml.record) == json);
}

template <class R>
void read_as(std::string_view text, serial::ReadResult<R> (*read)(std::string_view), bool round_trips) {
  const auto result = read(text);
  require(result.record.has_value() == result.error.empty());
  if (result && round_trips) require_round_trips(*result.record);
}

// `text` read into the configuration and into every record type with the reader `Read<R>`.
template <template <class> class Read>
void read_into_every_record(std::string_view text) {
  const bool round_trips = is_utf8(text);
  read_as<model::LTM>(text, &Read<model::LTM>::call, round_trips);
  read_as<model::Virtual>(text, &Read<model::Virtual>::call, round_trips);
  read_as<model::Profile>(text, &Read<model::Profile>::call, round_trips);
  read_as<model::Snat>(text, &Read<model::Snat>::call, round_trips);
  read_as<model::Pool>(text, &Read<model::Pool>::call, round_trips);
  read_as<model::PoolMember>(text, &Read<model::PoolMember>::call, round_trips);
  read_as<model::MemberFqdn>(text, &Read<model::MemberFqdn>::call, round_trips);
  read_as<model::Partition>(text, &Read<model::Partition>::call, round_trips);
  read_as<model::SnatPool>(text, &Read<model::SnatPool>::call, round_trips);
}

template <class R>
struct FromJson {
  static serial::ReadResult<R> call(std::string_view text) { return serial::from_json<R>(text); }
};
template <class R>
struct FromYaml {
  static serial::ReadResult<R> call(std::string_view text) { return serial::from_yaml<R>(text); }
};
template <class R>
struct FromToml {
  static serial::ReadResult<R> call(std::string_view text) { return serial::from_toml<R>(text); }
};

}  // namespace corvane::fuzz
