// Exit-reason texts; see batch/events/exit_reason.h.
#include "batch/events/exit_reason.h"

#include <cstdio>

#include "base/runtime/i18n.h"

namespace {

// One row of the reason table. A null format marks a code without a reason of its own;
// exitInfo2Str tests that field alone, so the other two go unused in such a row.
struct ExitReason {
    const char *format;  // the reason's name and ": %s"
    int msgId;           // message number in catalogue set 13
    const char *text;
};

// Indexed by code; the message numbers do not follow the codes everywhere.
const ExitReason kReasons[] = {
    {nullptr, 0, nullptr},
    {"TERM_PREEMPT: %s", 5501, "job killed after preemption"},
    {"TERM_WINDOW: %s", 5503, "job killed after queue run window is closed"},
    {"TERM_LOAD: %s", 5502, "job killed after load exceeds threshold"},
    {nullptr, 0, nullptr},
    {"TERM_RUNLIMIT: %s", 5505, "job killed after reaching VQD run time limit"},
    {"TERM_DEADLINE: %s", 5506, "job killed after deadline expires"},
    {"TERM_PROCESSLIMIT: %s", 5507, "job killed after reaching VQD process limit"},
    {"TERM_FORCE_OWNER: %s", 5508, "job killed by owner without time for cleanup"},
    {"TERM_FORCE_ADMIN: %s", 5509, "job killed by root or VQD administrator without time for cleanup"},
    {"TERM_REQUEUE_OWNER: %s", 5510, "job killed and requeued by owner"},
    {"TERM_REQUEUE_ADMIN: %s", 5511, "job killed and requeued by root or VQD administrator"},
    {"TERM_CPULIMIT: %s", 5512, "job killed after reaching VQD CPU usage limit"},
    {"TERM_CHKPNT: %s", 5513, "job killed after checkpointing"},
    {"TERM_OWNER: %s", 5514, "job killed by owner"},
    {"TERM_ADMIN: %s", 5515, "job killed by root or an administrator"},
    {"TERM_MEMLIMIT: %s", 5516, "job killed after reaching VQD memory usage limit"},
    {"TERM_EXTERNAL_SIGNAL: %s", 5517, "job killed by a signal external to VQD"},
    {"TERM_RMS: %s", 5518, "job terminated abnormally in RMS"},
    {"TERM_ZOMBIE: %s", 5519, "job killed when VQD is not available"},
    {"TERM_SWAP: %s", 5520, "job killed after reaching VQD swap usage limit"},
    {"TERM_THREADLIMIT: %s", 5522, "job killed after reaching VQD thread limit"},
    {"TERM_SLURM: %s", 5523, "job terminated abnormally in SLURM"},
    {nullptr, 0, nullptr},
    {"TERM_CTRL_PID: %s", 5524, "job terminated after control PID died"},
    {"TERM_CWD_NOTEXIST: %s", 5524,
     "Current working directory is not accessible or does not exist on the execution host"},
    {"TERM_REMOVE_HUNG_JOB: %s", 5526, "hung job removed from the VQD system"},
};
// Stands apart from the table because no code indexes it. Its format must stay non-null, since the
// lookup starts from this row and prints it without a further test.
const ExitReason kUnknown = {"TERM_UNKNOWN: %s", 5521, "job exited, reason unknown"};

}  // namespace

// Starts from the unknown row and replaces it only when the code has a table row with a format.
// Code 5 gives TERM_RUNLIMIT, while 0, 4, 23, 27 and negative codes all give TERM_UNKNOWN.
const char *exitInfo2Str(int32_t exitInfo) {
    // Shared by all callers without a lock: copy the text before the next call, and serialise
    // calls from several threads.
    static char text[512];
    const ExitReason *r = &kUnknown;
    // The range tests must come before the format test, which indexes the table. The bound follows
    // the table's size, so a row appended at the end is picked up by itself.
    if (exitInfo > 0 && exitInfo < static_cast<int32_t>(sizeof kReasons / sizeof kReasons[0]) &&
        kReasons[exitInfo].format != nullptr)
        r = &kReasons[exitInfo];
    // A catalogue text too long for the buffer is cut at its end.
    snprintf(text, sizeof text, r->format, _i18n_msg_get(vq_catd, 13, r->msgId, r->text));
    return text;
}
