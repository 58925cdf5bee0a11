// Affinity allocation string; see batch/extras/affinity_string.h.
#include "batch/extras/affinity_string.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "batch/extras/affinity_copy.h"

namespace {

// Puts a terminator over one separator for the life of the guard.
class Cut {
public:
    // The text must be writable, because the separator is overwritten in place. The old character
    // is kept in saved_ before the terminator goes in.
    explicit Cut(char *at) : at_(at), saved_(*at) { *at_ = '\0'; }
    // Runs on early returns too, so a parser that fails halfway still hands its caller the text as
    // it got it. Cuts nest: each level cuts inside the piece its caller has already cut, and the
    // inner one is undone first.
    ~Cut() { *at_ = saved_; }
    Cut(const Cut &) = delete;
    Cut &operator=(const Cut &) = delete;

private:
    char *at_;
    char saved_;
};

void logMsg(int num, const char *text, const char *routine) {
    vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 13, num, text), routine);
}
template <typename... A>
void logMsg(int num, const char *text, const char *routine, A... args) {
    vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 13, num, text), routine, args...);
}
void logNoMem(const char *routine, const char *call) {
    // The %m reports errno, so call this right after the failed allocation, before anything else
    // can change errno.
    vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 2, "%s: %s() failed, %m."), routine, call);
}

// A decimal number as atoi reads it.
int decimal(const char *s) { return static_cast<int>(strtol(s, nullptr, 10)); }

// The type code of a letter; -1 for none. `withNone` accepts "o".
int typeOfLetter(char c, bool withNone) {
    // Real codes are zero or more, so callers test for a negative result. A '\0' from a text that
    // ended too early also falls to the default and is reported as a wrong letter.
    switch (c) {
        case 'c':
            return 4;
        case 'n':
            return 2;
        case 's':
            return 3;
        case 't':
            return 5;
        case 'o':
            return withNone ? 0 : -1;
        default:
            return -1;
    }
}

// Codes without a letter print as "?", which does not read back.
char letterOfType(int code) {
    // Keep this the inverse of typeOfLetter: a letter added to one switch needs its case in the
    // other, or text written by convertAffinityAlloc2Str no longer parses to the same tree.
    switch (code) {
        case 0:
            return 'o';
        case 2:
            return 'n';
        case 3:
            return 's';
        case 4:
            return 'c';
        case 5:
            return 't';
        default:
            return '?';
    }
}

// Adds one zeroed element to a growable array of capacity *cap (starting at
// `first`, doubling); null when it cannot grow (logged for `routine`).
template <typename T>
T *addElem(T **arr, int32_t *count, int *cap, int first, const char *routine) {
    // Callers start with *cap at 0 and *arr null, and this branch sets the real capacity. An array
    // that already holds elements cannot be passed in with a fresh *cap, since the growth below
    // would work from 0.
    if (*arr == nullptr) {
        *arr = static_cast<T *>(calloc(static_cast<size_t>(first), sizeof(T)));
        if (*arr == nullptr) {
            logNoMem(routine, "calloc");
            return nullptr;
        }
        *cap = first;
    } else if (*count + 1 > *cap) {
        // With `first` 4, the fifth element finds count + 1 = 5 above 4 and grows the array to 8.
        // The result goes to a separate pointer so that on failure *arr still owns the old block
        // and the tree can be released.
        T *grown = static_cast<T *>(realloc(*arr, static_cast<size_t>(*cap) * 2 * sizeof(T)));
        if (grown == nullptr) {
            logNoMem(routine, "realloc");
            return nullptr;
        }
        // realloc leaves the new half undefined. It is zeroed because the parsers rely on null
        // pointers and zero counts in a new element, and so does the release of a half-filled
        // tree.
        memset(grown + *cap, 0, static_cast<size_t>(*cap) * sizeof(T));
        *arr = grown;
        *cap *= 2;
    }
    // The element counts from now on, before its caller has filled it. The pointer holds only
    // until the next call on the same array, which may move the block.
    return &(*arr)[(*count)++];
}

}  // namespace

