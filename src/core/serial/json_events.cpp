#include "core/serial/json_events.hpp"

#include <rapidjson/reader.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace corvane::serial::json_detail {

// The input as a RapidJSON stream that knows how many bytes have been read. The reader must use
// this object itself, not a copy (see the traits below), or Tell() would go stale.
class ByteStream {
 public:
  using Ch = char;
  explicit ByteStream(std::string_view text) noexcept : text_(text) {}
  // RapidJSON ends at '\0'; a NUL inside the text is caught after parsing.
  Ch Peek() const noexcept { return pos_ < text_.size() ? text_[pos_] : '\0'; }
  Ch Take() noexcept { return pos_ < text_.size() ? text_[pos_++] : '\0'; }
  std::size_t Tell() const noexcept { return pos_; }
  // The write half of the stream concept, used only by in-place parsing, which is not enabled.
  Ch* PutBegin() noexcept { return nullptr; }
  void Put(Ch) noexcept {}
  void Flush() noexcept {}
  std::size_t PutEnd(Ch*) noexcept { return 0; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace corvane::serial::json_detail

template <>
struct rapidjson::StreamTraits<corvane::serial::json_detail::ByteStream> {
  enum { copyOptimization = 0 };
};

namespace corvane::serial {
namespace {

using json_detail::ByteStream;

constexpr unsigned parse_flags =
    rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag | rapidjson::kParseNumbersAsStringsFlag;

// Turns "bytes read" into a line and a column; the queries move forward, so each byte is looked
// at about once.
class LineCounter {
 public:
  explicit LineCounter(std::string_view text) noexcept : text_(text) {}

  Position after(std::size_t consumed) noexcept {
    if (consumed < scanned_) *this = LineCounter(text_);
    while (scanned_ < consumed) {
      const void* found = std::memchr(text_.data() + scanned_, '\n', consumed - scanned_);
      if (found == nullptr) {
        scanned_ = consumed;
        break;
      }
      scanned_ = static_cast<std::size_t>(static_cast<const char*>(found) - text_.data()) + 1;
      ++line_;
      line_start_ = scanned_;
    }
    return {line_, consumed - line_start_};
  }

 private:
  std::string_view text_;
  std::size_t scanned_ = 0;
  std::size_t line_ = 1;
  std::size_t line_start_ = 0;
};

// A decoded "\uDC00" with no leading surrogate comes out as the bytes of a surrogate, which are
// not UTF-8; the raw input cannot hold them (its encoding is validated).
bool holds_surrogate(std::string_view text) noexcept {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (static_cast<unsigned char>(text[i]) == 0xED && static_cast<unsigned char>(text[i + 1]) >= 0xA0) return true;
  }
  return false;
}

Scalar number_scalar(std::string_view text) noexcept {
  Scalar scalar;
  scalar.text = text;
  if (text.find_first_of(".eE") != std::string_view::npos) {
    scalar.kind = ScalarKind::floating;
    // What does not convert is an underflow, taken as zero, or an overflow in a value that is
    // skipped (where it is read, the handler refuses it first).
    if (std::from_chars(text.data(), text.data() + text.size(), scalar.floating).ec != std::errc{}) scalar.floating = 0.0;
    return scalar;
  }
  scalar.kind = ScalarKind::integer;
  scalar.negative = text.front() == '-';
  const std::string_view digits = scalar.negative ? text.substr(1) : text;
  std::uint64_t magnitude = 0;
  if (std::from_chars(digits.data(), digits.data() + digits.size(), magnitude).ec == std::errc{}) scalar.magnitude = magnitude;
  return scalar;
}

// Whether a number's value lies beyond a double's range: too large, not too small.
bool overflows_double(std::string_view token) noexcept {
  double value = 0.0;
  if (std::from_chars(token.data(), token.data() + token.size(), value).ec != std::errc::result_out_of_range) return false;
  // Out of range either way: the place of the first significant digit, plus the exponent, says which.
  std::size_t i = token.starts_with('-') ? 1 : 0;
  long long magnitude = 0;
  bool significant = false;
  for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i) {
    significant = significant || token[i] != '0';
    if (significant) ++magnitude;
  }
  if (!significant && i < token.size() && token[i] == '.') {
    for (++i; i < token.size() && token[i] == '0'; ++i) --magnitude;
  }
  const std::size_t exponent_at = token.find_first_of("eE");
  if (exponent_at != std::string_view::npos) {
    long long exponent = 0;
    std::size_t j = exponent_at + 1;
    const bool negative = j < token.size() && token[j] == '-';
    if (j < token.size() && (token[j] == '-' || token[j] == '+')) ++j;
    for (; j < token.size() && exponent < 1'000'000; ++j) exponent = exponent * 10 + (token[j] - '0');
    magnitude += negative ? -exponent : exponent;
  }
  return magnitude > 0;
}

// A number of the text: where it starts and how many bytes it takes.
struct NumberSpan {
  std::size_t start;
  std::size_t size;
};

// The numbers (outside strings) that RapidJSON may refuse as too big: more integer digits or a
// larger exponent than a double holds. In the order of the text.
std::vector<NumberSpan> long_numbers(std::string_view text) {
  std::vector<NumberSpan> found;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '"') {
      for (++i; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] == '\\') ++i;
      }
      ++i;
      continue;
    }
    if (c != '-' && (c < '0' || c > '9')) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    std::size_t integer_digits = 0;
    bool leading = true;
    for (; i < text.size() && ((text[i] >= '0' && text[i] <= '9') || text[i] == '-'); ++i) {
      leading = leading && (text[i] == '0' || text[i] == '-');
      if (!leading) ++integer_digits;
    }
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i < text.size() && text[i] == '.') {
      for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9';) ++i;
    }
    std::size_t exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
      ++i;
      const bool negative = i < text.size() && text[i] == '-';
      if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
      for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (!negative && exponent < 1'000'000) exponent = exponent * 10 + static_cast<std::size_t>(text[i] - '0');
      }
    }
    if (integer_digits > 300 || exponent > 300) found.push_back({start, i - start});
  }
  return found;
}

