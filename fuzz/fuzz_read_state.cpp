// Any bytes as the state of the configuration and of every record type and the path: refused, or
// read into a value whose state is those very bytes (every value has one encoding). The input is
// what follows the fingerprint, which the target puts in front for each kind, so that the fuzzer
// works on the values rather than on guessing fingerprints, and the seeds outlive a change of the
// field tables.
#include <string>
#include <string_view>

#include "checks.hpp"
#include "core/model/records.hpp"
#include "core/path/ltm_path.hpp"
#include "core/serial/state.hpp"

namespace {

using namespace corvane;

template <class Value>
void read_as(std::string_view body) {
  std::string state = serial::to_state(Value{}).substr(0, 4);
  state += body;
  const auto read = serial::from_state<Value>(state);
  fuzz::require(read.record.has_value() == read.error.empty());
  if (read) fuzz::require(serial::to_state(*read.record) == state);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body = fuzz::as_text(data, size);
  read_as<model::LTM>(body);
  read_as<model::Partition>(body);
  read_as<model::Virtual>(body);
  read_as<model::Profile>(body);
  read_as<model::Snat>(body);
  read_as<model::Pool>(body);
  read_as<model::PoolMember>(body);
  read_as<model::MemberFqdn>(body);
  read_as<model::SnatPool>(body);
  read_as<path::LtmPath>(body);
  return 0;
}
