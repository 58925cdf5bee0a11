// Syntax check of the external scheduler options of a submission.
#pragma once

// The text of the last refusal (512 bytes, process-wide).
extern char extStrError[512];

// 0 or 1 when `text` is accepted; a negative code with extStrError set when
// it is refused. Refused whenever VQD_ENABLE_EXTSCHEDULER is not "y" in
// vqd.conf.
int extSyntaxChk(const char *text, int mode);
