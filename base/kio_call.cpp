#include "base/kio_call.h"

#include "base/vq_errno.h"

int masterKioDown = 0;

// No information-daemon client is linked into this library yet: every call
// reports the daemon as down.
int callKio_(int, void *, vqdBodyCodec, void *, vqdBodyCodec, const char *, int, RUKHeader *) {
    masterKioDown = 0;
    vqerrno = 5;
    return -1;
}

int cleanupMasterList(void) { return 0; }
