// The information-daemon call layer.
#pragma once

// 0 at the start of every information-daemon call; 1 (with vqerrno 5) when the
// master's daemon refused a TCP connection and this host is no master candidate.
extern int masterKioDown;
