// Messages of live reconfiguration to the requester: each problem is logged
// and appended to the caller's 4096-byte message text, separated by "; ".
#pragma once

// Size of a requester's message text, terminator included.
#define LIC_MSG_SIZE 4096

// Formats the message; logs it as "<fn>: <message>" when the level is more
// severe than debug or the live-reconfiguration log class is on; appends it
// to msgBuf (an empty buffer takes it whole, one of at most 4093 characters
// takes "; " and what still fits, a fuller one nothing). A null msgBuf does
// nothing at all.
void LiC_msglog(int level, const char *fn, char *msgBuf, const char *fmt, ...)
    __attribute__((format(printf, 4, 5)));
