// The administration shell of qzctl: the sub-command table, the dispatcher,
// the alias names, the usage and help printers, the prompt line's word
// splitter, and the two helpers every sub-command handler uses (the option
// scanner myGetOpt and the yes/no question getConfirm).
//
// A handler is called with the argument count, the argument vector and the
// operation code of its table row; on entry `optind` points at the first word
// after the sub-command name, which is the word just before it. It returns 0
// on success, -1 on failure (its messages already printed) and -2 on a usage
// error, after which the dispatcher prints the row's one-line usage. In
// one-shot mode the result becomes the exit status (0, 255, 254), except that
// a sub-command whose job is printing ends with 255 when its output could not
// be written (cmd/support/stdout_check.h).
//
// Usage, help and error texts go to standard error; the prompt and questions
// to standard output. Routines said to end the program call exit().
// Process-wide and unlocked: one thread.
#pragma once

#include <string>

// Number of sub-commands; the name, description and usage arrays hold one
// more entry, a null end marker.
#define ADMIN_NCMDS 36

// Catalogue sets of the shell's texts.
#define ADMIN_NL_SETN 8      // sub-command descriptions and messages
#define ADMIN_OPT_NL_SETN 22 // option and syntax messages
#define COMMON_NL_SETN 33    // common words ("Usage")

// The prompt line buffer's size and the word table's capacity.
#define ADMIN_LINE_SIZE 512
#define ADMIN_MAX_WORDS 100

// The sub-command table: five parallel arrays indexed by row 0 to 35.
struct adminCmdTab {
    const char *names[ADMIN_NCMDS + 1];   // names, then null
    int msgIds[ADMIN_NCMDS + 1];          // set 8 numbers of the descriptions, then 0
    const char *descs[ADMIN_NCMDS + 1];   // default descriptions, then null
    int args[ADMIN_NCMDS];                // operation code handed to shared handlers
    const char *usages[ADMIN_NCMDS + 1];  // argument synopses, then null
};
extern const adminCmdTab adminCmdTable;

// The hidden sub-commands (run and have help, but are not listed), then null.
extern const char *const internalCmds[];

// A sub-command handler: argument count, argument vector, operation code.
typedef int (*adminHandler)(int argc, char **argv, int opCode);

// The descriptions to print, looked up in the catalogue (set 8) all at once;
// the built-in defaults without a catalogue or when the lookup fails. Valid
// until the next call.
const char *const *adminCmdDescs(void);

// Looks up the word just before optind, runs its handler, prints the one-line
// usage after -2, calls the configuration backup hook after success of the
// rows that want it, flushes standard output (keeping a write failure for
// the check at the program's end) and standard error and returns the
// handler's status. An unknown word prints "Invalid command <%s>. Try help"
// and gives -1; so does a row whose handler this build does not have. `quit`
// (and "q") ends the program with status 0.
int doAdminCmd(int argc, char **argv);

// Whether the sub-command named by the word just before optind is one whose
// job is printing (a listing, a history, a display) rather than a change the
// daemons make; for the check of standard output at the program's end. An
// unknown word counts as printing.
bool adminCmdPrints(int argc, char **argv);

// Returns only when argv[0] holds none of the alias words "qzrenew",
// "qzreload", "qzqctl"; otherwise runs the alias and ends the program.
void adminAliasCmd(int argc, char **argv);

// Prints `text` (if not null) as "%s.\n", then the qzqctl alias usage, and
// ends the program with status 255.
[[noreturn]] void qzqctlUsage(const char *text);

// Splits `line` into words in place (double quotes keep white space in a
// word; see the shell's grammar) and calls fn with the word count and a
// null-ended word table, optind set to 1. Nothing for a line without words;
// at most ADMIN_MAX_WORDS words are used. An unclosed quote prints the
// syntax error and ends the program with status 255. The word table is the
// module's, valid until the next call.
void parseAndDo(char *line, int (*fn)(int argc, char **argv));

// Row of `name` in the null-ended array `names`, or -1. Exact, case-sensitive;
// "q" is looked up as "quit".
int adminCmdIndex(const char *name, const char *const *names);

// Prints the full usage with the program name `prog` (hidden rows left out)
// and ends the program with status 255.
[[noreturn]] void cmdsUsage(const char *prog, const char *const *names, const char *const *descs);

// Prints "Usage:    <name padded to 12><usage text>" and flushes standard error.
void oneCmdUsage(int idx, const char *const *names, const char *const *usages);

// The help sub-command: the list of names without words, else the usage and
// description of each word; optind is advanced over the words. Returns 0.
int cmdHelp(int argc, char **argv, const char *const *names, const char *const *descs,
            const char *const *usages);

// Scans argv[optind] against `opts`, a list of whole option names each ended
// by '|' (no argument) or ':' (takes the next word). Returns the matched name
// (a pointer into the word; callers test its first character) after advancing
// optind (and setting optarg for ':' names); null when the options end (no
// word, a word not beginning with '-', or "--", which is skipped); the error
// marker ":" after printing "illegal option" or "option requires an argument"
// with argv[0]. `opts` is read up to 255 characters.
char *myGetOpt(int argc, char **argv, const char *opts);

// Asks `question` on standard output until the answer line is y, Y, n or N
// (leading blanks allowed, nothing after it). 1 for yes, 0 for no and at the
// end of input.
int getConfirm(const char *question);

// 1 when `name` is a hidden sub-command, else 0.
int isInternalCommand(const char *name);

// Prints the version banner on standard error and ends the program with
// status 0.
[[noreturn]] void adminPrintVersion(const char *argv0);

// Runs the system option parser over a sub-command's words: the sub-command
// name (the word before optind) stands as the parser's argv[0] and the
// parser's state is restarted, so that it works alike in one-shot and prompt
// mode. Scan with getopt(opts.argc, opts.argv, ...) between the two calls;
// adminOptsEnd turns optind back into an index of the handler's vector.
struct adminOpts {
    int base;
    int argc;
    char **argv;
};
adminOpts adminOptsBegin(int argc, char **argv);
void adminOptsEnd(const adminOpts &opts);

// Longest administrator comment (-C) in characters.
#define ADMIN_COMMENT_MAX 511

// Takes a -C value as the comment, cut at ADMIN_COMMENT_MAX characters;
// false (a usage error) when it holds a newline.
bool takeComment(const char *value, std::string *comment);
