// The integrity digest that a submission request carries inside extsched
// when the site turns on VQB_COMM_INTEGRITY_CHECK.
#pragma once

#include "base/wire/auth_block.h"
#include "batch/jobmsg/msg_submit.h"

// Saves the request's extsched in *saved and points extsched at the
// composite text with the digest (the caller releases it and puts *saved
// back after encoding). 0, or -1 with vqberrno set and extsched untouched.
int addSubmitReqDigest(submitReq *sreq, const vqdAuth *auth, char **saved);
