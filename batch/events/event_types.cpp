/*
 * Translates event type names to record codes and back, and gives the kind stored with each code.
 * One constant table indexed by code holds the names and kinds, and a hash index over it is built
 * on the first look-up by name. Look-ups by name go through that index, while look-ups by code
 * check the range and read the table directly. Only getEventTypeAndKind sets vqberrno; the other
 * functions report failure through their return value alone.
 */
#include "batch/events/event_types.h"

#include <cstdint>
#include <cstring>

#include "batch/core/batch_errno.h"

namespace {

const int E_UNKNOWN_EVENT = 45;

struct EventType {
    const char *name;  // null for the codes no line can carry
    int kind;
};

// Indexed by record code.
const EventType kTypes[EVENT_TYPE_MAX + 1] = {
    {nullptr, 0},
    {"JOB_NEW", 1},
    {"JOB_START", 1},
    {"JOB_STATUS", 1},
    {"JOB_SWITCH", 1},
    {"JOB_MOVE", 1},
    {"QUEUE_CTRL", 0},
    {"HOST_CTRL", 0},
    {"HBD_DIE", 0},
    {"UNFULFILL", 0},
    {"JOB_FINISH", 1},
    {"LOAD_INDEX", 0},
    {"CHKPNT", 1},
    {"MIG", 1},
    {"PRE_EXEC_START", 1},
    {"HBD_START", 0},
    {"JOB_ROUTE", 1},
    {"JOB_MODIFY", 1},
    {"JOB_SIGNAL", 1},
    {"CAL_NEW", 0},
    {"CAL_MODIFY", 0},
    {"CAL_DELETE", 0},
    {"JOB_FORWARD", 1},
    {"JOB_ACCEPT", 1},
    {"JOB_STAT_ACK", 1},
    {"JOB_EXECUTE", 1},
    {"JOB_MSG", 1},
    {"JOB_MSG_ACK", 1},
    {"JOB_REQUEUE", 1},
    {"JOB_OCCUPY_REQ", 1},
    {"JOB_VACATED", 1},
    {nullptr, 0},
    {"JOB_SIGACT", 1},
    {nullptr, 0},
    {"NBD_JOB_STATUS", 1},
    {"JOB_START_ACCEPT", 1},
    {"CAL_UNDELETE", 0},
    {"JOB_CLEAN", 1},
    {"JOB_EXCEPTION", 1},
    {"GRP_ADD", 0},
    {"GRP_MOD", 0},
    {"GRP_CTRL", 0},
    {"JOB_FORCE", 1},
    {"LOG_SWITCH", 0},
    {"JOB_MODIFY2", 1},
    {"GRP_STATUS", 0},
    {"JOB_ATTR_SET", 1},
    {"JOB_EXT_MSG", 1},
    {"JOB_ATTA_DATA", 1},
    {"JOB_CHUNK", 0},
    {"NBD_UNREPORTED_STATUS", 0},
    {"EVENT_ADRSV_FINISH", 0},
    {"EVENT_HGHOST_CTRL", 0},
    {"CPUPROFILE_STATUS", 0},
    {nullptr, 0},
    {"JOB_RUN_RUSAGE", 0},
    {nullptr, 0},
    {nullptr, 0},
    {"METRIC_LOG", 0},
    {"TASK_FINISH", 1},
    {"JOB_RESIZE_NOTIFY_START", 1},
    {"JOB_RESIZE_NOTIFY_ACCEPT", 1},
    {"JOB_RESIZE_NOTIFY_DONE", 1},
    {"JOB_RESIZE_RELEASE", 1},
    {"JOB_RESIZE_CANCEL", 1},
    {"JOB_RESIZE", 1},
    {nullptr, 0},
    {nullptr, 0},
    {"JOB_FINISH2", 1},
    {"JOB_STARTLIMIT", 1},
    {"JOB_STATUS2", 1},
    {"JOB_PENDING_REASONS", 1},
    {"JOB_SWITCH2", 1},
    {"JOB_ACCEPTACK", 1},
    {"JOB_PROVISION_START", 1},
    {"JOB_PROVISION_END", 1},
    {"JOB_FANOUT_INFO", 1},
};

}  // namespace

