// The job resize requests of qzgrow: release part of a running job's
// allocation, cancel its pending resize request, and the resize request
// call, which sends nothing.
#pragma once

#include <cstdint>

#include "batch/jobmsg/msg_jobctrl.h"

// Option bits of a release.
#define RESIZE_RELEASE_ALL 0x1      // the host list began with "all"
#define RESIZE_RELEASE_C 0x2        // -c
#define RESIZE_RELEASE_NONOTIFY 0x4 // -rncn

// What the resize request call is given.
struct jobResizeRequest {
    int64_t jobId;
    char *resizeNotifyCmd;
};

// Sends a release request (code 127) to the master. The reply body's length
// (0 without one) when the master accepted it, or -1 with the batch error
// number set (the master's status, 35 for a missing record, 55, 61 or the
// routing layer's). A missing notification command becomes the empty text
// in the record.
int vqb_resize_release(jobResizeRelease *release);

// Sends a cancel request (code 128) for the job; as the release for the
// result; a negative identifier is 35.
int vqb_resize_cancel(int64_t jobId);

// Returns 0 at once: nothing is sent and no error is set.
int vqb_resize_request(jobResizeRequest *request);

// Frees every host name and both arrays of the record and empties the
// pointers; the notification command, the count and the record stay.
void freeJobResizeRelease(jobResizeRelease *release);
