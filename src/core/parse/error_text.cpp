/*
 * Turns parse errors into text. kind_name names each error kind, and append_debug writes an error
 * as its debug-quoted input followed by that name. display_text and debug_text for a ParseFailure
 * choose a prefix or wrapper by variant around that debug form. For Incomplete they give the
 * needed count when there is one.
 */
#include "core/parse/error_text.hpp"

#include "core/text/debug_quote.hpp"

namespace corvane::parse {

namespace {

// Appends to `out` rather than returning a string, so each caller writes its own prefix first and,
// for debug_text, its closing parenthesis after, all in one string.
void append_debug(std::string& out, const ParseError& error) {
  out += "Error { input: ";
  text::append_debug_quoted(out, error.input);
  out += ", code: ";
  out += kind_name(error.code);
  out += " }";
}

}  // namespace

std::string_view kind_name(ParseErrorKind kind) noexcept {
  switch (kind) {
    case ParseErrorKind::Tag:
      return "Tag";
    case ParseErrorKind::IsNot:
      return "IsNot";
    case ParseErrorKind::IsA:
      return "IsA";
    case ParseErrorKind::SeparatedList:
      return "SeparatedList";
    case ParseErrorKind::Many0:
      return "Many0";
    case ParseErrorKind::Many1:
      return "Many1";
    case ParseErrorKind::Digit:
      return "Digit";
    case ParseErrorKind::MultiSpace:
      return "MultiSpace";
    case ParseErrorKind::Char:
      return "Char";
  }
  // Reached only for a value outside the listed kinds, such as one cast from an integer.
  return "";
}

std::string debug_text(const ParseError& error) {
  std::string out;
  append_debug(out, error);
  return out;
}

std::string display_text(const ParseFailure& failure) {
  std::string out;
  switch (failure.variant) {
    case ParseFailure::Variant::Error:
      out = "Parsing Error: ";
      append_debug(out, failure.error);
      break;
    case ParseFailure::Variant::Failure:
      out = "Parsing Failure: ";
      append_debug(out, failure.error);
      break;
    case ParseFailure::Variant::Incomplete:
      // With a count of 3, this gives "Parsing requires 3 bytes/chars".
      if (failure.needed) {
        out = "Parsing requires " + std::to_string(*failure.needed) + " bytes/chars";
      } else {
        out = "Parsing requires more data";
      }
      break;
  }
  return out;
}

std::string debug_text(const ParseFailure& failure) {
  std::string out;
  switch (failure.variant) {
    case ParseFailure::Variant::Error:
      out = "Error(";
      append_debug(out, failure.error);
      out += ")";
      break;
    case ParseFailure::Variant::Failure:
      out = "Failure(";
      append_debug(out, failure.error);
      out += ")";
      break;
    case ParseFailure::Variant::Incomplete:
      // With a count of 5, this gives "Incomplete(Size(5))".
      out = failure.needed ? "Incomplete(Size(" + std::to_string(*failure.needed) + "))" : "Incomplete(Unknown)";
      break;
  }
  return out;
}

}  // namespace corvane::parse