// `text` with each of `numbers` replaced by "0.000..." of the same length, which RapidJSON reads
// without complaint; every other byte, and so every place, stays where it was.
std::string with_numbers_zeroed(std::string_view text, std::span<const NumberSpan> numbers) {
  std::string copy(text);
  for (const NumberSpan number : numbers) {
    for (std::size_t i = 0; i < number.size; ++i) copy[number.start + i] = i == 1 ? '.' : '0';
    if (number.size == 2) copy[number.start] = '-';  // "-0", the one two-byte form
  }
  return copy;
}

class Handler : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Handler> {
 public:
  // `zeroed`: the numbers that the stream shows as zero (long_numbers); their text is read from
  // `text`.
  Handler(std::string_view text, const ByteStream& stream, FieldReader& reader,
          std::span<const NumberSpan> zeroed = {}) noexcept
      : text_(text), stream_(stream), reader_(reader), lines_(text), zeroed_(zeroed) {}

  bool Null() { return scalar({}); }
  bool Bool(bool value) {
    Scalar scalar;
    scalar.kind = ScalarKind::boolean;
    scalar.boolean = value;
    return this->scalar(scalar);
  }
  // With numbers read as strings, RapidJSON reports every number here.
  bool RawNumber(const char* text, rapidjson::SizeType length, bool) {
    const std::size_t start = stream_.Tell() - length;
    if (!std::ranges::binary_search(zeroed_, start, {}, &NumberSpan::start)) return scalar(number_scalar({text, length}));
    // A number beyond a double counts only by its syntax where the value is skipped; where it is
    // read, it is out of range, as RapidJSON itself says.
    const std::string_view token = text_.substr(start, length);
    if (!overflows_double(token) || reader_.skips_next_value()) return scalar(number_scalar(token));
    syntax_error_ = located("number out of range", lines_.after(start + 1));
    return false;
  }
  bool String(const char* text, rapidjson::SizeType length, bool) {
    const std::string_view value(text, length);
    if (holds_surrogate(value)) {
      syntax_error_ = located("lone surrogate in hex escape", lines_.after(stream_.Tell()));
      return false;
    }
    Scalar scalar;
    scalar.kind = ScalarKind::string;
    scalar.text = value;
    return this->scalar(scalar);
  }
  bool Key(const char* text, rapidjson::SizeType length, bool copy) { return String(text, length, copy); }
  // Start and end events come before their bracket is read; the position counts the bracket.
  bool StartObject() { return container(EventKind::map_start); }
  bool EndObject(rapidjson::SizeType) { return container(EventKind::end); }
  bool StartArray() { return container(EventKind::seq_start); }
  bool EndArray(rapidjson::SizeType) { return container(EventKind::end); }

  const std::optional<std::string>& syntax_error() const noexcept { return syntax_error_; }
  LineCounter& lines() noexcept { return lines_; }

