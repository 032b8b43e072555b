// Prints libFuzzer dictionary entries drawn from the tables the targets exercise, so that a row or
// a field added to a table reaches the fuzzers without anyone remembering to add it:
//   table_words stanza   the kept stanzas' keywords and every level's property keys
//   table_words fields   every record's serialized names and attribute names
#include <cstdio>
#include <set>
#include <string>
#include <string_view>

#include "core/model/records.hpp"
#include "core/parse/kept_keywords.hpp"
#include "core/parse/pool_properties.hpp"
#include "core/parse/virtual_properties.hpp"
#include "core/serial/record_schemas.hpp"

namespace {

using namespace corvane;

template <class... Records>
void add_fields(std::set<std::string_view>& words) {
  const auto add = [&words](const auto& field) {
    words.insert(field.key);
    words.insert(field.attribute);
  };
  (serial::for_each_field<Records>(add), ...);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view which = argc == 2 ? argv[1] : "";
  std::set<std::string_view> words;
  if (which == "stanza") {
    for (const auto& keyword : parse::kept_keywords) words.insert(keyword.text);
    for (const auto keys : {parse::virtual_property_keys(), parse::pool_property_keys(), parse::member_property_keys()}) {
      words.insert(keys.begin(), keys.end());
    }
  } else if (which == "fields") {
    add_fields<model::Partition, model::Profile, model::Snat, model::Virtual, model::MemberFqdn, model::PoolMember,
               model::Pool, model::SnatPool, model::LTM>(words);
  } else {
    std::fputs("usage: table_words stanza|fields\n", stderr);
    return 2;
  }
  // The words are plain ASCII names: quoted as they are.
  for (std::string_view word : words) std::printf("\"%.*s\"\n", static_cast<int>(word.size()), word.data());
  return 0;
}
