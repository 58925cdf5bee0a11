// The credential record of the security contexts; see grid/transport/sec_cred.h.
#include "grid/transport/sec_cred.h"

#include <cstdlib>
#include <cstring>

#include "grid/transport/sec_context.h"

int sec_cred_get(sec_ctx *ctx, sec_cred *cred) {
    if (ctx == nullptr || cred == nullptr) return SEC_BADARG;
    sec_cred_release(cred);
    void *bytes = nullptr;
    int len = 0;
    int rc = sec_get_cred(ctx, &bytes, &len);
    if (rc == SEC_OK && len < 0) rc = SEC_BADARG;
    if (rc != SEC_OK) {
        // Whatever a refusing plug-in handed out is not kept.
        if (bytes != nullptr && len > 0) explicit_bzero(bytes, static_cast<size_t>(len));
        free(bytes);
        return rc;
    }
    cred->cred = bytes;
    cred->len = len;
    return SEC_OK;
}

int sec_cred_set(sec_ctx *ctx, const sec_cred *cred) {
    if (ctx == nullptr || cred == nullptr) return SEC_BADARG;
    return sec_set_cred(ctx, cred->cred, cred->len);
}

void sec_cred_release(sec_cred *cred) {
    if (cred == nullptr) return;
    if (cred->cred != nullptr && cred->len > 0) explicit_bzero(cred->cred, static_cast<size_t>(cred->len));
    free(cred->cred);
    cred->cred = nullptr;
    cred->len = 0;
}
