// The reservation state file and identifier file of the master batch
// daemon. The state file holds one line per reservation:
//
//   9.11 <created> <options> <rsvId> <name> <window> <numAlloc> <uid>
//        { <host> <slots> } <creator> "<description>" <numDisabled>
//        { <start mday wday month year> <end mday wday month year> } <activeSince>
//
// on one line with single blanks (a double quote inside the description is
// doubled). The identifier file holds "9.11", the number of counters and one
// "<name> <number> \n " record per counter. Both are replaced whole (a
// temporary file, synced, renamed over the old one), so a crash leaves
// either the old or the new contents.
#pragma once

struct RsvEnt;
struct RsvTimeTbl;

// Longest fields a state line may carry; a longer one makes the line
// unreadable.
#define RSVSTATE_VERSION_MAX 79
#define RSVSTATE_WINDOW_MAX 79
#define RSVSTATE_NAME_MAX 1023
// Longest line of the state file that is read (a reservation on 80,000
// hosts takes about 2 MB); a longer one is skipped as damaged.
#define RSVSTATE_LINE_MAX (64 * 1024 * 1024)
// Longest line of the identifier file.
#define RSVIDS_LINE_MAX 2047

// The state line of the entry without its line feed, allocated through
// slot 1 (the caller frees it); null when memory runs out.
char *RsvEnt_ToString(const RsvEnt *ent);
// A new entry read from a state line (current or older form), or null when
// the line cannot be read (logged; the caller skips the reservation).
RsvEnt *RsvEnt_newByString(const char *line);
// Rewrites the state file with every entry whose identifier has no '@',
// then the identifier file. Failures are logged; the table is unchanged.
void RsvTimeTbl_logStat(RsvTimeTbl *tbl);
// Rewrites the identifier file from the identifier counters.
void RsvTimeTbl_logId(RsvTimeTbl *tbl);
// Loads the identifier counters from the identifier file at `path`; a
// missing file leaves them as they are. Lines that cannot be read are
// logged and skipped.
void initRsvIdTbl(const char *path);
// Loads the identifier counters, then every reservation of the state file
// into the table. A line that cannot be read is logged and skipped; the
// others are kept. The number of lines skipped (0 without a state file), or
// -1 when the file cannot be opened or read (what was read stays).
int RsvTimeTbl_readStat(RsvTimeTbl *tbl);
