// Logging shared by the engine's editing routines: debug lines that appear
// only while the live-reconfiguration log class is on, and the one form in
// which a failed step is reported.
#pragma once

// 1 while the live-reconfiguration log class (or every class) is on.
int LiC_liveClassOn(void);
// Logs at debug level when the live-reconfiguration log class is on.
void LiC_liveDebug(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// Logs "<fn>: <what>() failed." at error level.
void LiC_logStepFailed(const char *fn, const char *what);
