// Feeds arbitrary bytes, as an execution server or a file server might send
// them, to the reply readers through a pipe. The first byte picks the
// reader: even, replies read with vqRecvMsg_ and a body of up to 8192 bytes
// decoded as a file status; odd, headers read one after the other, task
// messages (code 11) queued for a task that takes messages and other bodies
// dropped, then the queued messages received into a small buffer.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "base/wire/socket_io.h"
#include "base/wire/xdr_usage.h"
#include "rexec/jex_framing.h"
#include "rexec/task_msg.h"
#include "rexec/task_table.h"

namespace {

bool_t statCodec(XDR *xdrs, void *st, VQDHeader *) { return xdr_stat(xdrs, static_cast<struct stat *>(st)); }

void readReplies(int fd) {
    for (int i = 0; i < 64; i++) {
        char buf[8192];
        VQDHeader hdr;
        struct stat st;
        if (vqRecvMsg_(fd, buf, sizeof(buf), &hdr, &st, statCodec, b_read_fix) < 0) break;
    }
}

void readTaskMessages(int fd) {
    tid_register(1, fd, 0, "h", 1);
    for (int i = 0; i < 64; i++) {
        char buf[VQD_HEADER_MAXLEN];
        VQDHeader hdr;
        XDR xdrs;
        xdrmem_create(&xdrs, buf, sizeof(buf), XDR_DECODE);
        int rc = readDecodeHdr_(fd, buf, b_read_fix, &xdrs, &hdr);
        xdr_destroy(&xdrs);
        if (rc < 0) break;
        if (hdr.opCode == 11 ? enqueueTaskMsg_(fd, hdr.refCode, &hdr) < 0
                             : vqDrainBody_(fd, hdr.length, b_read_fix) < 0)
            break;
    }
    char msg[16];
    // Bounded: messages queued behind the end mark are never received.
    for (int i = 0; i < 70 && vqMsgRdy_(1, nullptr) > 0; i++) vqMsgRcv_(1, msg, sizeof(msg), 0);
    resetTaskTable_();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > 60000) return 0;  // a pipe holds this much without a reader
    int fds[2];
    if (pipe(fds) < 0) return 0;
    bool written = size == 1 || write(fds[1], data + 1, size - 1) == static_cast<ssize_t>(size - 1);
    close(fds[1]);
    if (written) {
        if (data[0] % 2 == 0)
            readReplies(fds[0]);
        else
            readTaskMessages(fds[0]);
    }
    close(fds[0]);
    return 0;
}
