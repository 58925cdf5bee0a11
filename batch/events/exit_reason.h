// The exit-reason texts of finished jobs: why the system ended a job, as
// shown behind "Completed <exit>" in finished-job displays.
#pragma once

#include <cstdint>

// "NAME: explanation" for an exit-reason code (TERM_UNKNOWN for codes
// without a reason of their own). The text lives in one static buffer that
// the next call overwrites; never null.
const char *exitInfo2Str(int32_t exitInfo);
