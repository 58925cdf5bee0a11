// Scrambled event lines: a record written with its text passed through a
// reversible character scrambler, marked by a leading "_":
//
//     _<head scrambled with internalKey> <"NAME" and body scrambled with TIME>
//
// The head is "\"VERSION\" TIME". This is obfuscation of the line's layout,
// not protection of its content: anyone holding the key (a build setting
// with a built-in default, see internalKey) reads the lines back, and the
// plain text of the last scrambled write is exported in evlogdEventBuf.
//
// Also here: the timed sequential reader, which reads plain lines as
// vqb_geteventrec does and adds up the processor time of its steps.
#pragma once

#include <cstdio>

struct eventRec;

// The key of the head part of every scrambled line. Writers and readers of
// one cluster's files must use the same value; it starts as the build
// setting VQ_EVENT_SCRAMBLE_KEY and a program may set it from its
// configuration before the first read or write.
extern int internalKey;

// The plain line of the last record written scrambled ("\"NAME\" \"VERSION\"
// TIME fields", no line end); null before the first such write.
extern char *evlogdEventBuf;

// The shift a key gives the first character: |(key << 8, in 32 bits) % 94|.
int eventScrambleShift_(int key);

// Scrambles the text in place (its length stays): 1, or -1 for a null or
// empty text (logged at LOG_DEBUG). Characters from blank to "}" come back
// unchanged from decryptRecord; a "~" comes back as a blank.
int encryptRecord(char *text, int key);
// Unscrambles the first `len` characters in place: 1, or -1 for a null text
// or a length below 1 (logged).
int decryptRecord(char *text, int key, int len);

// Writes `rec` as one scrambled line, whole or not at all (as
// vqb_puteventrec does): 0, or -1 with vqberrno 45 (a code that is not
// written scrambled: only 1 to 30, 32, 34 to 50, 72 and 73 are, and of these
// only the types whose body writer this library has), 54 (a write failed:
// nothing written) or 55. The body is formatted in memory; when its writer
// fails nothing is written.
int vqb_puteventrec_encrypt(FILE *fp, eventRec *rec);

// Unscrambles the line that *line points to (at its "_"; the line is a
// writable text without its line end, changed in place) and reads its head:
// the record's version, eventTime and type are set, the process-wide
// version holds the VERSION's number, vqbEventErrMsg the NAME, and *line
// points at the first body field, from which readEventRecord reads the
// body. 1, or -1 with vqberrno 46 (a malformed head or NAME), 45 (a NAME
// that is no record type) or 55.
int decryptLine(char **line, eventRec *rec);

// The sequential reader of vqb_geteventrec with its steps timed while
// timinglevel is above 0: the record is the reader's own, valid until its
// next call. When a call finds no line at all and timing is on, the four
// sums (readEvent, freeLogRec, calloc logRec, getNextLine_) are logged at
// LOG_INFO and set back to 0. The stream is never closed here. Null with
// vqberrno as vqb_geteventrec sets it.
eventRec *vqb_geteventrec_decrypt(FILE *fp, int *lineNum);
