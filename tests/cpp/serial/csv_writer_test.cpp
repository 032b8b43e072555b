/*
 * Checks to_csv, which writes one record as a header line of field keys and one line of values and
 * returns either the text or a CsvError. It also checks append_csv_field, which appends one quoted
 * or bare value. The cases show which empty values are left out of the header, when a value is
 * quoted, and which field kinds make to_csv fail.
 */
#include "core/serial/csv_writer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "sample_records.hpp"

namespace corvane::serial {
namespace {

using testing::stored_path;

// Pairs a label for failure output with to_csv's result. For a failure, expected holds "error: "
// followed by the message, as shown() formats it.
struct Case {
  std::string_view what;
  CsvResult written;
  std::string_view expected;  // the text, or the error message
};

// Folds either side of the variant into one string, so a single EXPECT_EQ compares successes and
// failures alike.
std::string shown(const CsvResult& result) {
  if (const auto* error = std::get_if<CsvError>(&result)) return "error: " + error->message;
  return std::get<std::string>(result);
}

TEST(CsvWriter, WritesAHeaderLineAndARecordLine) {
  model::Virtual flat;
  flat.name = stored_path("/Common/vs1");
  // Only fields with values appear in the header: the set creation_time and disabled show up, and
  // the unset optional and list fields do not.
  flat.creation_time = "2024-01-01";
  flat.disabled = true;
  model::Pool pool;
  pool.name = stored_path("web");
  pool.lb_mode = "ratio-member";
  pool.partition = "Common";
  model::PoolMember member;
  member.name = stored_path("10.0.0.1:80");
  // A ratio of 0 is still written as "0", as the member case shows.
  member.ratio = 0;

  // Headers use the records' own keys, such as "default-route-domain" and "load-balancing-mode",
  // and each line ends with a newline. The two partition cases show that an empty description is
  // left out while "d" is written.
  const Case cases[] = {
      {"partition", to_csv(testing::partition_p5()), "name,default-route-domain\nP,5\n"},
      {"partition with description", to_csv(model::Partition{"P", 0, "d"}),
       "name,default-route-domain,description\nP,0,d\n"},
      {"flat virtual", to_csv(flat),
       "name,destination,ip-protocol,creation-time,mask,translate_address,translate_port,source,disabled\n"
       "/Common/vs1,,,2024-01-01,,,,,true\n"},
      {"pool without members", to_csv(pool), "name,load-balancing-mode\nweb,ratio-member\n"},
      {"member without fqdn", to_csv(member), "name,ratio\n10.0.0.1:80,0\n"},
      {"fqdn", to_csv(model::MemberFqdn{}), "autopopulate,name\ndisabled,none\n"},
      {"two empty fields", to_csv(model::MemberFqdn{"", ""}), "autopopulate,name\n,\n"},
      // A line of one empty field would read as an empty line.
      {"one empty field", to_csv(model::Snat{}), "type\n\"\"\n"},
      {"one empty field, blank pool left out", to_csv(model::Snat{"", " "}), "type\n\"\"\n"},
      {"one space", to_csv(model::Profile{" ", std::nullopt}), "name\n \n"},
  };
  for (const auto& c : cases) EXPECT_EQ(shown(c.written), c.expected) << c.what;
}

// A value is quoted when it holds a comma, a double quote, CR or LF, and each inner quote is
// doubled. For example, say "hi", then go becomes "say ""hi"", then go". Tabs, apostrophes, edge
// spaces and non-ASCII bytes pass through as they are.
TEST(CsvWriter, QuotesOnlyFieldsWithDelimitersQuotesOrLineBreaks) {
  const struct {
    std::string_view text;
    std::string_view expected;
  } cases[] = {
      {"plain text", "plain text"},
      {" spaced ", " spaced "},
      {"it's", "it's"},
      {"a,b", "\"a,b\""},
      {"say \"hi\", then go", "\"say \"\"hi\"\", then go\""},
      {"\"", "\"\"\"\""},
      {"line\nbreak", "\"line\nbreak\""},
      {"carriage\rreturn", "\"carriage\rreturn\""},
      {"tab\there", "tab\there"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
  };
  for (const auto& c : cases) {
    // out starts empty, and append_csv_field appends to it, so out holds just this one field.
    std::string out;
    append_csv_field(out, c.text);
    EXPECT_EQ(out, c.expected) << c.text;
  }
  // Quoting applies inside to_csv as well. A description ending in a quote ends in three quote
  // characters: the doubled quote and then the closing one.
  EXPECT_EQ(shown(to_csv(model::Partition{"a,b", 1, "say \"hi\""})),
            "name,default-route-domain,description\n\"a,b\",1,\"say \"\"hi\"\"\"\n");
}

// A non-empty list is reported as "sequence", and a nested record is reported by its type name.
TEST(CsvWriter, RefusesListsAndNestedRecordsAmongTheWrittenFields) {
  constexpr std::string_view sequence =
      "error: CSV write error: cannot serialize sequence container inside struct when writing headers from structs";
  // Both a profile list and a snat record are set, and the sequence message is expected, so the
  // list is met first in field order.
  model::Virtual with_profile;
  with_profile.profiles = {{"/Common/tcp", std::nullopt}};
  with_profile.snat = {"automap", ""};
  model::Virtual with_snat;
  with_snat.snat = {"automap", ""};
  model::Virtual with_policy;
  with_policy.policies = {{"/Common/asm", {}}};
  model::PoolMember fqdn_member;
  fqdn_member.fqdn = {"enabled", "node.example"};
  model::Pool pool_with_member;
  pool_with_member.members = {model::PoolMember{}};

  // Even an LTM with every list empty fails with the sequence message.
  const Case cases[] = {
      {"empty LTM", to_csv(model::LTM{}), sequence},
      {"full LTM", to_csv(testing::full_configuration()), sequence},
      {"empty snat pool", to_csv(model::SnatPool{}), sequence},
      {"list before nested record", to_csv(with_profile), sequence},
      {"list of pairs", to_csv(with_policy), sequence},
      {"pool with a member", to_csv(pool_with_member), sequence},
      {"snat", to_csv(with_snat),
       "error: CSV write error: cannot serialize Snat container inside struct when writing headers from structs"},
      {"fqdn", to_csv(fqdn_member),
       "error: CSV write error: cannot serialize MemberFqdn container inside struct when writing headers from "
       "structs"},
  };
  for (const auto& c : cases) EXPECT_EQ(shown(c.written), c.expected) << c.what;
}

}  // namespace
}  // namespace corvane::serial
