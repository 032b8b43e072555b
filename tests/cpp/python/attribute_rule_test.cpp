#include "python/attribute_rule.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/serial/record_schemas.hpp"

// A small record with the two kinds of override the record classes need: an attribute written
// from another kind of value whose setter also rewrites a second field, and a write-only one.
namespace fixture {

struct Sample {
  std::string title;
  std::string owner;
  std::string note;
  std::uint16_t count = 0;
};

}  // namespace fixture

namespace corvane::serial {

template <>
struct RecordSchema<fixture::Sample> {
  using R = fixture::Sample;
  static constexpr std::string_view name = "Sample";
  static constexpr auto fields = std::tuple{
      required("title", "title", &R::title),
      field("owner", "owner", &R::owner),
      field("note-text", "note_", &R::note),
      field("count", "count", &R::count),
  };
  static R read_defaults() { return {}; }
};

}  // namespace corvane::serial

namespace corvane::python {

// Writing `title` takes a text in upper case and records who wrote it.
template <>
struct AttributeRule<&fixture::Sample::title> : DefaultRule<&fixture::Sample::title> {
  using Input = std::string_view;
  static void store(fixture::Sample& record, std::string_view&& text) {
    record.title = std::string(text) + "!";
    record.owner = "title setter";
  }
};

template <>
struct AttributeRule<&fixture::Sample::owner> : DefaultRule<&fixture::Sample::owner> {
  static constexpr bool readable = false;
};

}  // namespace corvane::python

namespace {

using fixture::Sample;
template <std::size_t I>
using Attribute = corvane::python::FieldAttribute<Sample, I>;

TEST(AttributeRule, NamesComeFromTheAttributeColumnNotTheKey) {
  EXPECT_EQ(Attribute<0>::name, "title");
  EXPECT_EQ(Attribute<2>::name, "note_");
}

TEST(AttributeRule, DefaultRuleReplacesTheFieldWithAValueOfItsKind) {
  using Rule = Attribute<3>::Rule;
  static_assert(std::is_same_v<Rule::Input, std::uint16_t>);
  EXPECT_TRUE(Rule::readable);
  Sample sample;
  Rule::store(sample, 7);
  EXPECT_EQ(sample.count, 7);
}

TEST(AttributeRule, OverrideChangesInputAndStore) {
  using Rule = Attribute<0>::Rule;
  static_assert(std::is_same_v<Rule::Input, std::string_view>);
  Sample sample;
  Rule::store(sample, "abc");
  EXPECT_EQ(sample.title, "abc!");
  EXPECT_EQ(sample.owner, "title setter");
}

TEST(AttributeRule, OverrideCanMakeAnAttributeWriteOnly) {
  EXPECT_FALSE(Attribute<1>::Rule::readable);
  EXPECT_TRUE(Attribute<2>::Rule::readable);
}

// Two fields with one attribute name would shadow each other in a class's attribute table.
template <class Record>
std::set<std::string_view> attribute_names() {
  std::set<std::string_view> names;
  corvane::serial::for_each_field<Record>([&](const auto& field) {
    EXPECT_FALSE(field.attribute.empty());
    EXPECT_TRUE(names.insert(field.attribute).second) << "duplicate attribute " << field.attribute;
  });
  return names;
}

TEST(AttributeRule, EveryRecordHasDistinctAttributeNames) {
  using namespace corvane::model;
  EXPECT_EQ(attribute_names<Virtual>().size(), 21u);
  EXPECT_EQ(attribute_names<Pool>().size(), 7u);
  EXPECT_EQ(attribute_names<PoolMember>().size(), 9u);
  attribute_names<Partition>();
  attribute_names<Profile>();
  EXPECT_TRUE(attribute_names<Snat>().contains("type_"));
  attribute_names<MemberFqdn>();
  attribute_names<SnatPool>();
  attribute_names<LTM>();
}

}  // namespace
