/*
 * Writes a text as a TOML basic string in one pass, copying each run of bytes that needs no escape
 * with a single append and escaping the rest.
 */
#include "core/serial/toml_writer.hpp"

namespace corvane::serial {

void append_toml_string(std::string& out, std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  out.push_back('"');
  std::size_t run = 0;  // start of the bytes not yet copied
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // Bytes from 0x80 up pass unchanged, so UTF-8 sequences are copied as they are.
    if (byte >= 0x20 && byte != '"' && byte != '\\' && byte != 0x7F) continue;
    out.append(text.data() + run, i - run);
    run = i + 1;
    char name = 0;
    switch (byte) {
      case '"': name = '"'; break;
      case '\\': name = '\\'; break;
      case '\b': name = 'b'; break;
      case '\t': name = 't'; break;
      case '\n': name = 'n'; break;
      case '\f': name = 'f'; break;
      case '\r': name = 'r'; break;
      default: break;
    }
    if (name != 0) {
      const char sequence[] = {'\\', name};
      out.append(sequence, sizeof sequence);
    } else {
      const char sequence[] = {'\\', 'u', '0', '0', hex[byte >> 4], hex[byte & 0xF]};
      out.append(sequence, sizeof sequence);
    }
  }
  out.append(text.data() + run, text.size() - run);
  out.push_back('"');
}

}  // namespace corvane::serial
