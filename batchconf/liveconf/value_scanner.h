// The scanner of live reconfiguration values: cuts one value into tokens
// (names, numbers, percentages, ranges, load thresholds, brackets and list
// punctuation) for the value grammar. At each position the longest match
// wins, and between matches of the same length the earlier rule:
//   others, all, allremote, USER_SHARES, full|usershares (keywords, with case)
//   - ! , ( ) [ ]   the character;  *   STAR
//   digits ' '* - ' '* digits                     RANGE
//   [+-]N/[+-]N                                   HOSTRESVAL
//   [1-9][0-9]*% and 0%                           PERCENTAGE
//   [1-9][0-9]* and 0                             INTVAL
//   digits.digits* and .digits*                   FLOATVAL
//   [~!] W0 W*                                    EXCLWORD
//   W0 W*                                         NORMALWORD
// where W0 is a letter, a digit or one of _ \ * . - and W adds @ and /;
// blanks, tabs and newlines are skipped; any other character sets the
// grammar's error flag and ends the input.
//
// The scanner never ends the process: a buffer that cannot be made is an
// error the value check reports. Its state is process-wide; one value is
// scanned at a time.
#pragma once

#include <cstddef>
#include <cstdio>

// Token numbers.
#define LIC_TOK_OTHERS 257
#define LIC_TOK_ALL 258
#define LIC_TOK_ALLREMOTE 259
#define LIC_TOK_INTVAL 260
#define LIC_TOK_FLOATVAL 261
#define LIC_TOK_USERSHARES 262
#define LIC_TOK_EXCLWORD 263
#define LIC_TOK_RANGE 264
#define LIC_TOK_HOSTRESVAL 265
#define LIC_TOK_NORMALWORD 266
#define LIC_TOK_GRPADMRS 267
#define LIC_TOK_PERCENTAGE 268
#define LIC_TOK_STAR 269

// One input buffer.
struct LiC_buffer_state {
    FILE *input;      // the stream it was filled from, null for text in memory
    char *buf;        // the characters, ended by two NUL bytes
    size_t bufSize;   // capacity without the two NUL bytes
    size_t pos;       // next character to read
    size_t nChars;    // characters held
    int isOurBuffer;  // the scanner frees buf
};
typedef LiC_buffer_state *LIC_BUFFER_STATE;

extern char *LiC_text;  // the current token's text (valid until the next call)
extern int LiC_leng;    // its length
extern FILE *LiC_in;    // the stream LiC_restart last set
extern FILE *LiC_out;   // standard output unless set
extern char *LiC_lval;  // the semantic value: the collected copy of the token's text, or null

// Next token number; 0 at the end of the input or after a character the
// scanner cannot use (the grammar's error flag is then set).
int LiC_lex(void);

// A buffer over an owned copy of the text (or of the bytes), made current;
// null when memory runs out.
LIC_BUFFER_STATE LiC__scan_string(const char *text);
LIC_BUFFER_STATE LiC__scan_bytes(const char *bytes, int length);
// A buffer over an array whose last two bytes are NUL, used in place; null
// for any other array.
LIC_BUFFER_STATE LiC__scan_buffer(char *base, size_t size);
// An empty buffer of size characters over the stream (not current).
LIC_BUFFER_STATE LiC__create_buffer(FILE *stream, int size);
// Frees the buffer (and its array when owned); the current buffer leaves the
// scanner without one. Null does nothing.
void LiC__delete_buffer(LIC_BUFFER_STATE buffer);
void LiC__switch_to_buffer(LIC_BUFFER_STATE buffer);
void LiC__load_buffer_state(void);
void LiC__flush_buffer(LIC_BUFFER_STATE buffer);
void LiC__init_buffer(LIC_BUFFER_STATE buffer, FILE *stream);
// Reads the whole stream into the current buffer (making one when needed).
void LiC_restart(FILE *stream);

// Frees every token copy handed out since the last call.
void LiC_freeTokenCopies(void);