// Splits a path such as "/0/1" at its slashes and appends one id per piece, here 0 and then 1. On
// failure the ids read so far stay in `pu` for the caller to release.
int parseAffinityAlloc4PU(char *text, AffinityPUData *pu) {
    static const char kRoutine[] = "parseAffinityAlloc4PU";
    if (text == nullptr || *text == '\0') {
        logMsg(6144, "%s: input string is NULL or zero-length", kRoutine);
        return -1;
    }
    int cap = 0;
    // Steps over the leading slash, so that the first piece starts at the first id.
    char *piece = text + 1;
    for (;;) {
        char *slash = strchr(piece, '/');
        // Refuses an empty id: "/0/" leaves an empty last piece, and in "/0//1" the second piece
        // starts at a slash. Nothing is logged here; parseAffinityAllocField reports the whole
        // group.
        if (piece[0] == '\0' || piece == slash) return -1;
        uint16_t *id = addElem(&pu->ids, &pu->numIds, &cap, 4, kRoutine);
        // Ids are kept in 16 bits, so only 0 to 65535 are stored unchanged. No cut is needed for
        // the number, as the conversion stops at the next slash.
        if (id == nullptr) return -1;
        *id = static_cast<uint16_t>(decimal(piece));
        if (slash == nullptr) return 0;
        piece = slash + 1;
    }
}

// Splits "/0/0/0,/0/0/1" at the commas and gives each piece to parseAffinityAlloc4PU. A trailing
// or doubled comma yields an empty piece, which that function rejects, so the whole list fails.
int parseAffinityAlloc4PUList(char *text, int32_t *numPUs, AffinityPUData **pus) {
    static const char kRoutine[] = "parseAffinityAlloc4PUList";
    if (text == nullptr || *text == '\0') {
        logMsg(6144, "%s: input string is NULL or zero-length", kRoutine);
        return -1;
    }
    int cap = 0;
    char *piece = text;
    for (;;) {
        char *comma = strchr(piece, ',');
        AffinityPUData *pu = addElem(pus, numPUs, &cap, 8, kRoutine);
        if (pu == nullptr) return -1;
        int rc;
        if (comma != nullptr) {
            // The cut keeps strchr in the callee from finding slashes of the next unit. It ends
            // with this block, and the comma is back before the loop moves past it.
            Cut cut(comma);
            rc = parseAffinityAlloc4PU(piece, pu);
        } else {
            rc = parseAffinityAlloc4PU(piece, pu);
        }
        if (rc != 0) return -1;
        if (comma == nullptr) return 0;
        piece = comma + 1;
    }
}

// Reads one subtask without its closing ';', which parseAffinityAlloc4Task has cut off. For
// "/0/0/0:c:o:1" the part before the first colon is the unit list, and the fields behind it are
// read at fixed offsets.
int parseAffinityAlloc4Subtask(char *text, AffinitySubtaskData *sub) {
    static const char kRoutine[] = "parseAffinityAlloc4Subtask";
    if (text == nullptr || *text == '\0') {
        logMsg(6144, "%s: input string is NULL or zero-length", kRoutine);
        return -1;
    }
    char *colon = strchr(text, ':');
    if (colon == nullptr) {
        logMsg(7409, "%s: cannot find the delimiter ':' in the string <%s>", kRoutine, text);
        return -1;
    }
    {
        Cut cut(colon);
        if (parseAffinityAlloc4PUList(text, &sub->numPUs, &sub->pus) != 0) return -1;
    }
    // In "c:o:1" the unit type is at offset 0, the exclusive type at 2 and the count from 4 on,
    // giving codes 4 and 0 and the count 1.
    const char *after = colon + 1;
    size_t rest = strlen(after);
    if ((sub->puType = typeOfLetter(after[0], false)) < 0) {
        logMsg(7410, "%s: incorrect processor unit type <%c>. Type must be one of 'n', 's', 'c' or 't'",
               kRoutine, after[0]);
        return -1;
    }
    // The length is tested first because offset 2 lies past the terminator when fewer than two
    // characters follow the colon. A missing letter then fails as '\0'.
    char excl = rest >= 3 ? after[2] : '\0';
    if (rest < 3 || (sub->exclType = typeOfLetter(excl, true)) < 0) {
        logMsg(
            7411,
            "%s: incorrect exclusive processor unit type <%c>. Type must be one of 'n', 's', 'c', 't' or 'o'",
            kRoutine, excl);
        return -1;
    }
    // With exactly four characters, as in "c:o:", offset 4 is the terminator and the count reads
    // as 0. With three, offset 4 would be outside the string, hence the test.
    sub->count = rest >= 4 ? decimal(after + 4) : 0;
    return 0;
}

