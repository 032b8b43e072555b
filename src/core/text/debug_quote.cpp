#include "core/text/debug_quote.hpp"

#include <utf8proc.h>

#include "core/text/utf8.hpp"

namespace corvane::text {

namespace {

bool is_printable(char32_t c) {
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
    case UTF8PROC_CATEGORY_CC:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_CS:
    case UTF8PROC_CATEGORY_CO:
    case UTF8PROC_CATEGORY_CN:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
      return false;
    case UTF8PROC_CATEGORY_ZS:
      return c == U' ';
    default:
      return true;
  }
}

// Grapheme_Extend is the grapheme-break class Extend without the emoji modifiers, which that
// class also holds.
bool extends_grapheme(char32_t c) {
  if (c >= 0x1F3FB && c <= 0x1F3FF) return false;
  return utf8proc_get_property(static_cast<utf8proc_int32_t>(c))->boundclass == UTF8PROC_BOUNDCLASS_EXTEND;
}

void append_unicode_escape(std::string& out, char32_t c) {
  static constexpr char digits[] = "0123456789abcdef";
  out += "\\u{";
  int shift = 28;
  while (shift > 0 && ((c >> shift) & 0xF) == 0) shift -= 4;
  for (; shift >= 0; shift -= 4) out.push_back(digits[(c >> shift) & 0xF]);
  out.push_back('}');
}

}  // namespace

void append_debug_quoted(std::string& out, std::string_view text) {
  // Text plus two quotes is only a lower bound, as escapes can make the output longer.
  out.reserve(out.size() + text.size() + 2);
  out.push_back('"');
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    // Plain printable ASCII is by far the common case.
    if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
      out.push_back(static_cast<char>(byte));
      ++pos;
      continue;
    }
    const Decoded decoded = decode_at(text, pos);
    // U+FFFD is not a switch case, so a bad byte reaches the default branch and is escaped there.
    const char32_t c = decoded.code_point == invalid_code_point ? U'\uFFFD' : decoded.code_point;
    switch (c) {
      case U'\t': out += "\\t"; break;
      case U'\r': out += "\\r"; break;
      case U'\n': out += "\\n"; break;
      case U'\\': out += "\\\\"; break;
      case U'"': out += "\\\""; break;
      case U'\0': out += "\\0"; break;
      default:
        if (decoded.code_point == invalid_code_point || extends_grapheme(c) || !is_printable(c)) {
          append_unicode_escape(out, c);
        } else {
          // The character's own bytes are copied, not a re-encoding of it.
          out.append(text.substr(pos, decoded.length));
        }
    }
    // The step is 1 for a malformed byte.
    pos += decoded.length;
  }
  out.push_back('"');
}

}  // namespace corvane::text
