/*
 * One static record, proc, holds the request counters, the status text and the function pointers
 * that supply the process and user ids. Counter seeding and header stamping fetch the pid through
 * it, and the root check fetches the user id the same way. A replaced source therefore takes
 * effect at the next call, but a counter already seeded keeps its sequence.
 */
#include "base/runtime/proc_util.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "base/wire/channel.h"
#include "base/hosts/cluster_info.h"
#include "base/hosts/host_entry_cache.h"
#include "base/hosts/task_list.h"
#include "base/conf/env_file.h"
#include "base/hosts/kio_call.h"
#include "base/conf/line_reader.h"
#include "base/hosts/name_service.h"

namespace {

// Reference numbers run through 1 ... kRefNumLimit - 1.
const int kRefNumLimit = 32760;
// kRefNumLimit / 20: the number of distinct seeds.
const int kRefNumSeeds = 1638;
// Protocol version of the information-daemon header.
const uint8_t kRukHeaderVersion = 26;
const size_t kStatusTextSize = 128;

pid_t systemPid() { return getpid(); }
uid_t systemUid() { return getuid(); }

// The request reference numbers: two independent signed 16-bit counters.
struct ReqRefNum {
    int16_t get = 0;   // getRefNum_; 0 until seeded
    int16_t pack = 1;  // packRefNum_
};

struct ProcState {
    ReqRefNum reqRefNum;
    char statusText[kStatusTextSize] = {};
    pid_t (*pidSource)(void) = systemPid;
    uid_t (*uidSource)(void) = systemUid;
};

ProcState proc;

// The wrap goes to 1 and not 0, because getRefNum_ takes 0 to mean unseeded: 32758 gives 32759,
// and 32759 gives 1.
int16_t advance(int16_t n) {
    int next = n + 1;
    return static_cast<int16_t>(next >= kRefNumLimit ? 1 : next);
}

}  // namespace

int getRefNum_(void) {
    if (proc.reqRefNum.get == 0) {
        long pid = static_cast<long>(proc.pidSource());
        // The second modulo brings a negative pid from a replaced source into 0 ... 1637. Pid 5000
        // leaves 86, so the counter is set to 1720 and the first number handed out is 1721.
        long seed = (pid % kRefNumSeeds + kRefNumSeeds) % kRefNumSeeds;
        proc.reqRefNum.get = static_cast<int16_t>(seed * 20);
    }
    proc.reqRefNum.get = advance(proc.reqRefNum.get);
    return proc.reqRefNum.get;
}

// The upper 16 bits must be clear on entry, since OR would mix them with the counter: 5 becomes
// 0x10005 when the counter is 1.
void packRefNum_(int *word) {
    if (word == nullptr) return;
    *word = static_cast<int>(static_cast<unsigned>(*word) | (static_cast<unsigned>(proc.reqRefNum.pack) << 16));
    proc.reqRefNum.pack = advance(proc.reqRefNum.pack);
}

void initRUKHeader_(RUKHeader *hdr) {
    if (hdr == nullptr) return;
    hdr->refCode = 0;
    hdr->version = kRukHeaderVersion;
    hdr->reserved = 0;
    hdr->reserved0 = 0;
    hdr->length = 0;
    hdr->flags = 0;
    hdr->pid = static_cast<uint32_t>(proc.pidSource());
}

int removeLDenvVariables(void) {
    if (vq_getRealUid_() != 0) return 0;
    const bool preloadSet = getenv("LD_PRELOAD") != nullptr;
    if (getenv("LD_LIBRARY_PATH") != nullptr && unsetenv("LD_LIBRARY_PATH") != 0) return -1;
    if (preloadSet && unsetenv("LD_PRELOAD") != 0) return -2;
    return 0;
}

char *exitStatus2str(int status) {
    char *buf = proc.statusText;
    // Status 256 has low byte 0 and reads as exit code 1; 139 reads as signal 11, because the mask
    // drops bit 0200. A stop such as 0x137f has a non-zero second byte, so it passes the signal
    // test and reads as stopped by 19.
    const int low = status & 0xff;
    const int high = (status >> 8) & 0xff;
    if (low == 0)
        snprintf(buf, kStatusTextSize, "Exited with code %d", high);
    else if (high == 0)
        snprintf(buf, kStatusTextSize, "Terminated by signal %d", status & 0x7f);
    else if (low == 0177)
        snprintf(buf, kStatusTextSize, "Stopped by signal %d", high);
    else if (status & 0200)
        snprintf(buf, kStatusTextSize, "Core dump");
    else
        snprintf(buf, kStatusTextSize, "Invalid status %d", status);
    return buf;
}

int Bind_(int s, const struct sockaddr *addr, socklen_t len) { return bind(s, addr, len); }

void dumpmallinfo(int, void *) {}

int cleanup4Base(void) {
    cleanupHostCache();
    chanCleanup_();
    destroyDnsCache();
    free4hostinfo();
    free4words();
    free4initVar();
    cleanupTaskTabs();
    cleanupInit();
    cleanupMasterList();
    cleanupPlacement();
    return 0;
}

void vq_setPidSource_(pid_t (*fn)(void)) { proc.pidSource = fn != nullptr ? fn : systemPid; }

void vq_setRealUidSource_(uid_t (*fn)(void)) { proc.uidSource = fn != nullptr ? fn : systemUid; }

uid_t vq_getRealUid_(void) { return proc.uidSource(); }

// After this getRefNum_ seeds again at its next call, and text returned earlier by exitStatus2str
// becomes empty.
void resetProcUtil_(void) { proc = ProcState(); }
