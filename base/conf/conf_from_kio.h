// Configuration from the information daemon: a host set up with
// VQD_GET_CONF (or RUK_GET_CONF) "KIO" takes the environment keys its local
// files leave unset from the text of "vqd.conf" (or "ruk.conf") kept by the
// master's information daemon (request code 19).
//
// Error numbers (vqerrno): 109 no master list or no answer ("vqd.conf"), 116
// the same in grid-layer mode ("ruk.conf"), 83 a reply without text, 23 no
// memory, and the syntax errors of the text's first bad line (25, 68).
#pragma once

#include "base/conf/env_file.h"

// How many times a failed request is repeated, 10 seconds apart; 90 until a
// positive GETCONF_MAX value replaces it (it then stays for later fetches).
extern int getkioconfTries;

// 1 until the master's text sets VQD_ENABLE_RUK to "N" (either case).
extern int masterRukEnabled;

// 1 when the fetch is to be made: the GET_CONF pair is made to agree (the
// RUK_ value winning while the grid layer is enabled, else the VQD_ value),
// its value is "KIO" in any case, and the fetch is switched on; else 0.
int getConfFromKio(void);

// Switches the fetch on (non-zero) or off (0) for this process; returns the
// flag.
int setCallkio(int flag);

// Opens the "kio" log that the fetch reports to, with the directory, mask and
// classes of genParams_ (the log directory of the environment when set
// there). readconfenv_ calls it right before readkioconfenv.
void setupKioLog_(void);

// Asks the master for the text and fills, in the first table and then the
// second, every key they know that is still unset. 0, or -1 with vqerrno.
// Called by readconfenv_ with that call's tables and place.
int readkioconfenv(confParamEnt *first, confParamEnt *second, const char *place);

// The reading step of readkioconfenv over a text the master sent: each line
// (comments and continuations handled) is split into a key and a value; the
// value goes into every entry of the two tables (either may be null) named
// by the key that is still unset. A bad line is skipped; the first one's
// number goes to errLineNum_. VQD_ENABLE_RUK=N (either case) clears
// masterRukEnabled. The text is left to the caller. 0, or -1 with vqerrno:
// 83 for a null text, 23 when a value cannot be copied (the reading stops
// there), else the error of the first bad line.
int applyKioConfText_(char *text, confParamEnt *first, confParamEnt *second);

// Puts the fetch switch, getkioconfTries and masterRukEnabled back to their
// initial values.
void resetConfFromKio_(void);