// An unknown or null name gives -1 with *kind set to 0 and vqberrno set; on success vqberrno is
// left as it was. A caller that needs only the code may pass a null kind.
int getEventTypeAndKind(const char *name, int *kind) {
    int dummy;
    if (kind == nullptr) kind = &dummy;
    int code = eventTypeCode_(name);
    if (code > 0) {
        *kind = kTypes[code].kind;
        return code;
    }
    *kind = 0;
    vqberrno = E_UNKNOWN_EVENT;
    return -1;
}

// A result of 0 is ambiguous: codes out of range, codes without a name and named ones such as
// QUEUE_CTRL all give it.
int getEventKind(int type) {
    if (type < 1 || type > EVENT_TYPE_MAX) return 0;
    return kTypes[type].kind;
}

namespace {

// The names by code in an open-addressed table: every line of an event file
// is looked up, so a look-up hashes the name once and compares one or two
// names.
class NameIndex {
   public:
    NameIndex() {
        for (int code = 1; code <= EVENT_TYPE_MAX; code++) {
            const char *name = kTypes[code].name;
            if (name == nullptr) continue;
            const size_t len = strlen(name);
            size_t i = hash(name, len) & kMask;
            while (slots_[i].code != 0) i = (i + 1) & kMask;
            // Both values are stored in one byte, so codes and name lengths must stay below 256.
            slots_[i] = {static_cast<unsigned char>(code), static_cast<unsigned char>(len)};
        }
    }
    int find(const char *name, size_t len) const {
        if (len == 0) return -1;
        // The probe ends only at a match or a free slot, so the table must never fill up.
        for (size_t i = hash(name, len) & kMask;; i = (i + 1) & kMask) {
            const Slot &s = slots_[i];
            if (s.code == 0) return -1;
            if (s.len == len && same(kTypes[s.code].name, name, len)) return s.code;
        }
    }

   private:
    // Names of 8 to 16 characters (most) compared as two words that may
    // overlap.
    static bool same(const char *a, const char *b, size_t len) {
        // Shorter names would be read past their ends by the 8-byte copies. At length 9 the words
        // cover bytes 0-7 and 1-8; beyond 16 a gap would open between them.
        if (len < 8 || len > 16) return memcmp(a, b, len) == 0;
        uint64_t a0, a1, b0, b1;
        memcpy(&a0, a, 8);
        memcpy(&b0, b, 8);
        memcpy(&a1, a + len - 8, 8);
        memcpy(&b1, b + len - 8, 8);
        return ((a0 ^ b0) | (a1 ^ b1)) == 0;
    }
    struct Slot {
        unsigned char code;  // 0: free
        unsigned char len;
    };
    static constexpr size_t kSlots = 256;  // over three times the names
    static constexpr size_t kMask = kSlots - 1;
    // The length and the characters at three places: the names differ
    // mostly near their ends.
    static size_t hash(const char *s, size_t len) {
        const auto at = [s](size_t i) { return static_cast<size_t>(static_cast<unsigned char>(s[i])); };
        // The length must not be 0, which find rules out. For one character len - 2 wraps around
        // and position 0 is used instead. "MIG" gives 21 + 71 * 31 + 73 * 3 + 73 = 2514, so its
        // probe starts at slot 210.
        return len * 7 + at(len - 1) * 31 + at(len - 2 < len ? len - 2 : 0) * 3 + at(len / 2);
    }
    Slot slots_[kSlots] = {};
};

const NameIndex &nameIndex() {
    static const NameIndex index;
    return index;
}

}  // namespace

int eventTypeCode_(const char *name) {
    if (name == nullptr) return -1;
    return eventTypeCodeN_(name, strlen(name));
}

// Reads no more than len bytes, so the name may be a piece of a longer line without a NUL.
int eventTypeCodeN_(const char *name, size_t len) {
    if (name == nullptr) return -1;
    return nameIndex().find(name, len);
}

// Null also for codes within the range that have no name, such as 31.
const char *eventTypeName_(int type) {
    if (type < 1 || type > EVENT_TYPE_MAX) return nullptr;
    return kTypes[type].name;
}
