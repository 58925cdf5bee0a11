// Task eligibility: whether a command runs locally or remotely, and the
// resource requirement of a remote task.
#pragma once

// Clears `resReq` (at least 512 bytes) and copies into it the resource
// requirement that the task lists give for `task` (its directory part
// stripped unless VQD_TRS is set). Mode 2: a local task leaves it empty.
// 1 when the task is listed as remote, else 0.
int vq_eligible(const char *task, char *resReq, int mode);
