#pragma once
// Characters above U+FFFF through libyaml's emitter, written as they are. The emitter counts them
// as not printable and escapes them ("\U0001F600"), forcing double quotes; so a text holding one
// goes to the emitter with each such character stood in for by printable private-use characters
// of the Basic Multilingual Plane, and the finished document is turned back.
//
// A stand-in is the marker U+E400 and two characters U+E000 + (each ten-bit half of the code
// point less 0x10000); a marker in the text itself is written twice. The emitter writes
// printable characters as they are in every scalar style, and nothing else in a document holds a
// marker, so the document reads back unambiguously.
#include <string>
#include <string_view>

namespace corvane::serial {

// Whether `text` holds a character above U+FFFF or the marker.
bool needs_stand_ins(std::string_view text) noexcept;

// `text` with its stand-ins. Bytes that are not well-formed UTF-8 are kept, for the emitter to
// refuse.
std::string with_stand_ins(std::string_view text);

// A document written from texts with stand-ins, turned back in place.
void restore_stand_ins(std::string& document);

}  // namespace corvane::serial
