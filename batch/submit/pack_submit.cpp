// Stand-in of the pack sender until pack requests are built here: the pack
// front end's line tables, and a sender that sends nothing.
#include "batch/submit/pack_submit.h"

#include "batch/core/batch_errno.h"

int32_t *req2line = nullptr;
char **err4Reqs = nullptr;

int vqb_submitPack(packSubmit *pack, packSubmitReply *reply, int *submitted, int *notSubmitted) {
    (void)pack;
    (void)reply;
    if (submitted != nullptr) *submitted = -1;
    if (notSubmitted != nullptr) *notSubmitted = -1;
    vqberrno = VQBE_VQDLIB;
    return -1;
}
