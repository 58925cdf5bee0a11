// Log masks and log classes (see log_mask.h).
#include "base/runtime/log_mask.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/conf/env_file.h"
#include "base/runtime/i18n.h"
#include "base/conf/line_reader.h"
#include "base/hosts/name_service.h"
#include "base/runtime/str_util.h"
#include "base/runtime/syslog_seam.h"
#include "base/runtime/vq_errno.h"

// Turns a mask name into a bit mask, keeps the mask in force for the process, and turns a list of
// class words into flags. When a log is opened, openLog passes the configured name through
// getLogMask and stores the result with setCurLogMask_; the writers in log.cpp then read it back
// through getCurLogMask for each message. Classes take a separate path: getLogClass_ rebuilds the
// slot flags, the bit word and the timing level together and hands the bit word to the name
// service. All this state is process-wide and is changed here without a lock.
int logclass = 0;
int timinglevel = 0;

namespace {

// Size of the explaining message of getLogMask.
constexpr size_t kMaskMsgSize = 512;

struct MaskState {
    // Until a mask is set this is 0, and the level test in log.cpp then lets no message through.
    int logmask = 0;
    char maskMsg[kMaskMsgSize] = {};
};

// The flag bytes behind logclassArray; a plain array so that the pointer is
// valid before any dynamic initialisation runs.
char classFlags[LOG_CLASS_SLOTS];

MaskState &state() {
    static MaskState s;
    return s;
}

struct MaskName {
    const char *name;
    int mask;
};

// Each mask is 2^(level+1) - 1, the bits of that level and of all the more severe ones: LOG_ERR is
// level 3, so 15 has bits 0 to 3.
const MaskName kMasks[] = {
    {"LOG_EMERG", 1},     {"LOG_ALERT", 3},     {"LOG_CRIT", 7},    {"LOG_ERR", 15},
    {"LOG_WARNING", 31},  {"LOG_NOTICE", 63},   {"LOG_INFO", 127},  {"LOG_DEBUG", 255},
    {"LOG_DEBUG1", 511},  {"LOG_DEBUG2", 1023}, {"LOG_DEBUG3", 2047},
};

constexpr int kDefaultMask = 31;
constexpr int kTraceMask = 255;

// The slot tells words apart where the bit cannot: MEMORY and WTM share bit 14 but have slots 17
// and 16. Words with bits 0 show only in the slot flags.
struct ClassWord {
    const char *name;
    unsigned bits;
    int slot;
};

// Every LC_ word has an LC2_ twin of equal effect; both are listed.
#define VQ_CLASS(word, bit, slot) {"LC_" #word, 1u << (bit), slot}, {"LC2_" #word, 1u << (bit), slot}
#define VQ_SLOT(word, slot) {"LC2_" #word, 0u, slot}

// Every slot indexes classFlags, so LOG_CLASS_SLOTS must stay above the highest one here, 68.
const ClassWord kClasses[] = {
    VQ_CLASS(SCHED, 0, 1),     VQ_CLASS(EXEC, 1, 2),        VQ_CLASS(TRACE, 2, 3),
    VQ_CLASS(COMM, 3, 4),      VQ_CLASS(XDR, 4, 5),         VQ_CLASS(CHKPNT, 5, 6),
    VQ_CLASS(FILE, 7, 9),      VQ_CLASS(AFS, 8, 10),        VQ_CLASS(AUTH, 9, 11),
    VQ_CLASS(HANG, 10, 12),    VQ_CLASS(FARLINK, 11, 13),   VQ_CLASS(SIGNAL, 12, 14),
    VQ_CLASS(DCE, 13, 15),     VQ_CLASS(WTM, 14, 16),       VQ_CLASS(MEMORY, 14, 17),
    VQ_CLASS(SYS, 15, 18),     VQ_CLASS(JLIMIT, 16, 19),    VQ_CLASS(FAIR, 17, 20),
    VQ_CLASS(PREEMPT, 18, 21), VQ_CLASS(PEND, 19, 22),      VQ_CLASS(XEVENTD, 20, 23),
    VQ_CLASS(LOADINDX, 21, 24), VQ_CLASS(RESOURCE, 21, 25), VQ_CLASS(JGRP, 22, 26),
    VQ_CLASS(JARRAY, 23, 27),  VQ_CLASS(MPI, 24, 28),       VQ_CLASS(EKIO, 25, 29),
    VQ_CLASS(M_LOG, 26, 30),   VQ_CLASS(PERFM, 27, 31),     VQ_CLASS(EVLOG, 28, 32),
    VQ_CLASS(HPC, 29, 33),     VQ_CLASS(SEATBRK, 30, 34),   VQ_CLASS(XDRVERSION, 31, 35),
    VQ_CLASS(ADVRSV, 28, 37),  VQ_CLASS(RESREQ, 26, 38),
    VQ_SLOT(USER1, 39),        VQ_SLOT(USER2, 40),          VQ_SLOT(SCHMOD_DEFAULT, 41),
    VQ_SLOT(SCHMOD_FCFS, 42),  VQ_SLOT(SCHMOD_FAIRSHARE, 43), VQ_SLOT(SCHMOD_LIMIT, 44),
    VQ_SLOT(SCHMOD_PARALLEL, 45), VQ_SLOT(SCHMOD_RESERVE, 46), VQ_SLOT(SCHMOD_FL, 47),
    VQ_SLOT(SCHMOD_PREEMPTION, 48), VQ_SLOT(SCHMOD_ADVRSV, 49), VQ_SLOT(SCHMOD_PS, 50),
    VQ_SLOT(SCHMOD_APS, 51),   VQ_SLOT(SCHMOD_CPUSET, 52),  VQ_SLOT(GUARANTEE, 53),
    VQ_SLOT(INTERNAL_TEST, 54), VQ_SLOT(LIVECONF, 55),      VQ_SLOT(PERFTIME, 56),
    VQ_SLOT(FL_RESOURCE, 57),  VQ_SLOT(KRB, 59),            VQ_SLOT(VC, 60),
    VQ_SLOT(CGROUP, 61),       VQ_SLOT(TOPOLOGY, 62),       VQ_SLOT(AFFINITY, 63),
    VQ_SLOT(VQD_WV, 64),       VQ_SLOT(G_FAIR, 65),         VQ_SLOT(HOST_POWER, 66),
    VQ_SLOT(FANOUT, 67),       VQ_SLOT(QZLAUNCH, 68),
};

#undef VQ_CLASS
#undef VQ_SLOT

}  // namespace

