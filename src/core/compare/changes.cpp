#include "core/compare/changes.hpp"

#include <algorithm>
#include <functional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/model/full_path.hpp"
#include "core/parse/kept_keywords.hpp"
#include "core/serial/record_schemas.hpp"

namespace corvane::compare {

namespace {

static_assert(parse::kept_keywords[static_cast<std::size_t>(Kind::virtual_server)].kind == "virtual" &&
                  parse::kept_keywords[static_cast<std::size_t>(Kind::pool)].kind == "pool" &&
                  parse::kept_keywords[static_cast<std::size_t>(Kind::snat_pool)].kind == "snatpool" &&
                  parse::kept_keywords[static_cast<std::size_t>(Kind::partition)].kind == "partition",
              "the kinds of records in the order of the kept keywords");
// A list of records the configuration gains is compared only once changes() walks it too.
static_assert(serial::field_count<model::LTM> == 4, "every list of records of the configuration is compared");

constexpr std::size_t none = static_cast<std::size_t>(-1);

// A record's identity as written: its name and stored partition. Equal written identities make
// equal full paths, so records are first matched by these, which cost no allocation and no path
// matching; only the records left over are matched by their full paths.
using Written = std::pair<std::string_view, std::string_view>;

struct WrittenHash {
  std::size_t operator()(const Written& written) const noexcept {
    const std::size_t first = std::hash<std::string_view>()(written.first);
    return first ^ (std::hash<std::string_view>()(written.second) + 0x9e3779b97f4a7c15ULL + (first << 6) + (first >> 2));
  }
};

Written written_of(const model::Partition& partition) { return {partition.name, {}}; }
template <class Record>
Written written_of(const Record& record) {
  return {record.name.val(), record.partition};
}

std::string path_of(const model::Partition& partition) { return std::string(partition.name); }
template <class Record>
std::string path_of(const Record& record) {
  return path::full_path_text(model::full_path(record.name.val(), record.partition));
}

// Pairs the records of `before` and `after` that have the same key (`key_of`), in order where a
// key repeats, among those not yet paired (`pair` holds for each before record its after record,
// or none).
template <class Record, class Key, class Hash, class KeyOf>
void pair_by(std::span<const Record> before, std::span<const Record> after, std::vector<std::size_t>& pair,
             std::vector<bool>& paired, KeyOf key_of) {
  if (std::ranges::count(pair, none) == 0 || std::ranges::count(paired, false) == 0) return;
  std::vector<Key> after_keys(after.size());
  // key -> the first place on the after side, not yet paired, of a record with it; `next` links
  // each place to the following one of the same key.
  std::unordered_map<Key, std::size_t, Hash> first;
  std::vector<std::size_t> next(after.size(), none);
  for (std::size_t j = after.size(); j-- > 0;) {
    if (paired[j]) continue;
    after_keys[j] = key_of(after[j]);
    const auto [entry, inserted] = first.try_emplace(after_keys[j], j);
    if (!inserted) {
      next[j] = entry->second;
      entry->second = j;
    }
  }
  if (first.empty()) return;
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (pair[i] != none) continue;
    const auto found = first.find(key_of(before[i]));
    if (found == first.end() || found->second == none) continue;
    const std::size_t j = found->second;
    found->second = next[j];
    pair[i] = j;
    paired[j] = true;
  }
}

// Pairs records that keep their place: configurations that differ a little hold most records in
// the same order, so the two lists are walked side by side, pairing records whose written
// identities are equal; a record added or removed on one side shifts the other's places, which a
// short look ahead finds. What is left is paired by the hash maps of pair_by.
constexpr std::size_t look_ahead = 8;

template <class Record>
void pair_in_order(std::span<const Record> before, std::span<const Record> after, std::vector<std::size_t>& pair,
                   std::vector<bool>& paired) {
  std::size_t i = 0, j = 0;
  while (i < before.size() && j < after.size()) {
    if (written_of(before[i]) == written_of(after[j])) {
      pair[i++] = j;
      paired[j++] = true;
      continue;
    }
    // The nearest place ahead on either side where the other's current record is.
    std::size_t skip_before = 0, skip_after = 0;
    for (std::size_t step = 1; step <= look_ahead && skip_before + skip_after == 0; ++step) {
      if (j + step < after.size() && written_of(before[i]) == written_of(after[j + step])) skip_after = step;
      else if (i + step < before.size() && written_of(before[i + step]) == written_of(after[j])) skip_before = step;
    }
    if (skip_before + skip_after == 0) {
      skip_before = skip_after = 1;
    }
    i += skip_before;
    j += skip_after;
  }
}

// The walk pairs the occurrences of a written identity in order, so that where it pairs them all,
// the k-th on one side is paired with the k-th on the other. Where it leaves some unpaired (an
// identity written more often on one side, or skipped over), the records of that identity are all
// unpaired, for pair_by to pair by order of appearance: the pairs then do not depend on the walk,
// nor on which side is the before one.
template <class Record>
void unpair_loose_keys(std::span<const Record> before, std::span<const Record> after, std::vector<std::size_t>& pair,
                       std::vector<bool>& paired) {
  std::unordered_set<Written, WrittenHash> loose;
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (pair[i] == none) loose.insert(written_of(before[i]));
  }
  for (std::size_t j = 0; j < after.size(); ++j) {
    if (!paired[j]) loose.insert(written_of(after[j]));
  }
  if (loose.empty()) return;
  for (std::size_t i = 0; i < before.size(); ++i) {
    // A pair's two records have the same written identity.
    if (pair[i] != none && loose.contains(written_of(before[i]))) {
      paired[pair[i]] = false;
      pair[i] = none;
    }
  }
}

