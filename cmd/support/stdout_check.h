// The last check of a program's standard output. Whatever road a program
// takes to its end (a return from main or exit() anywhere), what it printed
// is flushed, and a write that failed (a full disk, a closed descriptor, a
// reader gone) is reported once on standard error as
// "<prog>: write(stdout) failed, <reason>." (the reason left out when it is
// no longer known). A program whose job is to print (a listing, a history, a
// display) then ends with status 255; one whose job was a change the daemon
// has made keeps its exit status, the change standing.
//
// Process-wide and unlocked: one thread.
#pragma once

// Arms the check for the program's exit; `prog` names the program in the
// message and is kept, not copied. `prints`: the program's job is printing.
// Call it at the start of main, before anything registers exit handlers of
// its own. A second call only changes the two values. Child processes forked
// later, ending through exit(), skip the check.
void stdoutCheckAtExit(const char *prog, bool prints);

// Says whether the job chosen later (a sub-command) is printing.
void stdoutCheckPrints(bool prints);

// Flushes standard output now and keeps the reason of the first write
// failure seen, so that later calls cannot change what the check at exit
// names: called after each piece of work whose output may have been flushed
// on the way (a sub-command).
void stdoutCheckNote(void);
