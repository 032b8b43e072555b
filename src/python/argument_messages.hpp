#pragma once
// The TypeError texts of parameter matching that depend only on counts and names. Free of
// Python so that every form (was/were, from R to N, the 'a', 'b', and 'c' join) is checked
// directly, including forms no current class can reach.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace corvane::python {

// "<function> takes N positional arguments but M were given" ("was" when M is 1), or "takes from
// R to N" when the last N - R parameters are optional.
inline std::string too_many_positional_text(std::string_view function, std::size_t required, std::size_t count,
                                            std::size_t given) {
  std::string text = std::string(function) + " takes ";
  if (required != count) text += "from " + std::to_string(required) + " to ";
  text += std::to_string(count) + " positional arguments but " + std::to_string(given) +
          (given == 1 ? " was given" : " were given");
  return text;
}

// "<function> missing 1 required positional argument: 'a'", "... 2 ... arguments: 'a' and 'b'",
// "... 3 ... arguments: 'a', 'b', and 'c'".
inline std::string missing_arguments_text(std::string_view function, std::span<const char* const> names) {
  std::string text = std::string(function) + " missing " + std::to_string(names.size()) +
                     " required positional argument" + (names.size() == 1 ? "" : "s") + ": ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) {
      if (names.size() > 2) text += ',';
      text += i + 1 == names.size() ? " and " : " ";
    }
    text += '\'';
    text += names[i];
    text += '\'';
  }
  return text;
}

}  // namespace corvane::python
