// Pack files of the submit command: one job per line, sent in packs.
#pragma once

struct submit;

// Submits every line of the record's pack file. 0 when every line was
// accepted, -2 or -3 when some failed (-3 with skipErrorLine), -1 when the
// file cannot be processed.
//
// Pack files are not processed by this client yet: the call refuses the
// file with -1 after saying so.
int do_pack_sub(submit *req, int mode);