template <class Record>
void compare_kind(Kind kind, std::span<const Record> before, std::span<const Record> after,
                  std::vector<Change>& changes) {
  std::vector<std::size_t> pair(before.size(), none);
  std::vector<bool> paired(after.size(), false);
  pair_in_order(before, after, pair, paired);
  unpair_loose_keys(before, after, pair, paired);
  pair_by<Record, Written, WrittenHash>(before, after, pair, paired, [](const Record& record) { return written_of(record); });
  pair_by<Record, std::string, std::hash<std::string>>(before, after, pair, paired,
                                                        [](const Record& record) { return path_of(record); });

  const std::size_t first = changes.size();
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (pair[i] == none) {
      changes.push_back({kind, Action::removed, path_of(before[i]), i, std::nullopt});
    } else if (!(before[i] == after[pair[i]])) {
      changes.push_back({kind, Action::changed, path_of(after[pair[i]]), i, pair[i]});
    }
  }
  for (std::size_t j = 0; j < after.size(); ++j) {
    if (!paired[j]) changes.push_back({kind, Action::added, path_of(after[j]), std::nullopt, j});
  }
  std::sort(changes.begin() + static_cast<std::ptrdiff_t>(first), changes.end(), [](const Change& a, const Change& b) {
    if (a.path != b.path) return a.path < b.path;
    // A path's records in their order on the side that holds them: the before side's first.
    const auto place = [](const Change& change) {
      return change.before ? std::pair{0, *change.before} : std::pair{1, *change.after};
    };
    return place(a) < place(b);
  });
}

}  // namespace

std::vector<Change> changes(const model::LTM& before, const model::LTM& after) {
  std::vector<Change> found;
  compare_kind<model::Partition>(Kind::partition, before.partitions, after.partitions, found);
  compare_kind<model::Virtual>(Kind::virtual_server, before.virtual_servers, after.virtual_servers, found);
  compare_kind<model::Pool>(Kind::pool, before.pools, after.pools, found);
  compare_kind<model::SnatPool>(Kind::snat_pool, before.snat_pools, after.snat_pools, found);
  return found;
}

}  // namespace corvane::compare
