/*
 * Checks the two error texts built for bad calls. too_many_positional_text takes a function label,
 * the required and total positional counts and the count given. missing_arguments_text takes the
 * label and the list of missing names.
 */
#include "python/argument_messages.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace {

using corvane::python::missing_arguments_text;
using corvane::python::too_many_positional_text;

// When required equals count the text reads "takes N", otherwise "takes from required to count".
// The verb is "was" only when given is 1.
TEST(ArgumentMessages, TooManyPositional) {
  const struct {
    std::size_t required, count, given;
    std::string_view expected;
  } cases[] = {
      {1, 1, 2, "LTM.__new__() takes 1 positional arguments but 2 were given"},
      {0, 0, 1, "LTM.__new__() takes 0 positional arguments but 1 was given"},
      {0, 1, 2, "LTM.__new__() takes from 0 to 1 positional arguments but 2 were given"},
      {1, 3, 4, "LTM.__new__() takes from 1 to 3 positional arguments but 4 were given"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(too_many_positional_text("LTM.__new__()", c.required, c.count, c.given), c.expected);
  }
}

// One name takes the singular "argument". Two names are joined by " and ". Three or more are
// separated by commas, with ", and" before the last.
TEST(ArgumentMessages, MissingNamesAreJoinedLikeTheInterpreter) {
  const struct {
    std::vector<const char*> names;
    std::string_view expected;
  } cases[] = {
      {{"json"}, "Virtual.from_json() missing 1 required positional argument: 'json'"},
      {{"a", "b"}, "Virtual.from_json() missing 2 required positional arguments: 'a' and 'b'"},
      {{"a", "b", "c"}, "Virtual.from_json() missing 3 required positional arguments: 'a', 'b', and 'c'"},
      {{"a", "b", "c", "d"}, "Virtual.from_json() missing 4 required positional arguments: 'a', 'b', 'c', and 'd'"},
  };
  for (const auto& c : cases) EXPECT_EQ(missing_arguments_text("Virtual.from_json()", c.names), c.expected);
}

}  // namespace
