// Two small steps of request building: resource limits taken from the
// submitting shell, and the requeue exit values of a submission checked,
// normalised and parsed into the request.
#pragma once

#include <cstdint>

#include "batch/jobmsg/msg_submit.h"

// The system limit `value` (bytes for sizes) in `unit` (as unifiedUnit: -1,
// 0 and 1 kilobytes, 2 megabytes ... 7 zettabytes), rounded up; -1 for
// unlimited or a result above 2147483647.
int32_t convertRlimit(uint64_t value, int unit);

// Fills each slot of the twelve record limits that holds -1 from the
// process's soft limits: slots 0, 6, 7, 10 and 11 as they are (-1 for
// unlimited or above 2147483647), the size slots 1-5 and 8 in the configured
// limit unit; slot 9 (run time) stays -1. 0, or -1 when the limits cannot be
// read (the record untouched).
int getUserShellLimits(int32_t *limits);

// Checks and normalises `text` (job-submission mode) into the request's
// requeueEValues and parses it into the request's entries. 0, or -1 with the
// batch error number of the check or the parser (299-303, 333, 98, 55);
// nothing stays allocated in the request then. A text of 512 characters or
// more is refused with -1.
int setReqRequeueEValues(submitReq *req, const char *text);

// Releases what setReqRequeueEValues put into the request.
void freeReqRequeueEValues(submitReq *req);
