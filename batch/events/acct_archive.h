// The request that asks the master batch daemon to archive its job
// accounting file (request code 50): a bare authenticated request whose
// reply code is the whole answer.
#pragma once

// 0 when the master accepted the request; -1 otherwise, with vqberrno the
// reply code (sign-extended from 16 bits), 55 when the request buffer cannot
// be had, 61 when it cannot be encoded, or what the authentication or the
// exchange set. A reply body is dropped unread. Never retried.
int vqb_archiveAcct(void);
