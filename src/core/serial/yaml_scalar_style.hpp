#pragma once
// The one place that decides how the YAML writer presents a text value.
#include <string_view>

namespace corvane::serial {

enum class YamlScalarStyle { plain, single_quoted, double_quoted, literal };

// The style asked of the emitter for `text`:
// - double quotes for text holding U+0085, U+2028 or U+2029, which a YAML 1.1 reader takes for
//   line breaks and a YAML 1.2 reader does not, so no unquoted form reads back the same in both;
// - literal block for text with a line feed (the emitter itself falls back to double quotes when a
//   literal block cannot hold the text exactly: trailing spaces, tabs, carriage returns, other
//   non-printable characters);
// - single quotes for text that a YAML 1.2 core-schema reader or a YAML 1.1 reader would take for
//   a null, a boolean, a number, a date, a merge or value key, and for the empty text;
// - plain otherwise (the emitter falls back to quotes for text that cannot be plain: leading or
//   trailing spaces, indicators at the start, ": " or " #" inside).
YamlScalarStyle yaml_text_style(std::string_view text);

}  // namespace corvane::serial
