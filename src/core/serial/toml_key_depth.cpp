#include "core/serial/toml_key_depth.hpp"

namespace corvane::serial {
namespace {

bool is_bare_key_char(char c) noexcept {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// The index just past the string that starts at `i` (a quote), or the end of the text. Line
// breaks end single-line strings (the parser reports those).
std::size_t skip_string(std::string_view text, std::size_t i) noexcept {
  const char quote = text[i];
  const bool basic = quote == '"';
  if (text.substr(i, 3) == std::string_view(basic ? "\"\"\"" : "'''")) {
    const std::string_view close = basic ? "\"\"\"" : "'''";
    for (std::size_t j = i + 3; j < text.size(); ++j) {
      if (basic && text[j] == '\\') {
        ++j;
      } else if (text.substr(j, 3) == close) {
        return j + 3;
      }
    }
    return text.size();
  }
  for (std::size_t j = i + 1; j < text.size(); ++j) {
    if (basic && text[j] == '\\') {
      ++j;
    } else if (text[j] == quote || text[j] == '\n') {
      return j + 1;
    }
  }
  return text.size();
}

}  // namespace

std::optional<Position> find_overlong_dotted_key(std::string_view text, std::size_t max_parts) noexcept {
  std::size_t line = 1;
  std::size_t line_start = 0;
  std::size_t dots = 0;  // dots in the current run of key parts
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '"' || c == '\'') {
      const std::size_t end = skip_string(text, i);
      for (std::size_t j = i; j < end; ++j) {
        if (text[j] == '\n') {
          ++line;
          line_start = j + 1;
        }
      }
      i = end;
      continue;
    }
    if (c == '#') {
      while (i < text.size() && text[i] != '\n') ++i;
      continue;
    }
    if (c == '.') {
      if (++dots >= max_parts) return Position{line, i - line_start + 1};
    } else if (c == '\n') {
      ++line;
      line_start = i + 1;
      dots = 0;
    } else if (!is_bare_key_char(c) && c != ' ' && c != '\t') {
      dots = 0;
    }
    ++i;
  }
  return std::nullopt;
}

}  // namespace corvane::serial