 private:
  bool scalar(const Scalar& value) {
    Event event;
    event.position = lines_.after(stream_.Tell());
    event.scalar = value;
    return reader_.feed(event);
  }
  bool container(EventKind kind) {
    Event event;
    event.kind = kind;
    event.position = lines_.after(stream_.Tell() + 1);
    return reader_.feed(event);
  }

  std::string_view text_;
  const ByteStream& stream_;
  FieldReader& reader_;
  LineCounter lines_;
  std::span<const NumberSpan> zeroed_;
  std::optional<std::string> syntax_error_;
};

// RapidJSON's error codes in the wording of this reader. At the end of the input the message
// says what was being read.
std::string syntax_message(rapidjson::ParseErrorCode code, std::string_view text, std::size_t offset) {
  const bool at_end = offset >= text.size();
  const unsigned char byte = at_end ? 0 : static_cast<unsigned char>(text[offset]);
  constexpr const char* control = "control character (\\u0000-\\u001F) found while parsing a string";
  switch (code) {
    case rapidjson::kParseErrorDocumentEmpty:
    case rapidjson::kParseErrorValueInvalid:
      return at_end ? "EOF while parsing a value" : "expected value";
    case rapidjson::kParseErrorDocumentRootNotSingular:
      return "trailing characters";
    case rapidjson::kParseErrorObjectMissName:
      return at_end ? "EOF while parsing an object" : "key must be a string";
    case rapidjson::kParseErrorObjectMissColon:
      return at_end ? "EOF while parsing an object" : "expected `:`";
    case rapidjson::kParseErrorObjectMissCommaOrCurlyBracket:
      return at_end ? "EOF while parsing an object" : "expected `,` or `}`";
    case rapidjson::kParseErrorArrayMissCommaOrSquareBracket:
      return at_end ? "EOF while parsing a list" : "expected `,` or `]`";
    case rapidjson::kParseErrorStringUnicodeEscapeInvalidHex:
    case rapidjson::kParseErrorStringEscapeInvalid:
      if (at_end) return "EOF while parsing a string";
      return byte < 0x20 ? control : "invalid escape";
    case rapidjson::kParseErrorStringMissQuotationMark:
      return at_end ? "EOF while parsing a string" : control;  // a NUL byte inside the string
    case rapidjson::kParseErrorStringUnicodeSurrogateInvalid:
      return "lone leading surrogate in hex escape";
    case rapidjson::kParseErrorStringInvalidEncoding:
      return "invalid UTF-8 in string";
    case rapidjson::kParseErrorNumberTooBig:
      return "number out of range";
    case rapidjson::kParseErrorNumberMissFraction:
    case rapidjson::kParseErrorNumberMissExponent:
      return at_end ? "EOF while parsing a value" : "invalid number";
    default:
      return "syntax error";
  }
}

// One pass of RapidJSON over `parsed` (the text, or the text with long numbers zeroed).
std::optional<std::string> read_pass(std::string_view text, std::string_view parsed, FieldReader& reader,
                                     std::span<const NumberSpan> zeroed, bool& too_big) {
  ByteStream stream(parsed);
  Handler handler(text, stream, reader, zeroed);
  rapidjson::Reader parser;
  const rapidjson::ParseResult result = parser.Parse<parse_flags>(stream, handler);
  if (result.IsError()) {
    if (result.Code() == rapidjson::kParseErrorTermination) {
      if (handler.syntax_error()) return handler.syntax_error();
      return located(reader.error().message, reader.error().event);
    }
    too_big = result.Code() == rapidjson::kParseErrorNumberTooBig;
    // The bytes read include the offending one, except at the end of the input.
    const std::size_t offset = result.Offset();
    const std::size_t consumed = offset < text.size() ? offset + 1 : text.size();
    return located(syntax_message(result.Code(), text, offset), handler.lines().after(consumed));
  }
  if (stream.Tell() < text.size()) {  // stopped at a NUL byte
    return located("trailing characters", handler.lines().after(stream.Tell() + 1));
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> read_json(std::string_view text, FieldReader& reader) {
  bool too_big = false;
  auto error = read_pass(text, text, reader, {}, too_big);
  if (!error || !too_big) return error;
  // RapidJSON refuses a number beyond a double's range wherever it is; under a key that is
  // skipped, only its syntax counts. The text is read again with such numbers shown as zero,
  // and the handler decides on each from its own text.
  const std::vector<NumberSpan> long_ones = long_numbers(text);
  const std::string zeroed = with_numbers_zeroed(text, long_ones);
  reader.restart();
  return read_pass(text, zeroed, reader, long_ones, too_big);
}

}  // namespace corvane::serial
