// The option text of a reservation's command, "events=command", where the
// events are "pre" or "post" each with an optional "[shift=n]", separated by
// ","; for example "pre[shift=-30],post = /usr/local/bin/rsvcmd -v". The
// command runs at those reservation events; the record travels with
// xdr_rsvExecCmd and is released with vqb_freeRsvExecCmd.
#pragma once

#include "batch/objmsg/msg_rsv.h"

// Parses `text` into a new record stored in *out (which must be null). 0 on
// success (also for a null text, nothing stored); otherwise the error number,
// returned and not stored, with *out untouched: 53 for a missing or filled
// `out`, 55 when memory runs out, 306 for a syntax error. The command ends
// the text after its last '=', so it cannot hold one.
int vqb_parseRsvExecOption(const char *text, rsvExecCmd **out);
// A deep copy, or null (no input; batch error 55 when memory runs out, 307
// for an event with a shift that is neither pre nor post).
rsvExecCmd *vqb_dupRsvExecCmd(const rsvExecCmd *cmd);