int parseAffinityAlloc4Task(char *text, AffinityTaskData *task) {
    static const char kRoutine[] = "parseAffinityAlloc4Task";
    if (text == nullptr || *text == '\0') {
        logMsg(6144, "%s: input string is NULL or zero-length", kRoutine);
        return -1;
    }
    char *semi = strchr(text, ';');
    if (semi == nullptr) {
        logMsg(7407, "%s: cannot find the delimiter ';' in the string <%s>.", kRoutine, text);
        return -1;
    }
    // Needs no cut: the conversion stops at the ';', so "-1;/0/1/0:c:o:1;" gives -1.
    task->numaId = decimal(text);
    task->auxCount = 0;
    task->auxData = nullptr;
    int cap = 0;
    for (char *p = semi + 1; *p != '\0';) {
        char *end = strchr(p, ';');
        // Each subtask must end in ';'. Text behind the last one is ignored, and if no subtask
        // ended that way the check after the loop fails the task.
        if (end == nullptr) break;
        AffinitySubtaskData *sub = addElem(&task->subtasks, &task->numSubtasks, &cap, 8, kRoutine);
        if (sub == nullptr) return -1;
        // Lasts until the end of the iteration, which is after `p` has moved on. The next search
        // starts behind this separator, so it does not matter that the ';' returns only then.
        Cut cut(end);
        if (parseAffinityAlloc4Subtask(p, sub) != 0) return -1;
        p = end + 1;
    }
    if (task->numSubtasks == 0) {
        logMsg(7408, "%s: cannot find subtask information in the string <%s>.", kRoutine, text);
        return -1;
    }
    return 0;
}

// For "512.00;hostA(0;...)(-1;...)" takes the size up to the first ';', the name up to the first
// '(' and then one task per pair of parentheses. A host without a '(' is an error, so success
// means at least one task.
int parseAffinityAlloc4Host(char *text, AffinityHostData *host) {
    static const char kRoutine[] = "parseAffinityAlloc4Host";
    if (text == nullptr || *text == '\0') {
        logMsg(6144, "%s: input string is NULL or zero-length", kRoutine);
        return -1;
    }
    char *semi = strchr(text, ';');
    if (semi == nullptr) {
        logMsg(7400, "%s: cannot find the delimiter ';' in the string <%s>.", kRoutine, text);
        return -1;
    }
    host->memSize = static_cast<float>(atof(text));
    char *name = semi + 1;
    char *open = strchr(name, '(');
    if (open == nullptr) {
        logMsg(7404, "%s: cannot find the delimiter '(' in the string <%s>.", kRoutine, name);
        return -1;
    }
    host->hostRef = nullptr;
    // Copies just the characters before the '(', five for "hostA". The copy belongs to the host
    // and outlives the text.
    if ((host->hostName = strndup(name, static_cast<size_t>(open - name))) == nullptr) {
        logNoMem(kRoutine, "strdup");
        return -1;
    }
    int cap = 0;
    for (char *p = name; *p != '\0';) {
        char *o = strchr(p, '(');
        if (o == nullptr) break;
        // The search starts at the '(' so that a ')' further left cannot be taken as its partner.
        // Parentheses do not nest: the first ')' ends the task.
        char *c = strchr(o, ')');
        if (c == nullptr) {
            logMsg(7405, "%s: cannot find the matching delimiter ')' in the string <%s>.", kRoutine, o);
            return -1;
        }
        AffinityTaskData *task = addElem(&host->tasks, &host->numTasks, &cap, 8, kRoutine);
        if (task == nullptr) return -1;
        Cut cut(c);
        if (parseAffinityAlloc4Task(o + 1, task) != 0) return -1;
        p = c + 1;
    }
    return 0;
}

