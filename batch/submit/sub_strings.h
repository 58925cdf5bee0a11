// Small string routines of the submission library: the one-line shell
// wrapping of a multi-line job command and its reverse, tests and cuts of the
// filter's modification values, the parameter-file escaping, option value
// trimming and the job's exception-handler list. White space is the blank,
// tab, line end, vertical tab, form feed and carriage return.
#pragma once

struct submit;

// Size of wrapCommandLine's result buffer, terminator included.
#define WRAP_CMD_BUFSIZE 2048
// Size of extractStringValue's result buffer, terminator included.
#define EXTRACT_VALUE_BUFSIZE 4096

// A command holding a line end as a here-document script that the job's
// shell writes to $VQB_CHKFILENAME.shell and runs; else the command
// unchanged. The result lives in a buffer of this module (valid until the
// next call); null for a null command or a result that would not fit
// WRAP_CMD_BUFSIZE.
char *wrapCommandLine(const char *command);

// The wrapped script's lines joined by ";" (a command without the wrapper
// comes back as a copy). A heap copy released by the next call; null with
// vqberrno 55 when no copy can be made.
char *unwrapCommandLine(const char *command);

// 1 when the text is empty or white space only, else 0.
int checkEmptyString(const char *text);

// 1 when the text without surrounding white space equals token exactly.
int stringIsToken(const char *text, const char *token);

// 1 when the text without surrounding white space is "0" or digits that do
// not begin with "0".
int stringIsDigitNumber(const char *text);

// The text between a leading double quote and the next one, with only white
// space allowed around. In a buffer of this module; null for any other form
// or a text that does not fit EXTRACT_VALUE_BUFSIZE.
char *extractStringValue(const char *text);

// The text between the first and the last double quote (inner quotes kept);
// null for other forms or an empty quoted text. A heap copy released by the
// next call.
char *extractStringValue2(const char *text);

// Removes surrounding white space in place.
void trimString(char *text);

// A copy with a backslash before each double quote, back quote, backslash
// and dollar sign; the argument itself when it is empty; null for null or
// when memory runs out. Released by the next call.
char *addBackSlashs(char *text);

// Appends one -X text (leading blanks skipped) to the record's exceptList,
// joined by ";". 0, or -1 after its message (into *errMsg when errMsg is
// given, else through sub_perror) with the list unchanged.
int addExcept(submit *req, const char *text, char **errMsg);

// Kept for its callers: accepts any requirement.
int checkAcResReq(const char *resReq);
