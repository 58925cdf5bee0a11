/*
 * Builds and tears down a process-wide table of socket slots, sized from the descriptor limit.
 * chanInit_ publishes the table, the descriptor array and the size together, only once both
 * allocations have succeeded. chanCleanup_ closes the slots below chanIndex and clears that shared
 * state, which lets a later chanInit_ start afresh.
 */
#include "base/channel.h"

#include <cstdlib>
#include <unistd.h>

int chanIndex = 0;

namespace {

const long kDefaultSlots = 256;
const long kMaxSlots = 65535;

struct ChannelState {
    chanEntry *channels = nullptr;
    int chanMaxSize = 0;
    int *fds = nullptr;  // descriptor reservations of relocating accepts, one per slot
};

ChannelState ch;

// The queue is a ring, so the walk ends on coming back to the sentinel; a null link ends it too.
void freeQueue(chanBuf *sentinel) {
    if (sentinel == nullptr) return;
    chanBuf *b = sentinel->next;
    while (b != nullptr && b != sentinel) {
        chanBuf *next = b->next;
        free(b->data);
        free(b);
        b = next;
    }
    free(sentinel);
}

void closeSlot(chanEntry &e) {
    if (e.socket >= 0) close(e.socket);
    freeQueue(e.send);
    freeQueue(e.recv);
    e.send = nullptr;
    e.recv = nullptr;
    e.socket = -1;
    e.state = CH_FREE;
    e.events = 0;
}

}  // namespace

int chanInit_(void) {
    if (ch.channels != nullptr) return 0;

    long limit = sysconf(_SC_OPEN_MAX);
    if (limit < 0) limit = kDefaultSlots;
    if (limit > kMaxSlots) limit = kMaxSlots;
    int size = static_cast<int>(limit);

    auto *table = static_cast<chanEntry *>(calloc(static_cast<size_t>(size), sizeof(chanEntry)));
    auto *fds = static_cast<int *>(malloc(static_cast<size_t>(size) * sizeof(int)));
    if (table == nullptr || fds == nullptr) {
        free(table);
        free(fds);
        return -1;
    }
    // calloc leaves 0 in each socket, which is a valid descriptor, so free slots need an explicit
    // -1.
    for (int i = 0; i < size; ++i) {
        table[i].socket = -1;
        fds[i] = -1;
    }
    ch.channels = table;
    ch.fds = fds;
    ch.chanMaxSize = size;
    chanIndex = 0;
    return 0;
}

int chanCleanup_(void) {
    if (ch.channels != nullptr) {
        for (int i = 0; i < chanIndex && i < ch.chanMaxSize; ++i) {
            if (ch.channels[i].state != CH_FREE || ch.channels[i].socket >= 0) closeSlot(ch.channels[i]);
        }
    }
    free(ch.channels);
    free(ch.fds);
    ch = ChannelState{};
    chanIndex = 0;
    return 0;
}

int getChanMaxSize_(void) { return ch.chanMaxSize; }

int chanIndex_(void) { return chanIndex; }
