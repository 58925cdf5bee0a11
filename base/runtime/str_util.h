// Number and string helpers: the leaf utilities every part of the library uses
// for numeric text, plain strings, bounded copies into fixed buffers, simple
// tokenising and the environment.
//
// Two sentinels are fixed here for the whole product: the int 2147483647
// (INT_MAX) means "infinite" or "not given" for 32-bit quantities and is what
// `my_atoi` returns on every failure; the float 2147483648.0 plays the same
// part for float quantities and is what `my_atof` returns on every failure.
//
// Conversions signal failure in their result and never touch `vqerrno`.
#pragma once

#include <cstddef>
#include <cstdint>

// Length of a text in bytes before its terminator; 0 for a null text.
size_t vq_strlen(const char *s);

// ---- Numeric tests: 1 for yes, 0 for no ----

// Not null, not empty, and only decimal digits (no sign, no blanks).
int isdigitstr_(const char *s);
// Only decimal digits and at most one '.'; the empty text passes; null fails.
int isfloatstr_(const char *s);
// A base-10 integer over the whole text (leading blanks and a sign allowed,
// nothing trailing) in -2147483646 ... 2147483647.
int isint_(const char *s);
// A digit string (no sign) whose value fits a signed 64-bit int.
int islongint_(const char *s);
// A floating-point number over the whole text with -FLT_MAX < value <= FLT_MAX.
int isanumber_(const char *s);

// ---- Conversions ----

// The leading signed 64-bit number of the text (trailing characters are
// ignored); 0 for a null or empty text, no leading number, a range error or a
// value of -9223372036854775807 and below.
int64_t atoi64_(const char *s);
// The value when `isint_` holds and lower < value < upper; 2147483647 otherwise.
int my_atoi(const char *s, int upper, int lower);
// The value as float when `isanumber_` holds and lower < value < upper;
// 2147483648.0 otherwise.
float my_atof(const char *s, float upper, float lower);
// my_atof of the text made of the first n characters at s (none a NUL), read
// where it is.
float my_atofSpan_(const char *s, size_t n, float upper, float lower);
// Reads a "low-high" port range (the value of VQD_TIOS_PORT_RANGE). Both
// outputs stay unchanged unless both sides are integers; the values are
// stored truncated to 16 bits, unordered and unchecked, as peers expect.
void parseTiosPortRange(const char *s, unsigned short *low, unsigned short *high);

// ---- Strings ----

// A heap copy of the text (of "" for a null text) that the caller frees; null
// with `vqerrno` 23 when memory runs out.
char *putstr_(const char *s);
// Lower-cases the text in place; a null text is left alone.
void strToLower_(char *s);
// Writes the upper-cased source into the destination, which must hold
// strlen(source) + 1 bytes; returns 0. Null arguments do nothing.
int upperStr(const char *src, char *dst);
// Appends the source to the text in a buffer of `size` bytes. 0 when all of it
// fitted; -1 when it did not (the buffer keeps what fitted, terminated), when
// the source is null, or when the buffer holds no terminator within `size`
// bytes (the buffer is then not touched).
int vq_strcat(char *buf, int size, const char *src);
// Appends `add` to the heap string `str` and returns the (possibly moved)
// string. A null `add` returns `str`; a null `str` returns a heap copy of
// `add`; when memory runs out the old string is returned unchanged.
char *vq_appendstring(char *str, const char *add);
// Copies the source into a destination of `size` bytes. -1 for null
// arguments or size 0, and -1 with the destination emptied when the source
// has `size` or more characters; 0 otherwise.
int sstrncpy(char *dst, const char *src, unsigned int size);
// Copies at most n - 1 characters and terminates the destination when n > 0;
// n <= 0 copies nothing. Returns the destination.
char *mystrncpy(char *dst, const char *src, int n);
// Length of the text when it is shorter than `max` characters; -1 for a null
// text or when no terminator lies within the first `max` bytes.
int sstrnlen(const char *s, int max);
// Formats into a buffer of `size` bytes. -1 without writing for a null buffer
// or size < 1; -1 with the buffer emptied when formatting fails or the result
// does not fit; 0 otherwise.
int ssnprintf(char *buf, int size, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
// Appends formatted text to the text in a buffer of `size` bytes. -1 for a
// null buffer, no terminator within `size` bytes, a formatting failure, or an
// addition that does not fit (what fitted stays, terminated); 0 otherwise.
int snprintfcat(char *buf, int size, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
// 1 when `name` equals one of the first n entries of the list (case-sensitive;
// the scan stops at the first null entry), else 0.
int repeatedName(const char *name, char **list, int n);

// ---- Tokenisers ----

// The next token of a text whose tokens are separated by single ':', '=' or
// blank characters, advancing the cursor past it; null at the end or when
// the rest of the text has 512 characters or more. The token lives in a
// buffer of this module that the next call overwrites.
char *getNextToken(char **cursor);
// Reads the next token as "first,second" or "first/second", either side
// optional; absent sides are 2147483647. 0 on success (also when no token is
// left), -1 when a side is no integer or the token is only a separator.
int getValPair(char **cursor, int *first, int *second);

// ---- Allocation and the environment ----

// malloc of `size` for a null block, else realloc.
void *myrealloc(void *block, size_t size);
// Null for a count of 0, else calloc.
void *safe_calloc(unsigned int count, unsigned int size);
// Sets an environment variable, overwriting (a null value sets ""). 0 without
// effect for a null or empty name; otherwise setenv's result.
int putEnv(const char *name, const char *value);

// Makes a formatted log message one line, in place: every carriage return
// or newline before the message's last visible character (a value from
// outside that could pose as a log line of its own) becomes a blank; line
// ends at its very end, written by the format, stay.
void flattenLogText(char *text);
