// The columns a field table gives, on records made for the test: every field kind, a nested record,
// a list of records, an unnested list, and a field added to a table that had none of it.
#include "core/table/definition.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace corvane::table::testing {

struct Part {
  model::Text code;
  std::uint16_t level = 0;
};

struct Gadget {
  path::LtmPath name;
  std::optional<model::Text> note;
  std::uint16_t size = 0;
  bool on = false;
  model::List<model::Text> tags;
  model::List<model::Policy> policies;
  Part main_part;
  model::List<Part> spares;
};

// Gadget's fields and one more, `weight`, declared in its field table alone.
struct HeavyGadget : Gadget {
  std::uint16_t weight = 0;
};

}  // namespace corvane::table::testing

namespace corvane::serial {

template <>
struct RecordSchema<table::testing::Part> {
  using R = table::testing::Part;
  static constexpr std::string_view name = "Part";
  static constexpr auto fields = std::tuple{field("code", "code", &R::code), field("level", "level", &R::level)};
};

template <>
struct RecordSchema<table::testing::Gadget> {
  using R = table::testing::Gadget;
  static constexpr std::string_view name = "Gadget";
  static constexpr auto fields = std::tuple{
      field("name", "name", &R::name),         field("note", "note", &R::note),
      field("size", "size_", &R::size),        field("on", "on", &R::on),
      field("tags", "tags", &R::tags),         field("policies", "policies", &R::policies),
      field("main-part", "main_part", &R::main_part), field("spares", "spares", &R::spares),
  };
};

template <>
struct RecordSchema<table::testing::HeavyGadget> {
  using R = table::testing::HeavyGadget;
  static constexpr std::string_view name = "HeavyGadget";
  static constexpr auto fields = std::tuple_cat(RecordSchema<table::testing::Gadget>::fields,
                                                std::tuple{field("weight", "weight", &R::weight)});
};

}  // namespace corvane::serial

namespace corvane::table {

// How a failed comparison shows a column: "name:type", "?" when it may be null.
void PrintTo(const ColumnInfo& info, std::ostream* out) {
  *out << info.name << ':' << static_cast<int>(info.type) << (info.nullable ? "?" : "");
}

}  // namespace corvane::table

