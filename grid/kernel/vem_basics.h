// Small services of the grid base that the kernel client and the transport
// layer share: a millisecond sleep and the host-name equality test.
#pragma once

// Sleeps that many milliseconds. 0, or -1 when the wait ends early with an
// error (a signal); a negative duration returns 0 at once.
int _millisleep_(int ms);

// 1 when both names are non-empty and equal ignoring case over the shorter
// one's length, each then ending or going on with a dot; else 0. So "node1"
// equals "NODE1.example.com" but not "node10".
int equalhost(const char *name, const char *other);
