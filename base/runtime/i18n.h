// Message-catalogue lookup with built-in default texts, and localised time.
//
// Every user-visible text is written in the code as an English default with a
// catalogue set and message number and fetched through _i18n_msg_get.
// Catalogue mode is switched on by the environment variable NLSPATH; the
// library never opens a catalogue file, so the texts shown are the defaults.
// What catalogue mode does change is the date layout of i18n_ctime.
#pragma once

#include <cstddef>
#include <ctime>
#include <nl_types.h>

// The base library's catalogue handle; stays empty (no catalogue is opened).
extern nl_catd vq_catd;

// 1 once the start-up has run with NLSPATH set (or after the first lookup).
extern int I18nInitFlag;

// 1 in catalogue mode (NLSPATH set at start-up), 0 otherwise.
extern int I18nRunningFlag;

// The catalogue set of the date formats; their message numbers are 1 to 7.
#define I18N_CT_SETN 35

// Number of date forms of i18n_ctime (0 to 6).
#define I18N_CT_NFORMS 7

// Built-in date formats of forms 0 to 6 and their catalogue numbers (set 35).
extern const char *const i18n_ct_format[I18N_CT_NFORMS];
extern const int i18n_ct_format_ID[I18N_CT_NFORMS];

// Formats in use in catalogue mode (loaded by _i18n_ctime_init).
extern const char *i18nCTFormatStr[I18N_CT_NFORMS];

// Starts the catalogue lookup for module `modNum` (1 to 11). Returns 0, or -1
// in catalogue mode for a module number outside 1 to 11.
int _i18n_init(int modNum);

// Closes the base library's catalogue handle (the argument is ignored);
// returns the result of closing, -1 when no catalogue is open.
int _i18n_end(nl_catd catd);

// Text of message `msgNum` in set `setNum` of catd (vq_catd when null);
// without a catalogue this is `defaultText` itself. The caller must not free
// or change it.
const char *_i18n_msg_get(nl_catd catd, int setNum, int msgNum, const char *defaultText);

// Texts of the messages msgNums[i] with the null-terminated defaults
// defaultTexts[i]. Outside catalogue mode returns defaultTexts itself; else a
// null-terminated array of copies owned by the module until the next call.
// Null with vqerrno 97 when memory runs out.
const char **_i18n_msgArray_get(nl_catd catd, int setNum, const int *msgNums, const char **defaultTexts);

// Loads the date formats of catalogue mode into i18nCTFormatStr; returns 7.
int _i18n_ctime_init(nl_catd catd);

// The time *t as text in date form `form` (0 to 6; the handle is ignored).
// The text lives in a buffer of the module that the next call overwrites.
// Without catalogue mode the forms cut the system's ctime text:
//   0 "Thu Dec  4 10:00:00 2008\n"   1 "Thu Dec  4 10:00:00 2008"
//   2 "Dec  4 10:00:00 2008"         3 "Thu Dec  4 10:00:00"
//   4 "Dec  4 10:00"                 5 "12/04/2008"   6 "10:00:00"
// and any other form gives form 0. In catalogue mode the form's strftime
// format is used (a form outside 0 to 6 counts as 0).
char *i18n_ctime(nl_catd catd, int form, const time_t *t);

// The same text in the caller's buffer of `size` bytes (cut to fit), for
// callers on several threads: nothing of the module is written, and the
// time zone is the one last set up (tzset is not called here, as
// i18n_ctime calls it). Returns buf.
char *i18n_ctime_r(nl_catd catd, int form, const time_t *t, char *buf, size_t size);

// printf into the module's 1024-byte buffer (cut at 1023 characters).
char *_i18n_printf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// Puts the catalogue flags, format copies and the message-array result back
// to their start-up state.
void _i18n_reset_(void);
