// Two configurations (the input cut at its first "\f", else at its middle) compared both ways: every
// record accounted for once, places within their lists, changed records unequal, the two directions
// mirror images of each other, and a configuration never differs from itself.
#include <algorithm>
#include <string_view>

#include "checks.hpp"
#include "core/compare/changes.hpp"
#include "core/model/read_config.hpp"
#include "core/serial/record_schemas.hpp"
#include "reader_checks.hpp"

namespace {

using namespace corvane;

struct Counts {
  std::size_t added = 0, removed = 0, changed = 0;
};

// The records of every list of the configuration, as its schema lists them.
std::size_t records(const model::LTM& ltm) {
  std::size_t count = 0;
  serial::for_each_field<model::LTM>([&](const auto& field) { count += field.get(ltm).size(); });
  return count;
}

Counts check(const model::LTM& before, const model::LTM& after) {
  Counts counts;
  for (const compare::Change& change : compare::changes(before, after)) {
    fuzz::require(change.before.has_value() == (change.action != compare::Action::added));
    fuzz::require(change.after.has_value() == (change.action != compare::Action::removed));
    if (change.kind == compare::Kind::pool && change.action == compare::Action::changed) {
      fuzz::require(*change.before < before.pools.size() && *change.after < after.pools.size());
      fuzz::require(!(before.pools[*change.before] == after.pools[*change.after]));
    }
    ++(change.action == compare::Action::added ? counts.added
       : change.action == compare::Action::removed ? counts.removed : counts.changed);
  }
  fuzz::require(records(before) - counts.removed == records(after) - counts.added);
  return counts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::as_text(data, size);
  if (!fuzz::is_utf8(text)) return 0;
  const std::size_t form_feed = text.find('\f');
  const std::size_t cut = form_feed == std::string_view::npos ? text.size() / 2 : form_feed;
  const auto before = model::read_config(text.substr(0, cut));
  const auto after = model::read_config(text.substr(std::min(cut + 1, text.size())));
  if (!before || !after) return 0;
  fuzz::require(compare::changes(before.value(), before.value()).empty());
  const Counts forth = check(before.value(), after.value());
  const Counts back = check(after.value(), before.value());
  fuzz::require(forth.added == back.removed && forth.removed == back.added && forth.changed == back.changed);
  return 0;
}