char *logclassArray = classFlags;

// The match is exact and case-sensitive. A null name gives the default silently, while an empty
// one counts as invalid and yields a message. That message lives in the module's buffer until a
// later call overwrites it.
int getLogMask(char **msg, const char *name) {
    MaskState &s = state();
    if (msg)
        *msg = nullptr;
    if (!name)
        return kDefaultMask;
    for (const MaskName &m : kMasks)
        if (strcmp(name, m.name) == 0)
            return m.mask;
    if (strcmp(name, "LOG_TRACE") == 0) {
        snprintf(s.maskMsg, sizeof s.maskMsg, "%s",
                 "Kio not supported the log mask setting of LOG_TRACE. The log mask has now "
                 "been automatically set to LOG_DEBUG.");
        if (msg)
            *msg = s.maskMsg;
        return kTraceMask;
    }
    const char *file = rukEnabled ? "ruk.conf" : "vqd.conf";
    const char *key = rukEnabled ? "RUK_LOG_MASK" : "VQD_LOG_MASK";
    const char *fmt = _i18n_msg_get(nullptr, VQ_NL_SETN, 5950,
                                    "Invalid log mask %s defined in the %s file, system will "
                                    "default to %s. To change the log mask, modify the %s "
                                    "setting in the %s file.");
    // The name may come from the environment: it is cut so that the whole
    // message, with the key to correct at its end, fits the buffer.
    int fixed = snprintf(nullptr, 0, fmt, "", file, "LOG_WARNING", key, file);
    // The text comes from the message catalogue, so its length is measured with an empty name
    // first. If that gives 200, the name may take 512 - 1 - 200 = 311 characters; if the text
    // alone does not fit, the name is left out.
    size_t room = fixed >= 0 && (size_t)fixed < sizeof s.maskMsg ? sizeof s.maskMsg - 1 - fixed : 0;
    char shown[kMaskMsgSize];
    size_t n = strnlen(name, room);
    memcpy(shown, name, n);
    shown[n] = '\0';
    snprintf(s.maskMsg, sizeof s.maskMsg, fmt, shown, file, "LOG_WARNING", key, file);
    if (msg)
        *msg = s.maskMsg;
    return kDefaultMask;
}

// Unlike setCurLogMask_, this also passes the mask on to the system log at once.
int vq_setlogmask(int mask) {
    state().logmask = mask;
    return vqsl_setlogmask(mask);
}

// LOG_TRACE is refused here, although getLogMask maps it to a mask.
int isLogMaskValid(const char *name) {
    if (!name)
        return 0;
    for (const MaskName &m : kMasks)
        if (strcmp(name, m.name) == 0)
            return 1;
    return 0;
}

int checkLogMask(int level) {
    int mask = state().logmask;
    // 2^(level+1) - 1, which is 0 or less for negative levels and beyond
    // every int for levels of 31 and above.
    if (level < 0)
        return mask >= 0;
    if (level >= 31)
        return 0;
    // The whole mask is compared as a number: level 3 needs at least 15. Level 30 shifts to 2^31,
    // which an int cannot hold, hence the long long.
    return (long long)mask >= (1LL << (level + 1)) - 1;
}

int getCurLogMask(void) { return state().logmask; }

void setCurLogMask_(int mask) { state().logmask = mask; }

// Each call starts from nothing, so classes from an earlier call do not linger. Unknown words are
// skipped and repeated ones change nothing.
int getLogClass_(const char *classes, const char *timing) {
    timinglevel = 0;
    logclass = 0;
    memset(classFlags, 0, sizeof classFlags);
    logclassArray = classFlags;

    if (timing && isint_(timing))
        timinglevel = (int)strtol(timing, nullptr, 10);

    unsigned bits = 0;
    if (classes) {
        char *cursor = const_cast<char *>(classes);
        const char *word;
        while ((word = getNextWord_(&cursor)) != nullptr) {
            for (const ClassWord &c : kClasses) {
                if (strcmp(word, c.name) == 0) {
                    // The flag is the character '1', not the number 1. LC_MEMORY sets slot 17 and
                    // bit 14, whereas LC2_KRB sets slot 59 and no bit.
                    classFlags[c.slot] = '1';
                    bits |= c.bits;
                    break;
                }
            }
        }
    }
    // XDRVERSION uses bit 31, so the bits are gathered unsigned and logclass turns negative when
    // it is chosen.
    logclass = (int)bits;
    ns_setLogClass(logclass);
    return 0;
}

int getCurLogClass(void) { return logclass; }

void resetLogMask_(void) {
    MaskState &s = state();
    s.logmask = 0;
    s.maskMsg[0] = '\0';
    memset(classFlags, 0, sizeof classFlags);
    logclassArray = classFlags;
    logclass = 0;
    timinglevel = 0;
}
