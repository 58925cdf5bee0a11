#include "batch/submit/submit_pack.h"

#include "batch/core/batch_errno.h"

int vqb_submitPack(packSubmit *pack, packSubmitReply *reply, int *submitted, int *notSubmitted) {
    (void)pack;
    (void)reply;
    if (submitted != nullptr) *submitted = -1;
    if (notSubmitted != nullptr) *notSubmitted = -1;
    vqberrno = VQBE_VQDLIB;
    return -1;
}
