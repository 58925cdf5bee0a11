// The host list of "qzgrow release": either "all" followed by
// exclusions "~[num*]hostname", or a list of "[num*]hostname" entries,
// separated by white space.
#pragma once

#include "batch/jobmsg/msg_jobctrl.h"

// Longest host name an entry may give.
#define RELEASE_HOST_NAME_MAX 255

// Parses the description into the record's host and slot arrays
// (appended) and sets option bit 0x1 for "all". 0, or -1 with the batch
// error number: 358 for a bad entry, 362 for a slot count below 1, 238 for a
// name of 256 characters or more, 55 when memory runs out.
int getReleaseHostsSlots(const char *spec, jobResizeRelease *release);