// Reads the inside of one "{...}" group. The record is stored in *entry before anything is
// checked, so on failure it stays there, partly filled, and the caller's release of the tree
// reaches it.
int parseAffinityAlloc4Resreq(char *text, AffinityResReqData **entry) {
    static const char kRoutine[] = "parseAffinityAlloc4Resreq";
    *entry = nullptr;
    if (text == nullptr || *text == '\0') return 0;
    AffinityResReqData *e = static_cast<AffinityResReqData *>(calloc(1, sizeof *e));
    if (e == nullptr) {
        logNoMem(kRoutine, "calloc");
        return -1;
    }
    *entry = e;
    if ((e->level = typeOfLetter(text[0], true)) < 0) {
        logMsg(6149, "%s: the first character <%c> in the string <%s> must be one of 'n', 's', 'c' or 't'.",
               kRoutine, text[0], text);
        return -1;
    }
    // Skips the level letter and the character after it. A text of one letter has only its
    // terminator there, and stepping two would leave the string. For "c;1;[..." the rest starts at
    // "1;[".
    char *rest = text[1] == '\0' ? text + 1 : text + 2;
    char *semi = strchr(rest, ';');
    if (semi == nullptr) {
        logMsg(7400, "%s: cannot find the delimiter ';' in the string <%s>.", kRoutine, rest);
        return -1;
    }
    e->memPolicy = decimal(rest);
    // A '[' must follow the policy directly, so a group that is not empty needs at least one host
    // to parse.
    if (semi[1] != '[') {
        logMsg(7401, "%s: cannot find the delimiter '[' in the string <%s>.", kRoutine, semi);
        return -1;
    }
    int cap = 0;
    for (char *p = semi + 1; *p != '\0';) {
        char *o = strchr(p, '[');
        if (o == nullptr) break;
        char *c = strchr(o, ']');
        if (c == nullptr) {
            logMsg(7402, "%s: cannot find the matching delimiter ']' in the string <%s>.", kRoutine, o);
            return -1;
        }
        AffinityHostData *host = addElem(&e->hosts, &e->numHosts, &cap, 16, kRoutine);
        if (host == nullptr) return -1;
        // The host text ends at its ']' for as long as parseAffinityAlloc4Host runs; otherwise its
        // search for '(' would run on into the tasks of the next host.
        Cut cut(c);
        if (parseAffinityAlloc4Host(o + 1, host) != 0) return -1;
        p = c + 1;
    }
    return 0;
}

// Builds the tree from the top down, one entry per "{...}" group. Errors past this point set `ok`
// and meet at the end, where the partial tree is released, so callers get a complete tree or null.
AffinityJobData *parseAffinityAllocField(char *text) {
    static const char kRoutine[] = "parseAffinityAllocField";
    if (text == nullptr || *text == '\0') {
        logMsg(6144, "%s: input string is NULL or zero-length", kRoutine);
        return nullptr;
    }
    AffinityJobData *tree = static_cast<AffinityJobData *>(calloc(1, sizeof *tree));
    if (tree == nullptr) {
        logNoMem(kRoutine, "calloc");
        return nullptr;
    }
    bool ok = true;
    int cap = 0;
    // Text before the first '{' is skipped, but a text without any is an error rather than an
    // empty tree.
    char *p = strchr(text, '{');
    if (p == nullptr) {
        logMsg(6145, "%s: cannot find '{' in the affinity allocation string <%s>.", kRoutine, text);
        ok = false;
    }
    while (ok && *p != '\0') {
        char *o = strchr(p, '{');
        if (o == nullptr) break;
        char *c = strchr(o, '}');
        if (c == nullptr) {
            logMsg(6146, "%s: cannot find the matching '}' in the affinity allocation string <%s>.", kRoutine,
                   o);
            ok = false;
            break;
        }
        AffinityResReqData **entry = addElem(&tree->resReqs, &tree->numResReq, &cap, 4, kRoutine);
        if (entry == nullptr) {
            ok = false;
            break;
        }
        int rc;
        {
            Cut cut(c);
            rc = parseAffinityAlloc4Resreq(o + 1, entry);
        }
        if (rc != 0) {
            logMsg(6147, "%s: parsing failed for the substring <%s> in the affinity allocation.", kRoutine,
                   o);
            ok = false;
            break;
        }
        p = c + 1;
    }
    if (ok) return tree;
    // Releases what the tree owns, while the record itself is freed separately, the same two steps
    // a caller takes for a finished tree.
    freeupAffinityJobData(tree);
    free(tree);
    return nullptr;
}