namespace corvane::table::testing {
namespace {

struct GadgetRow {
  const Gadget* record;
};

struct HeavyGadgetRow {
  const HeavyGadget* record;
};

// A row per tag, beside the gadget's other fields.
struct TagRow {
  static constexpr auto unnested = &Gadget::tags;
  static constexpr std::string_view item_column = "tag";
  const Gadget* record;
  const model::Text* item;
};

template <class Row>
std::vector<ColumnInfo> infos(const std::vector<ColumnSpec<Row>>& specs) {
  std::vector<ColumnInfo> out;
  for (const auto& spec : specs) out.push_back(spec.info);
  return out;
}

const std::vector<ColumnInfo> gadget_columns = {
    {"name", ColumnType::text, false},
    {"note", ColumnType::text, true},
    {"size", ColumnType::uint16, false},  // the attribute's trailing "_" dropped
    {"on", ColumnType::flag, false},
    {"tags", ColumnType::text_list, false},
    {"policies", ColumnType::text_list, false},
    {"main_part_code", ColumnType::text, false},
    {"main_part_level", ColumnType::uint16, false},
    // `spares`, a list of records, would be a table of its own.
};

TEST(RowColumns, FollowTheFieldTable) {
  EXPECT_EQ(infos(row_columns<GadgetRow>()), gadget_columns);
}

TEST(RowColumns, AFieldAddedToTheFieldTableIsAColumn) {
  std::vector<ColumnInfo> expected = gadget_columns;
  expected.push_back({"weight", ColumnType::uint16, false});
  EXPECT_EQ(infos(row_columns<HeavyGadgetRow>()), expected);
}

TEST(RowColumns, AnUnnestedListIsAColumnOfItsItems) {
  std::vector<ColumnInfo> expected = gadget_columns;
  expected[4] = {"tag", ColumnType::text, false};
  EXPECT_EQ(infos(row_columns<TagRow>()), expected);
}

std::string_view shout(const GadgetRow& row) { return row.record->on ? "ON" : "off"; }
std::optional<std::uint16_t> twice(const GadgetRow& row) {
  if (row.record->size > 1000) return std::nullopt;
  return static_cast<std::uint16_t>(row.record->size * 2);
}

TEST(TableBuilder, FillsEachColumnInTheArrowLayout) {
  const Definition<GadgetRow> definition{
      "gadgets", row_columns<GadgetRow>({derived<GadgetRow, shout>("shout")}, {derived<GadgetRow, twice>("twice")})};
  Gadget plain;
  plain.name = path::LtmPath::from_stored("/Common/g1");
  plain.size = 7;
  Gadget full;
  full.name = path::LtmPath::from_stored("g2");
  full.note = "caf\xC3\xA9";
  full.size = 2000;
  full.on = true;
  full.tags = {"a", "", "bc"};
  full.policies = {{"/Common/p", {"line"}}};
  full.main_part = {"x", 3};

  TableBuilder builder(definition, 2);
  builder.add({&plain});
  builder.add({&full});
  const Table table = std::move(builder).finish();

  ASSERT_EQ(table.batches.size(), 1u);
  EXPECT_EQ(table.rows, 2);
  EXPECT_EQ(table.columns->front().name, "shout");
  EXPECT_EQ(table.columns->back().name, "twice");
  const auto& columns = table.batches[0]->columns;
  ASSERT_EQ(columns.size(), 10u);
  for (const ColumnData& column : columns) EXPECT_EQ(column.length, 2);

  EXPECT_EQ(text_at(columns[0], 0), "off");
  EXPECT_EQ(text_at(columns[0], 1), "ON");
  EXPECT_EQ(text_at(columns[1], 1), "g2");
  // note: null, then a value; the validity bitmap says which.
  EXPECT_EQ(columns[2].null_count, 1);
  EXPECT_TRUE(is_null(columns[2], 0));
  EXPECT_EQ(text_at(columns[2], 1), "caf\xC3\xA9");
  EXPECT_EQ(columns[2].offsets, (std::vector<std::int32_t>{0, 0, 5}));
  EXPECT_EQ(columns[3].numbers, (std::vector<std::uint16_t>{7, 2000}));
  EXPECT_EQ(columns[4].bits, (std::vector<std::uint8_t>{0b10}));
  // tags: no items, then three; offsets into the items, the items' offsets into the bytes.
  EXPECT_EQ(columns[5].offsets, (std::vector<std::int32_t>{0, 0, 3}));
  EXPECT_EQ(columns[5].item_offsets, (std::vector<std::int32_t>{0, 1, 1, 3}));
  EXPECT_EQ(columns[5].bytes.view(), "abc");
  EXPECT_EQ(columns[6].bytes.view(), "/Common/p");  // a policy's name without its lines
  EXPECT_EQ(text_at(columns[7], 1), "x");
  EXPECT_EQ(columns[8].numbers, (std::vector<std::uint16_t>{0, 3}));
  EXPECT_EQ(columns[9].numbers[0], 14);
  EXPECT_TRUE(is_null(columns[9], 1));
  EXPECT_FALSE(is_null(columns[9], 0));
}

TEST(TableBuilder, StartsANewBatchOnceAColumnHoldsEnoughText) {
  const Definition<GadgetRow> definition{"gadgets", row_columns<GadgetRow>()};
  std::vector<Gadget> gadgets(5);
  for (std::size_t i = 0; i < gadgets.size(); ++i) gadgets[i].name = path::LtmPath::from_stored(std::string(i + 1, 'g'));
  TableBuilder builder(definition, gadgets.size(), 3);
  for (const Gadget& gadget : gadgets) builder.add({&gadget});
  const Table table = std::move(builder).finish();
  // "g" + "gg" reach 3 bytes; then "ggg"; then "gggg"; then "ggggg".
  ASSERT_EQ(table.batches.size(), 4u);
  EXPECT_EQ(table.batches[0]->rows, 2);
  EXPECT_EQ(text_at(table.batches[3]->columns[0], 0), "ggggg");
  EXPECT_EQ(table.rows, 5);
}

TEST(TableBuilder, ATableOfNoRowsHasOneEmptyBatch) {
  const Definition<GadgetRow> definition{"gadgets", row_columns<GadgetRow>()};
  const Table table = TableBuilder(definition, 0).finish();
  ASSERT_EQ(table.batches.size(), 1u);
  EXPECT_EQ(table.batches[0]->rows, 0);
  EXPECT_EQ(table.batches[0]->columns[0].offsets, (std::vector<std::int32_t>{0}));
}

}  // namespace
}  // namespace corvane::table::testing
