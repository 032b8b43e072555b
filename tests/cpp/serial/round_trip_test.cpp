// Writing a record and reading the text back gives a record that writes the same text: every
// written value survives, and what the writers leave out comes back as the value they left out.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/serial/json_writer.hpp"
#include "core/serial/readers.hpp"
#include "core/serial/toml_writer.hpp"
#include "core/serial/yaml_writer.hpp"
#include "sample_records.hpp"

namespace {

using namespace corvane;
using namespace corvane::serial::testing;

// The record read back from each format, as JSON, next to the original's JSON.
template <class R>
void expect_round_trips(const R& record) {
  const std::string expected = serial::to_json(record);

  const auto from_json = serial::from_json<R>(expected);
  ASSERT_TRUE(from_json) << from_json.error;
  EXPECT_EQ(serial::to_json(*from_json.record), expected);

  const std::optional<std::string> yaml = serial::to_yaml(record);
  ASSERT_TRUE(yaml.has_value());
  const auto from_yaml = serial::from_yaml<R>(*yaml);
  ASSERT_TRUE(from_yaml) << from_yaml.error << "\n" << *yaml;
  EXPECT_EQ(serial::to_json(*from_yaml.record), expected) << *yaml;

  const std::string toml = serial::to_toml(record);
  const auto from_toml = serial::from_toml<R>(toml);
  ASSERT_TRUE(from_toml) << from_toml.error << "\n" << toml;
  EXPECT_EQ(serial::to_json(*from_toml.record), expected) << toml;
}

TEST(RoundTrip, SampleRecords) {
  expect_round_trips(partition_p5());
  expect_round_trips(sample_virtual());
  expect_round_trips(full_configuration());
  expect_round_trips(model::LTM{});
  expect_round_trips(model::PoolMember{});
  expect_round_trips(model::Pool{});
  expect_round_trips(model::SnatPool{});
}

TEST(RoundTrip, AwkwardTexts) {
  for (const model::Text& text : awkward_texts()) {
    SCOPED_TRACE(text);
    expect_round_trips(model::Partition{text, 7, text});
    model::Virtual server;
    server.name = stored_path(text);
    server.ip_protocol = text;
    server.creation_time = text;
    server.vlans = {text, text};
    server.policies = {{text, {text}}};
    server.profiles = {{text, text}};
    expect_round_trips(server);
  }
}

}  // namespace