// Walks the tree and writes the separators where the parsers look for them. Null arrays count as
// empty whatever their count says, so a partly filled tree can be printed.
char *convertAffinityAlloc2Str(const AffinityJobData *tree) {
    std::string out;
    try {
        out.reserve(512);
        // Holds one formatted piece at a time. The longest is a memory size: a float has at most
        // 39 digits before the point, which fits with the brackets and decimals. Host names can
        // have any length and are appended directly.
        char num[64];
        for (int i = 0; tree != nullptr && tree->resReqs != nullptr && i < tree->numResReq; i++) {
            const AffinityResReqData *e = tree->resReqs[i];
            if (e == nullptr) {
                // A null entry keeps its place as "{}", which parseAffinityAlloc4Resreq turns back
                // into null, so the positions of later entries do not shift.
                out += "{}";
                continue;
            }
            snprintf(num, sizeof num, "{%c;%d;", letterOfType(e->level), e->memPolicy);
            out += num;
            for (int h = 0; e->hosts != nullptr && h < e->numHosts; h++) {
                const AffinityHostData &host = e->hosts[h];
                snprintf(num, sizeof num, "[%.2f;", static_cast<double>(host.memSize));
                out += num;
                if (host.hostName != nullptr) out += host.hostName;
                for (int t = 0; host.tasks != nullptr && t < host.numTasks; t++) {
                    const AffinityTaskData &task = host.tasks[t];
                    snprintf(num, sizeof num, "(%d;", task.numaId);
                    out += num;
                    for (int s = 0; task.subtasks != nullptr && s < task.numSubtasks; s++) {
                        const AffinitySubtaskData &sub = task.subtasks[s];
                        for (int u = 0; sub.pus != nullptr && u < sub.numPUs; u++) {
                            // Commas go between units only, since a trailing one would fail in
                            // parseAffinityAlloc4PUList. Two units of type 4 with exclusive type 0
                            // and count 1 give "/0/0/0,/0/0/1:c:o:1;".
                            if (u > 0) out += ',';
                            for (int d = 0; sub.pus[u].ids != nullptr && d < sub.pus[u].numIds; d++) {
                                snprintf(num, sizeof num, "/%u", static_cast<unsigned>(sub.pus[u].ids[d]));
                                out += num;
                            }
                        }
                        snprintf(num, sizeof num, ":%c:%c:%d;", letterOfType(sub.puType),
                                 letterOfType(sub.exclType), sub.count);
                        out += num;
                    }
                    out += ')';
                }
                out += ']';
            }
            out += '}';
        }
    } catch (const std::bad_alloc &) {
        logNoMem("convertAffinityAlloc2Str", "realloc");
        return nullptr;
    }
    // Copied to a malloc block because the caller releases it with free. The extra byte takes the
    // terminator, so an empty result is still a valid string.
    char *text = static_cast<char *>(malloc(out.size() + 1));
    if (text == nullptr) {
        logNoMem("convertAffinityAlloc2Str", "calloc");
        return nullptr;
    }
    memcpy(text, out.c_str(), out.size() + 1);
    return text;
}
