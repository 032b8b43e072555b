#pragma once
// Every opening brace of a text with its matching closing brace, found in one pass with a stack,
// so that a block skipped whole is answered without scanning it again on each retry.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace corvane::parse {

class BraceIndex {
 public:
  // Offsets are kept in 32 bits, half the memory of the index; `fits` says whether they can be.
  static bool fits(std::string_view text) noexcept { return text.size() < UINT32_MAX; }

  explicit BraceIndex(std::string_view text);

  // For the "{" at `offset`: the offset of its matching "}" when the braces balance and the body
  // holds a "{" before its first "}", else nullopt.
  std::optional<std::size_t> nested_block_end(std::size_t offset) const noexcept;

 private:
  static constexpr std::uint32_t unmatched = UINT32_MAX;
  std::vector<std::uint32_t> opening_;   // offsets of every "{", ascending
  std::vector<std::uint32_t> matching_;  // beside each, its "}" or `unmatched`
};

// The offset of the first "{" or "}" at or after `from`, or the text's size.
std::size_t next_brace(std::string_view text, std::size_t from) noexcept;

// The same answer found by counting braces from `at`, whose first byte is "{". Linear in the
// block's length; for a literal reading and for texts too long for the index.
std::optional<std::size_t> scan_nested_block_end(std::string_view at) noexcept;

// scan_nested_block_end that stops counting once it has looked at more than `budget` bytes.
struct BoundedBlockScan {
  bool settled;                    // the answer was found within the budget
  std::optional<std::size_t> end;  // the answer, when settled
  std::size_t looked_at;           // bytes looked at
};
BoundedBlockScan scan_nested_block_end(std::string_view at, std::size_t budget) noexcept;

}  // namespace corvane::parse
