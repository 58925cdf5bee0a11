// The Host section of the hosts file: one line per host, host type, host
// model or the pseudo-host "default", turned into batch host records in the
// hosts reader's working host table.
#pragma once

struct confHandle;
struct vqInfo;

// Reads one Host section. options: 0 takes names literally; non-zero matches
// them against the remembered cluster configuration; bit 0x1000 marks a Host
// section after the first. 1 when read (bad lines skipped, batch error 98), 0
// when ignored or failed (batch error 55 for memory).
int do_Hosts(struct confHandle *conf, const char *fileName, int *lineNum, struct vqInfo *info, int options);
