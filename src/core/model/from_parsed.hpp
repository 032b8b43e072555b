#pragma once
// Owned records from the parser's records: every text copied out of the configuration text, so
// nothing refers to it afterwards. Texts and inner lists are allocated with `allocator` (the heap
// by default). None of these conversions can fail.
#include "core/model/records.hpp"
#include "core/parse/config.hpp"

namespace corvane::model {

Partition from_parsed(const parse::ParsedPartition& parsed, Allocator allocator = {});
Virtual from_parsed(const parse::ParsedVirtual& parsed, Allocator allocator = {});
// The name keeps only the path's name component; the partition is the path's partition
// component, "Common" when it has none (a "partition" line in the stanza is not used). A name
// the path pattern does not match is kept whole.
Pool from_parsed(const parse::ParsedPool& parsed, Allocator allocator = {});
// The name keeps only the path's name component; the destination is the address, or the FQDN
// name when no address was given.
PoolMember from_parsed(const parse::ParsedPoolMember& parsed, Allocator allocator = {});
// The name keeps the whole path. The partition is the stanza's "partition" value when the name
// has a partition component and that value is not empty, and "" otherwise.
SnatPool from_parsed(const parse::ParsedSnatPool& parsed, Allocator allocator = {});
// Every list converted, in order, on the heap: what read_config builds as it reads.
LTM from_parsed(const parse::ParsedConfig& parsed);

}  // namespace corvane::model
