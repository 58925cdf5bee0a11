// Feeds an arbitrary byte stream through a socketpair into a channel in
// queued mode and lets the readiness calls drive the read engine over it:
// headers and bodies in any pieces, hostile lengths, bad check words, end of
// file anywhere. Complete messages are taken off and checked against their
// own header's length.
//
// First byte: bit 0 strict-checking headers (24 bytes), bit 1 poll instead
// of select, bits 2-7 the size of the pieces written (1 to 64 bytes).
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/wire/chan_io.h"
#include "base/wire/channel.h"
#include "base/conf/env_file.h"
#include "base/wire/msg_header.h"

namespace {

const size_t kMaxInput = 65536;

// One readiness pass with no wait. true while the channel is usable.
bool pass(int id, bool usePoll) {
    bool readable = false;
    bool except = false;
    timeval tv{0, 0};
    if (usePoll) {
        chanEntry *table = nullptr;
        if (chanPoll_(nullptr, 0, &table, &tv) < 0 || table == nullptr) return false;
        readable = (table[id].events & CHEV_READ) != 0;
        except = (table[id].events & CHEV_EXCEPT) != 0;
    } else {
        static chanFdSets in;
        static chanFdSets out;
        memset(&in, 0, sizeof(in));
        memset(&out, 0, sizeof(out));
        if (chanSelect_(&in, &out, &tv) < 0) return false;
        readable = vqFdIsSet(id, &out.readSet) != 0;
        except = vqFdIsSet(id, &out.exceptSet) != 0;
    }
    if (except) return false;
    if (readable) {
        chanBuf *msg = nullptr;
        if (chanDequeue_(id, &msg) == 0) {
            if (msg->pos != msg->len || msg->len < getVqdHeaderLen()) abort();
            chanFreeBuf_(msg);
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > kMaxInput) return 0;
    resetMsgHeader_();
    setConfParam("VQD_STRICT_CHECKING", (data[0] & 1) ? "y" : "n");
    const bool usePoll = (data[0] & 2) != 0;
    const size_t piece = static_cast<size_t>(data[0] >> 2) + 1;
    if (chanInit_() < 0) return 0;

    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return 0;
    int id = findAFreeChannel();
    chanEntry *table = nullptr;
    if (id < 0 || chanData_(&table) < 0) {
        close(sv[0]);
        close(sv[1]);
        return 0;
    }
    table[id].socket = sv[0];
    table[id].type = CHTYPE_STREAM;
    table[id].state = CH_CONNECTED;
    if (chanSetMode_(id, CHMODE_QUEUED) < 0) abort();

    bool alive = true;
    for (size_t off = 1; alive && off < size; off += piece) {
        size_t n = size - off < piece ? size - off : piece;
        if (write(sv[1], data + off, n) != static_cast<ssize_t>(n)) break;
        alive = pass(id, usePoll) && pass(id, usePoll);
    }
    shutdown(sv[1], SHUT_WR);
    // End of file must end the conversation: every pass reads bytes or takes
    // a message off, so the passes are bounded by the input's size.
    for (size_t i = 0; alive && i < 2 * size + 8; ++i) alive = pass(id, usePoll);
    if (alive) abort();

    chanClose_(id);
    close(sv[1]);
    return 0;
}
