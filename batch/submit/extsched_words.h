// Text helpers shared by the external scheduler option checkers: white
// space, stripping, splitting at a separator, where an integration's section
// may start, and the 512-byte error texts each checker keeps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace extsched_ {

// Blank, tab, newline, vertical tab, form feed and carriage return.
inline bool isWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The text without leading and trailing white space.
std::string strip(const std::string &s);

// The parts of `s` between the separators; empty parts are kept.
std::vector<std::string> split(const std::string &s, char sep);

// Whether an occurrence of a section keyword at `pos` of `s` starts a
// section: at the very start, or when going back over white space reaches a
// ';', or reaches the start of the text on white space.
bool sectionStarts(const std::string &s, size_t pos);

// Case-insensitive equality of two texts.
bool sameWord(const std::string &a, const char *b);

// Formats into a checker's 512-byte error text (cut to 511 characters).
void setText(char (&buf)[512], const char *fmt, ...) __attribute__((format(printf, 2, 3)));

// A digit string (no sign) that fits a signed 64-bit integer, read into *v.
bool readDigits(const std::string &s, int64_t *v);

// A 64-bit count held in a 32-bit field: larger values stay at 2147483647.
inline int32_t clamp32(int64_t v) { return v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v); }

}  // namespace extsched_
