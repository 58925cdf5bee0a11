// Plain decimal numbers read in place, exactly as strtod and strtof would
// read them, without their locale look-ups and without copying the text.
//
// Only the plain form is taken: white space, an optional sign, digits with
// at most one decimal point (at least one digit), an optional exponent
// ('e' or 'E', an optional sign, digits), and then white space or the end of
// the text. Anything else (hexadecimal forms, infinities and NaNs, a number
// that runs into other characters, a value out of the type's range) gives
// 0 and leaves *out alone: the caller then reads the text the C library's
// way, so that every result stays what the C library gives.
#pragma once

#include <cstddef>

// The characters taken from p (white space included), or 0.
size_t scanPlainDouble_(const char *p, const char *end, double *out);
size_t scanPlainFloat_(const char *p, const char *end, float *out);
// The characters a plain number at p takes, or 0, without converting it
// (its value may be out of range: strtod reads such a number whole too).
size_t scanPlainNumber_(const char *p, const char *end);
// The characters `count` plain numbers in a row take from p, or 0 when one
// of them is not of the plain form.
size_t scanPlainNumbers_(const char *p, const char *end, int count);
