// Error numbers of the base library and their texts, and the two line writers
// that logging uses: verrlog_ (log lines, with folding of repeated messages)
// and verrlogQuery_ (query-log lines).
//
// Every failing call of the base library stores its reason in vqerrno and
// returns a failure value (-1 or null). Texts are looked up in catalogue set
// 23; the text of error n is message 100 + n there.
#pragma once

#include <cstdarg>
#include <cstdio>

// The base library's error number: a failing routine stores one of the
// numbers of the error table here; nothing in the library clears it.
extern int vqerrno;

// Number of rows of the error table (140); valid numbers are 0 to 139.
extern const int vq_nerr;

// One row of the error table: the English default text and its message
// number in catalogue set 23 (100 + row).
struct vqErrMsg {
    const char *msgText;
    int msgNum;
};

// The error table, vq_nerr rows indexed by the error number. Rows without a
// text of their own (65, 112, 130, 131, 136-138) hold the empty text.
extern const vqErrMsg vq_errmsg[];

// Catalogue set of the base library's texts.
#define VQ_NL_SETN 23

// Version text written in every log line; a built-in text until logging's
// setLogVersion replaces the pointer (the text is not copied and must stay
// valid).
extern const char *LOG_VERSION;

// Text of the current vqerrno (and, for the system-call errors, of the
// current errno). Read-only; valid until the next call.
const char *vq_sysmsg(void);

// Writes "<prefix>: <text>\n" (or "<text>\n" when prefix is null) to standard
// error, the text being vq_sysmsg's.
void vq_perror(const char *prefix);

// Expands at most one placeholder of a log format: "%M" (the text of
// vq_sysmsg), else "%m", else "%k" (the system's text of sysErr, or
// "error <n>"). Returns fmt itself when there is nothing to expand, else buf
// holding the expansion, cut at 4095 bytes. buf must hold 4096 bytes.
char *err_str_(int sysErr, const char *fmt, char *buf);

// Formats one message and writes it to fp as one log line (one fwrite):
// "<time> <pid> <level> <version> <message>\n" ("<time> <pid> <version>
// <message>\n" for a negative level). An identical message within 600 seconds
// of the last written line is only counted; the next line written first
// carries "Last message repeated <n> time(s)." The repeat memory is one for
// the whole process. Returns 0.
int verrlog_(int level, FILE *fp, const char *fmt, va_list ap);

// Writes one query-log line "<time> <message> \n" to fp; no folding.
int verrlogQuery_(FILE *fp, const char *fmt, va_list ap);

// The text verrlog_ and verrlogQuery_ write, built whole so that a caller
// can write it with one append: the lines, each ended by '\n', with *len
// their length (0 for a message verrlog_ only counts as a repeat). The
// repeat memory moves as verrlog_ moves it. The text lies in a buffer of this
// module that the next call overwrites.
const char *vlogLine_(int level, const char *fmt, va_list ap, size_t *len);
const char *vqueryLine_(const char *fmt, va_list ap, size_t *len);

// verrlog_ with level -1. The format takes the placeholders of err_str_,
// so it carries no printf format attribute.
void vq_errlog(FILE *fp, const char *fmt, ...);

// Forgets the repeat memory of verrlog_ (last message, count, times).
void verrlogReset_(void);
