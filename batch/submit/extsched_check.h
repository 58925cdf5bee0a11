// Whether an external scheduler option string (-extsched / -ext) may be
// submitted: a length bound, the site's switch VQD_ENABLE_EXTSCHEDULER in
// vqd.conf, paired square brackets, one pair of enclosing double quotes
// stripped in place, and then the checkers of the integrations in a fixed
// order (CPUSET, RMS, PSET, SLURM, Cray X1, Cray Linux); the first refusing
// checker's text is the refusal's text.
#pragma once

// Longest option string accepted.
#define EXTSCHED_MAXLEN 10240

// 1 when the string may be submitted, 0 when refused (text: extStrError).
// Once the checks reach the quote step the caller's string loses its
// enclosing double quotes, and the caller keeps the changed string. The
// settings are read from vqd.conf (in $VQD_ENVDIR) at every call.
int extSyntaxChk(char *text);

// The text of the last refusal (process-wide, 512 bytes; empty after an
// acceptance), valid until the next extSyntaxChk.
char *extStrError(void);

// Takes the -extsched / -ext option out of an argument vector (positions 1
// to argc - 2 are examined): the value is checked, the consumed arguments
// removed (argc drops), and *scriptOpt set to the value. When *scriptOpt is
// already set the command line's option is only reported. 0, or -1 after a
// message on standard error. The value found is remembered for the life of
// the process: a second one is "used more than once".
int extOptHandle(int *argc, char **argv, char **scriptOpt);

// Strips enclosing double quotes in place (see extSyntaxChk).
void removeQuotes(char *text);

// 1 when `open` and `close` pair up in the text (null or empty passes); 0
// with the refusal text set otherwise.
int chkBrackets(const char *text, char open, char close);
