// Command-line option scanning with multi-letter option names, and the
// base library's answer to the version option.
#pragma once

// Size of the message buffer a caller hands to my_getopt: messages are cut
// to fit it (the command front ends' buffer has this size).
#define MY_GETOPT_MSG_SIZE 16384

// Scans argv[optind] against `tmpl`, a text of entries each made of an
// option name (at most 15 characters) and a terminator: ':' when the option
// takes an argument, '|' when it takes none ("J:oo|o:h|"). The first entry in
// template order that fits wins, tried as an exact match and then as a
// prefix with an attached argument ("-Jabc"), so a template lists a longer
// name before every entry that is its prefix.
//
// Returns the option's name in a buffer of this module (valid until the next
// call) and advances optind past the option and its argument, with optarg set
// to the argument or NULL. Returns NULL when no option is left: the end of
// argv, an operand, or "--…" (which is skipped). Returns ":" for an unknown
// option, a missing argument or an argument attached to an option that takes
// none, leaving optind on it and writing the message (catalogue set 23) to
// standard error, or into the buffer *errMsg points to when errMsg and
// *errMsg are not NULL; that buffer must hold MY_GETOPT_MSG_SIZE bytes. A
// template entry without terminator gives ":" without a message.
char *my_getopt(int argc, char **argv, const char *tmpl, char **errMsg);

// Sets VQD_INVOKE_CMD to the base name of argv[0]; when argv[1] is exactly
// "-V", writes the version banner to standard error and ends the process
// with status 0. "-V" in any other place is left to the command.
void vq_checkOptionV(int argc, char **argv);
