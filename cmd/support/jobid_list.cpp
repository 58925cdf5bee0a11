/*
 * Turns job words from a command line into 64-bit identifiers and picks option words out of
 * argument vectors. Job words pass through parseJobIdWord, which yields a number and a linked list
 * of index ranges from the idxparse scanner; the public routines then check that list for open
 * ends and size before expanding it and dropping repeats. getSpecJobIds applies this to the
 * operands from optind on and collects into the global g_spec, and getJobIds falls back to a query
 * of the master when that collects nothing. Both keep their result arrays in globals between
 * calls, so a second call invalidates the first result. A range list is freed by whoever received
 * it from the parser.
 */
#include "cmd/support/jobid_list.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/conf/expr_scanner.h"
#include "base/conf/job_index.h"
#include "base/hosts/cluster_info.h"
#include "base/runtime/hash_table.h"
#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/str_util.h"
#include "base/runtime/twobyte.h"
#include "batch/core/batch_errno.h"
#include "batch/core/job_id.h"
#include "batch/core/hbd_call.h"
#include "batch/core/job_query.h"
#include "batch/core/job_read.h"
#include "batch/core/value_check.h"
#include "batch/core/vqb_init.h"
#include "cmd/support/job_info_err.h"

namespace {

const size_t kMaxWord = 512;
// Applies only to words without a bracket; 15 digits leave room for a whole 64-bit identifier,
// which carries an array index above the job number.
const size_t kMaxPlainWord = 15;
const size_t kMaxJobNumberPart = 15;
// The end value that marks a range as open. A range written with the end 2147483647 cannot be told
// apart from an open one and is treated the same.
const int kOpenEnd = INT_MAX;
const size_t kMaxClusterName = 39;
// Job query options: all unfinished jobs; identifiers only.
const int kOptUnfinished = 0x10;
const int kOptIdsOnly = 0x80;

// Many callers use the result directly as a printf format, so a changed text must keep its
// conversions in number, type and order.
const char *msg8(int num, const char *text) { return _i18n_msg_get(vq_catd, 8, num, text); }

// Stricter than a number parse: a sign, a blank or an empty word gives false.
bool allDigits(const char *s) {
    if (*s == '\0') return false;
    for (; *s; s++) {
        if (*s < '0' || *s > '9') return false;
    }
    return true;
}

// Walks the elements of a list range by range, stopping before an index
// would pass the range's end (never wrapping past 2147483647).
template <class Fn>
void forEachIndex(const indexRange *list, Fn fn) {
    // Relies on a step of at least 1, which parseJobArrayIndex has checked; a step of 0 would
    // never end. The long long counter lets the last addition go past INT_MAX without overflow.
    for (const indexRange *r = list; r != nullptr; r = r->next) {
        for (long long i = r->start; i <= r->end; i += r->step) fn(static_cast<int>(i));
    }
}

// The number of elements a walk of the list visits (duplicates included),
// counted range by range without visiting them; the count stops growing once
// it passes `cap`.
long long walkLength(const indexRange *list, long long cap) {
    // For 1-10:2 the term is (10 - 1) / 2 + 1 = 5, for the indexes 1, 3, 5, 7 and 9. The formula
    // needs start <= end and step >= 1. The result may exceed the cap, so callers can only compare
    // it with the cap once it does.
    long long n = 0;
    for (const indexRange *r = list; r != nullptr && n <= cap; r = r->next)
        n += (static_cast<long long>(r->end) - r->start) / r->step + 1;
    return n;
}

// False, after the bad index list message, when the walk of the list would
// visit more than JOBID_LIST_MAX elements beside the `already` taken.
bool withinBound(const char *word, const indexRange *list, long long already) {
    // Repeats count towards the bound because the walk still visits them: 1-600000,400001-1000000
    // makes 1200000 steps and is refused, although it names just 1000000 distinct elements. A null
    // list has length 0 and passes.
    if (walkLength(list, JOBID_LIST_MAX) + already <= JOBID_LIST_MAX) return true;
    fprintf(stderr, msg8(1014, "%s: Bad job array index list.\n"), word);
    return false;
}

// Puts the index in the upper 32 bits and the number in the lower: 1234[5] gives 5 * 4294967296 +
// 1234 = 21474837714. The cast through uint32_t keeps a sign extension from spilling into the
// index half. Index 0 leaves the plain job number.
int64_t elementId(int number, int idx) {
    return (static_cast<int64_t>(idx) << 32) | static_cast<uint32_t>(number);
}

// Has to run before a list is walked, since an open range would otherwise be stepped through up to
// INT_MAX.
bool hasOpenRange(const indexRange *list) {
    for (const indexRange *r = list; r != nullptr; r = r->next) {
        if (r->end == kOpenEnd) return true;
    }
    return false;
}

void trace(const char *fname) {
    if (logclass & LC_TRACE) vq_syslog(LOG_DEBUG, "%s, Entering this routine ...", fname);
}

// Removes `n` words at position `at` (the terminating null moves too).
void removeWords(int *argc, char **argv, int at, int n) {
    // The condition lets i + n reach *argc, which is what carries the null down. With 5 words, at
    // 2 and n 2, argv[4] moves to 2 and the null from 5 to 3, leaving 3 words.
    for (int i = at; i + n <= *argc; i++) argv[i] = argv[i + n];
    *argc -= n;
}

}  // namespace

indexRange *parseJobArrayIndex(const char *word) {
    const char *open = twc_strchr(word, '[');
    if (open == nullptr) return nullptr;
    indexRange *list = nullptr;
    int limit = 0;
    // The scanner takes its input from this global, so it must be set before idxparse and two
    // parses cannot overlap.
    yybuff = open;
    if (idxparse(&list, &limit) != 0) {
        if (idxerrno == 2) {
            fprintf(stderr, _i18n_msg_get(vq_catd, 33, 1, "%s: %s() failed."), "parseJobArrayIndex",
                    "malloc");
        } else {
            fprintf(stderr, msg8(1014, "%s: Bad job array index list.\n"), word);
        }
        return nullptr;
    }
    // These checks establish what the walks depend on: 1 <= start <= end and step >= 1 for each
    // range. One bad range discards the whole list, so a caller never gets a partly valid one.
    for (const indexRange *r = list; r != nullptr; r = r->next) {
        bool bad = true;
        if (r->start > r->end) {
            fprintf(stderr, "%d-%d: %s.\n", r->start, r->end, msg8(1015, "Job Array index invalid range"));
        } else if (r->start < 1) {
            fprintf(stderr, "%d: %s.\n", r->start, msg8(1016, "Job Array index out of valid range"));
        } else if (r->end < 1) {
            fprintf(stderr, "%d: %s.\n", r->end, msg8(1016, "Job Array index out of valid range"));
        } else if (r->step < 1) {
            fprintf(stderr, "%d: %s.\n", r->step, msg8(1018, "Job Array index step out of valid range"));
        } else {
            bad = false;
        }
        if (bad) {
            freeIdxList(list);
            return nullptr;
        }
    }
    return list;
}

// Gives the number and, for a bracketed word, the list. A caller must be ready for number 0 with a
// null list, as the plain form accepts 0 and leaves its meaning to the caller; the bracketed form
// demands at least 1.
int parseJobIdWord(const char *word, int *jobNumber, indexRange **list, int) {
    *list = nullptr;
    const char *illegal = msg8(1008, "%s: Illegal job ID.\n");
    size_t len = strlen(word);
    bool bracket = strchr(word, '[') != nullptr;
    if (len > kMaxWord || (!bracket && len > kMaxPlainWord)) {
        fprintf(stderr, illegal, word);
        return -1;
    }
    std::string copy(word);
    // A digit string too large for an int but valid as a 64-bit integer is taken as a packed
    // identifier and rewritten in its text form, so that the code below handles both spellings
    // alike. For example 4294968530 is 4294967296 + 1234, which is element 1 of job 1234.
    if (!bracket && !isint_(copy.c_str()) && allDigits(copy.c_str()) && islongint_(copy.c_str())) {
        int64_t whole = atoi64_(copy.c_str());
        if (whole > 0) copy = vqb_jobid2str(whole);
    }
    // Searches the copy and not the word, because the rewriting above may have added a bracket the
    // word did not have.
    size_t open = copy.find('[');
    if (open == std::string::npos) {
        if (!isint_(copy.c_str()) || atoi(copy.c_str()) < 0) {
            fprintf(stderr, illegal, word);
            return -1;
        }
        *jobNumber = atoi(copy.c_str());
        return 0;
    }
    std::string number = copy.substr(0, open);
    if (number.size() > kMaxJobNumberPart) {
        fprintf(stderr, msg8(1010, "Job Id (%s) is too long.\n"), word);
        return -1;
    }
    if (!isint_(number.c_str())) {
        fprintf(stderr, illegal, word);
        return -1;
    }
    int n = atoi(number.c_str());
    if (n < 1) {
        fprintf(stderr, msg8(1012, "%s: Job ID out of valid range.\n"), word);
        return -1;
    }
    *jobNumber = n;
    *list = parseJobArrayIndex(copy.c_str());
    // The word is known to hold a bracket here, so a null list can only mean a parse failure that
    // has already been reported.
    return *list == nullptr ? -1 : 0;
}

int getOneJobId(const char *word, int64_t *jobId, int) {
    int number = 0;
    indexRange *list = nullptr;
    if (parseJobIdWord(word, &number, &list, 0) < 0) return -1;
    if (number == 0) {
        fprintf(stderr, "%s.\n", msg8(1006, "Job Id = 0 is out of valid range"));
        freeIdxList(list);
        return -1;
    }
    if (list == nullptr) {
        *jobId = number;
        return 0;
    }
    // One range that covers one index: 1234[5] passes, while 1234[5,5] is refused because it has
    // two ranges, even though they name the same element.
    bool single = list->next == nullptr && list->start == list->end && list->step == 1;
    if (!single) {
        fprintf(stderr, "%s: %s.\n", word, msg8(1007, "Illegal job array index. One element only"));
        freeIdxList(list);
        return -1;
    }
    *jobId = (static_cast<int64_t>(list->start) << 32) | static_cast<uint32_t>(number);
    freeIdxList(list);
    return 0;
}

int getJobIdList(const char *word, int64_t **jobIds) {
    int number = 0;
    indexRange *list = nullptr;
    if (parseJobIdWord(word, &number, &list, 0) < 0 || number < 1) {
        freeIdxList(list);
        return -1;
    }
    if (hasOpenRange(list)) {
        // An open range names no bounded set of elements here.
        fprintf(stderr, msg8(1014, "%s: Bad job array index list.\n"), word);
        freeIdxList(list);
        return -1;
    }
    if (!withinBound(word, list, 0)) {
        freeIdxList(list);
        return -1;
    }
    // The walk length counts repeats, so it is an upper bound on the distinct identifiers and the
    // array never has to grow. For 1234[1-3,2-4] there is room for 6 and 4 are stored.
    size_t room = list == nullptr ? 1 : static_cast<size_t>(walkLength(list, JOBID_LIST_MAX));
    auto *out = static_cast<int64_t *>(malloc(room * sizeof(int64_t)));
    if (out == nullptr) {
        freeIdxList(list);
        return -1;
    }
    size_t n = 0;
    if (list == nullptr) {
        out[n++] = number;
    } else {
        std::unordered_set<int64_t> seen;
        seen.reserve(room);
        forEachIndex(list, [&](int idx) {
            int64_t id = elementId(number, idx);
            // Only the first sighting is stored, which keeps the order in which the elements were
            // named.
            if (seen.insert(id).second) out[n++] = id;
        });
    }
    freeIdxList(list);
    *jobIds = out;
    return static_cast<int>(n);
}

// Has no withinBound check, since the walk stops by itself once `most` is reached: 1234[1-5000000]
// with a `most` of 2 takes two steps and returns 2, where getJobIdList would refuse the word.
int getJobIdCount(const char *word, int64_t *jobId, int most) {
    int number = 0;
    indexRange *list = nullptr;
    if (parseJobIdWord(word, &number, &list, 0) < 0 || number < 1) {
        freeIdxList(list);
        return -1;
    }
    if (hasOpenRange(list)) {
        fprintf(stderr, msg8(1014, "%s: Bad job array index list.\n"), word);
        freeIdxList(list);
        return -1;
    }
    if (list == nullptr) {
        *jobId = number;
        return most > 0 ? 1 : 0;
    }
    // Within one range every element is new, so a range repeats at most the
    // `most` elements already seen before it adds one or ends: the walk stops
    // after at most `most` + 1 steps per range.
    std::unordered_set<int64_t> seen;
    int n = 0;
    for (const indexRange *r = list; r != nullptr && n < most; r = r->next) {
        for (long long i = r->start; i <= r->end && n < most; i += r->step) {
            int64_t id = elementId(number, static_cast<int>(i));
            // A repeat moves on without raising n, so overlapping ranges do not use up the
            // allowance.
            if (!seen.insert(id).second) continue;
            if (n++ == 0) *jobId = id;
        }
    }
    freeIdxList(list);
    return n;
}

namespace {

// The identifiers (and cluster names) of getSpecJobIds, each element once.
struct SpecIds {
    int64_t *ids = nullptr;  // kept until the next call
    char **clusters = nullptr;
    int count = 0;
    int room = 0;
    bool withClusters = false;
    hashTable taken{};  // "%x %x" or "%x %x %s" -> nothing

    // Appends the identifier unless its key is taken; ends the program when
    // memory runs out.
    void add(int number, int idx, const char *cluster) {
        // Two hexadecimal numbers of at most 8 digits and a space need 17 characters, well within
        // the buffer. Job 1234 with index 10 becomes "4d2 a". The cluster goes last, after two
        // fields that hold no spaces, so different triples cannot yield the same key.
        char key[64];
        snprintf(key, sizeof key, "%x %x", static_cast<unsigned>(number), static_cast<unsigned>(idx));
        std::string full = withClusters ? std::string(key) + " " + cluster : std::string(key);
        int isNew = 0;
        if (h_addEnt_(&taken, full.c_str(), &isNew) == nullptr) failed("h_addEnt_");
        if (!isNew) return;
        if (count == room) grow();
        ids[count] = elementId(number, idx);
        if (withClusters) {
            // Each entry gets its own copy, because the cluster text belongs to a string that dies
            // with the current operand while the names go to the caller.
            clusters[count] = putstr_(cluster);
            if (clusters[count] == nullptr) failed("putstr_");
        }
        count++;
    }

    // The arrays double: a list of n elements costs n steps in all.
    void grow() {
        // From the initial 100 the room goes to 200, 400 and so on; the first branch keeps a small
        // or zero room from growing by next to nothing.
        int more = room < 50 ? 100 : room;
        // Both arrays must grow together, as add checks only one room for the two.
        auto *biggerIds =
            static_cast<int64_t *>(realloc(ids, static_cast<size_t>(room + more) * sizeof(int64_t)));
        if (biggerIds == nullptr) failed("realloc");
        ids = biggerIds;
        if (withClusters) {
            auto *bigger =
                static_cast<char **>(realloc(clusters, static_cast<size_t>(room + more) * sizeof(char *)));
            if (bigger == nullptr) failed("realloc");
            clusters = bigger;
        }
        room += more;
    }

    // Does not return, so callers can use a result right after testing it for null.
    [[noreturn]] static void failed(const char *call) {
        fprintf(stderr, _i18n_msg_get(vq_catd, 33, 1, "%s: %s() failed."), "getSpecJobIds", call);
        exit(255);
    }
};

// Its ids array is the one handed out by getSpecJobIds, which therefore stays owner of it and
// frees it at the start of the next call.
SpecIds g_spec;

// The indexes of job `number` that the master knows, in ascending order.
// Ends the program after the query failure message when the master cannot
// be asked.
std::vector<int> existingIndexes(int number) {
    vqbTiming tm;
    vqbTimingStart_(&tm, 0);
    jobInfoHead *head = vqb_openjobinfo_a(number, nullptr, nullptr, nullptr, nullptr, kOptIdsOnly);
    vqbTimingEnd_(&tm, 0, "vqb_openjobinfo");
    if (head == nullptr) {
        jobInfoErr(number, nullptr, nullptr, nullptr, nullptr, kOptIdsOnly, nullptr, nullptr, nullptr, 0);
        exit(255);
    }
    // The indexes are copied out before the query is closed, because head belongs to the batch
    // library.
    std::vector<int> found;
    for (int i = 0; head->jobIds != nullptr && i < head->numJobs; i++) {
        int num = 0, idx = 0;
        jobId64To32(head->jobIds[i], &num, &idx);
        // Index 0 stands for a job without an array element and is left out, as are identifiers of
        // other job numbers.
        if (num == number && idx > 0) found.push_back(idx);
    }
    vqbTimingStart_(&tm, 0);
    vqb_closejobinfo();
    vqbTimingEnd_(&tm, 0, "vqb_closejobinfo");
    // getSpecJobIds runs a binary search over this result, so it must stay sorted.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

// The default cluster of an operand without "@".
std::string defaultCluster() {
    // Inside such a job the name comes from isCmdFromMGJob; when that gives null, the local
    // cluster is used as for other commands. An unknown local name becomes an empty string.
    if (isEmbCmdFromMGJob()) {
        if (const char *broker = isCmdFromMGJob()) return broker;
    }
    const char *local = vq_getclustername();
    return local != nullptr ? local : "";
}

}  // namespace

int getSpecJobIds(int argc, char **argv, int64_t **jobIds, int *options, char ***clusterNames) {
    free(g_spec.ids);
    g_spec.ids = nullptr;
    // Reset without a free: the names of an earlier call were handed to its caller.
    g_spec.clusters = nullptr;
    g_spec.count = g_spec.room = 0;
    g_spec.withClusters = clusterNames != nullptr;
    std::string fallback;
    bool haveFallback = false;
    if (optind >= argc) {
        if (clusterNames != nullptr) *clusterNames = nullptr;
        *jobIds = nullptr;
        return 0;
    }
    g_spec.room = 100;
    // The zero fill matters beyond the entries stored: getJobIds reads the first element even when
    // the count is 0.
    g_spec.ids = static_cast<int64_t *>(calloc(100, sizeof(int64_t)));
    if (g_spec.ids == nullptr) {
        perror("calloc");
        exit(255);
    }
    if (clusterNames != nullptr) {
        g_spec.clusters = static_cast<char **>(calloc(100, sizeof(char *)));
        if (g_spec.clusters == nullptr) {
            perror("calloc");
            exit(255);
        }
    }
    // Starts empty on each call and is freed before the return, so repeats are detected within one
    // call and not across calls.
    h_initTab_(&g_spec.taken, 100);

    for (; optind < argc; optind++) {
        char *operand = argv[optind];
        std::string cluster;
        bool suffix = false;
        if (clusterNames != nullptr) {
            char *at = strchr(operand, '@');
            if (at != nullptr) {
                *at = '\0';
                cluster = at + 1;
                suffix = true;
            } else {
                // Looked up once, at the first operand without a suffix, and reused for the later
                // ones.
                if (!haveFallback) fallback = defaultCluster();
                haveFallback = true;
                cluster = fallback;
            }
            if (cluster.size() > kMaxClusterName) {
                fprintf(
                    stderr,
                    msg8(1009,
                         "The cluster name %s is too long. The length should not exceed %d characters.\n"),
                    cluster.c_str(), static_cast<int>(kMaxClusterName));
                exit(255);
            }
        }
        int number = 0;
        indexRange *list = nullptr;
        if (parseJobIdWord(operand, &number, &list, 0) < 0) exit(255);
        if (number == 0) {
            // Refuses 0 with a named cluster, while a bare 0 passes even though it has received
            // the default cluster, since suffix is false for it.
            if (suffix && !cluster.empty()) {
                fprintf(stderr, msg8(1008, "%s: the cluster name is not supported for job ID equal to 0.\n"),
                        operand);
                exit(255);
            }
            // Overwrites the caller's whole option word instead of adding a bit, so a caller has
            // to set again whatever bits it still needs.
            if (options != nullptr) *options = kOptUnfinished;
            for (int i = 0; g_spec.clusters != nullptr && i < g_spec.count; i++) free(g_spec.clusters[i]);
            g_spec.count = 0;
            break;
        }
        if (list == nullptr) {
            g_spec.add(number, 0, cluster.c_str());
            continue;
        }
        if (hasOpenRange(list)) {
            // Only the elements the master knows: each range takes those of
            // its own, in ascending order.
            std::vector<int> known = existingIndexes(number);
            bool found = false;
            for (const indexRange *r = list; r != nullptr; r = r->next) {
                // Goes through the known indexes and not the range, so an open end costs nothing.
                // With 1, 3, 4, 5 and 7 known, a range open from 3 with step 2 takes 3, 5 and 7; 4
                // fails the remainder test. Closed ranges in the same list are filtered in the
                // same way.
                auto from = std::lower_bound(known.begin(), known.end(), r->start);
                for (auto it = from; it != known.end() && *it <= r->end; ++it) {
                    if ((static_cast<long long>(*it) - r->start) % r->step != 0) continue;
                    // Set even if add then drops the element as a repeat, so naming the same
                    // elements twice is not taken for an index out of range.
                    found = true;
                    g_spec.add(number, *it, cluster.c_str());
                }
            }
            freeIdxList(list);
            if (!found) {
                fprintf(stderr, "%s. \n", msg8(1016, "Job Array index out of valid range"));
                exit(255);
            }
            continue;
        }
        // Counts what earlier operands collected: with 999000 identifiers held, a further 2000
        // elements are refused even if some of them are repeats.
        if (!withinBound(operand, list, g_spec.count)) exit(255);
        forEachIndex(list, [&](int idx) { g_spec.add(number, idx, cluster.c_str()); });
        freeIdxList(list);
    }
    h_freeRefTab_(&g_spec.taken);
    *jobIds = g_spec.ids;
    if (clusterNames != nullptr) *clusterNames = g_spec.clusters;
    // Ownership of the array and its names has passed to the caller, so the global must not keep
    // pointing at them.
    g_spec.clusters = nullptr;
    return g_spec.count;
}

namespace {

// Option bits getJobIds reads and adjusts.
const int kOptFinished = 0x2;
const int kOptRunning = 0x40;
const int kOptNewest = 0x20;
const int kOptSuspended = 0x8;
const int kOptGroups = 0x400;
const int kOptNameGroups = 0x800;
const int kOptSeeOperands = 0x4000;
// Combines the finished, unfinished and running bits with the top bit; getJobIds tests whether at
// least one is set. The cast is needed because the value does not fit a signed int literal.
const int kOptRedoOwn = static_cast<int>(0x80000052u);
// Identifiers at an equal submission time wrap in a cycle of this size.
const int64_t kJobIdCycle = 299999999999999LL;

// The array getJobIds filled itself, kept until its next call.
int64_t *g_selected = nullptr;

// Keeps in *best the identifier of the newest record offered: a later
// submission time wins; at an equal time the identifier that is later in
// the identifier cycle.
void pickNewestJob(const jobInfoEnt *rec, int64_t *best, time_t *bestTime) {
    // A *best of 0 means that nothing has been taken yet, so callers start with 0 and test for 0
    // afterwards.
    if (rec == nullptr) return;
    bool take = *best == 0 || rec->submitTime > *bestTime;
    if (!take && rec->submitTime == *bestTime) {
        // The distance is taken round the cycle, and half a cycle or more means the offered
        // identifier is the later one. With best 100 and 200 offered, -100 becomes 299999999999899
        // and 200 wins. With best 299999999999990 and 5 offered, the distance 299999999999985 also
        // makes 5 win, as numbering has wrapped.
        int64_t diff = *best - rec->jobId;
        if (diff < 0) diff += kJobIdCycle;
        take = diff >= kJobIdCycle / 2;
    }
    if (take) {
        *best = rec->jobId;
        *bestTime = rec->submitTime;
    }
}

// A null on either side is no match, so records without the field are skipped.
bool sameText(const char *a, const char *b) { return a != nullptr && b != nullptr && strcmp(a, b) == 0; }

}  // namespace

int getJobIds(int argc, char **argv, const char *jobName, const char *user, const char *queue, const char *host,
              int64_t **jobIds, int options, const char *jobGroup, const char *serviceClass,
              const char *appProfile) {
    if ((options & kOptNameGroups) && !(options & kOptGroups) && jobName == nullptr) options &= ~kOptNameGroups;
    // Passed on to getSpecJobIds, where an operand 0 replaces it with the unfinished bit.
    int query = options != 0 ? options : kOptNewest;
    int64_t *spec = nullptr;
    int count = getSpecJobIds(argc, argv, &spec, &query, nullptr);
    // Restored here because an operand 0 has wiped the bit from query. A null array means there
    // were no operands; after a lone operand 0 the array exists with a zero first element, so the
    // newest-job bit is not added.
    if (options & kOptSeeOperands) {
        query |= kOptSeeOperands;
        if (spec == nullptr || (count == 0 && spec[0] != 0)) query |= kOptNewest;
    }
    // Job-ID operands win over the selection.
    if (count > 0) {
        *jobIds = spec;
        return count;
    }

    const char *prog = argc > 0 && argv != nullptr && argv[0] != nullptr ? argv[0] : "";
    // Matches anywhere in argv[0], so a leading path does no harm.
    if (strstr(prog, "qzmove") != nullptr) {
        query = (query & ~kOptUnfinished) | kOptRunning | kOptSuspended;
    } else if (strstr(prog, "qzredo") != nullptr) {
        if (options & kOptRedoOwn)
            query = options;
        else if (!(query & kOptUnfinished))
            query |= kOptNewest;
    }
    // Identifiers alone do, unless the records themselves are needed.
    query |= kOptIdsOnly;
    // The group and class are fields of the full record, so identifiers alone would leave nothing
    // to compare.
    if ((query & kOptFinished) || jobGroup != nullptr || serviceClass != nullptr) query &= ~kOptIdsOnly;
    // The newest job overall need not belong to the group or class. All unfinished jobs are
    // therefore requested, and pickNewestJob chooses among the matching ones.
    const bool newestOnly = (query & kOptNewest) && (jobGroup != nullptr || serviceClass != nullptr);
    if (newestOnly) query = (query & ~kOptNewest) | kOptUnfinished;

    jobInfoReq req{};
    req.options = query;
    req.userName = const_cast<char *>(user);
    req.jobName = const_cast<char *>(jobName);
    req.queueName = const_cast<char *>(queue);
    req.hostName = const_cast<char *>(host);
    req.appName = const_cast<char *>(appProfile);
    vqbTiming tm;
    vqbTimingStart_(&tm, 0);
    jobInfoHeadExt *opened = vqb_openjobinfo_req(&req);
    vqbTimingEnd_(&tm, 0, "vqb_openjobinfo_req");
    if (opened == nullptr || opened->head == nullptr) {
        jobInfoErr(0, jobName, user, queue, host, query, appProfile, nullptr, nullptr, 0);
        exit(255);
    }
    const jobInfoHead *head = opened->head;
    // Here the caller gets the library's own array: it must not free it and must copy it before
    // another query, which getSpecJobIds also makes for an open range.
    if ((jobGroup == nullptr && serviceClass == nullptr) || head->numJobs <= 0) {
        *jobIds = head->jobIds;
        count = head->numJobs > 0 ? head->numJobs : 0;
    } else {
        free(g_selected);
        g_selected = static_cast<int64_t *>(calloc(static_cast<size_t>(head->numJobs), sizeof(int64_t)));
        if (g_selected == nullptr) {
            perror("calloc");
            exit(255);
        }
        // Fixed before the first read, so the loop can never store more identifiers than were
        // allocated above.
        const int announced = head->numJobs;
        count = 0;
        int64_t best = 0;
        time_t bestTime = 0;
        for (int i = 0; i < announced; i++) {
            vqbTimingStart_(&tm, 0);
            jobInfoEnt *rec = vqb_readjobinfo(nullptr);
            vqbTimingEnd_(&tm, 0, "vqb_readjobinfo");
            if (rec == nullptr) {
                vqb_perror("vqb_readjobinfo");
                exit(255);
            }
            // When both are given, the job group decides and the service class is not compared.
            bool match = jobGroup != nullptr ? sameText(rec->submit.jobGroup, jobGroup)
                                             : sameText(rec->submit.sla, serviceClass);
            if (!match) continue;
            if (newestOnly)
                pickNewestJob(rec, &best, &bestTime);
            else
                g_selected[count++] = rec->jobId;
        }
        if (newestOnly && best != 0) g_selected[count++] = best;
        if (count == 0) {
            if (jobGroup != nullptr)
                fprintf(stderr, "No job found in job group %s\n", jobGroup);
            else
                fprintf(stderr, "No job found in service class %s\n", serviceClass);
        }
        *jobIds = g_selected;
    }
    vqbTimingStart_(&tm, 0);
    vqb_closejobinfo();
    vqbTimingEnd_(&tm, 0, "vqb_closejobinfo");
    return count;
}

// Needs no job number, as the parse begins at the bracket and whatever precedes it is ignored. A
// missing list and a bad one both return 0; only the bad one prints a message.
int getSpecIdxs(const char *word, int **indexes) {
    *indexes = nullptr;
    indexRange *list = parseJobArrayIndex(word);
    if (list == nullptr) return 0;
    if (hasOpenRange(list)) {
        fprintf(stderr, msg8(1014, "%s: Bad job array index list.\n"), word);
        freeIdxList(list);
        return 0;
    }
    if (!withinBound(word, list, 0)) {
        freeIdxList(list);
        return 0;
    }
    std::vector<int> found;
    std::unordered_set<int> seen;
    seen.reserve(static_cast<size_t>(walkLength(list, JOBID_LIST_MAX)));
    forEachIndex(list, [&](int idx) {
        if (seen.insert(idx).second) found.push_back(idx);
    });
    freeIdxList(list);
    auto *out = static_cast<int *>(calloc(found.size() > 0 ? found.size() : 1, sizeof(int)));
    if (out == nullptr) {
        perror("calloc");
        exit(255);
    }
    memcpy(out, found.data(), found.size() * sizeof(int));
    *indexes = out;
    return static_cast<int>(found.size());
}

// Matches by prefix, so the rest of a longer word is its value. The value points into the argument
// strings and is not a copy. When an argument is missing, occurrences before it have already been
// removed.
int handleMultiCharOpt(int *argc, char **argv, char **value, const char *name) {
    trace("handleMultiCharOpt");
    *value = nullptr;
    size_t nameLen = strlen(name);
    for (int i = 1; i < *argc;) {
        if (strncmp(argv[i], name, nameLen) != 0) {
            i++;
            continue;
        }
        if (strlen(argv[i]) > nameLen) {
            *value = argv[i] + nameLen;
            // The index stays put, because the following word has moved into this position.
            removeWords(argc, argv, i, 1);
        } else {
            if (i + 1 >= *argc || argv[i + 1] == nullptr) {
                fprintf(stderr, msg8(1040, "%s: option requires an argument -- %s\n"), argv[0], name);
                return -1;
            }
            *value = argv[i + 1];
            removeWords(argc, argv, i, 2);
        }
    }
    return 0;
}

int handleMultiSectOpt(int *argc, char **argv, char ***values, const char *name) {
    trace("handleMultiSectOpt");
    *values = nullptr;
    size_t nameLen = strlen(name);
    int at = -1;
    for (int i = 1; i < *argc; i++) {
        if (strncmp(argv[i], name, nameLen) == 0) {
            at = i;
            break;
        }
    }
    if (at < 0) return 0;
    // At most *argc - at words can become values, so one slot is left over as the terminating
    // null.
    auto **list = static_cast<char **>(calloc(static_cast<size_t>(*argc - at + 1), sizeof(char *)));
    if (list == nullptr) {
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 2, "%s: %s() failed, %m."), "handleMultiSectOpt",
                  "calloc");
        fprintf(stderr, "\n");
        return -1;
    }
    int n = 0;
    int next;  // first word after the option word
    bool attached = strlen(argv[at]) > nameLen;
    if (attached) {
        // Moves the pointer past the option name, so the loop below can treat the attached value
        // like any other word.
        argv[at] += nameLen;  // the rest of the word is the first value
        next = at;
    } else {
        if (at + 1 >= *argc || argv[at + 1] == nullptr) {
            fprintf(stderr, msg8(1040, "%s: option requires an argument -- %s\n"), argv[0], name);
            free(list);
            return -1;
        }
        next = at + 1;
    }
    int end = next;
    // With the words cmd -app a b -x and the name -app, the scan starts at 2 and stops at 4; three
    // words are then removed from 1, leaving cmd -x. An option word directly after the name yields
    // an empty list, not an error.
    while (end < *argc && argv[end][0] != '-') {
        list[n] = putstr_(argv[end]);
        if (list[n] == nullptr) {
            vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 2, "%s: %s() failed, %m."), "handleMultiSectOpt",
                      "putstr_");
            fprintf(stderr, "\n");
            for (int j = 0; j < n; j++) free(list[j]);
            free(list);
            return -1;
        }
        n++;
        end++;
    }
    // A rest that itself begins with "-" ended the scan at once: it is not taken as a value and
    // stays in the vector as a word of its own.
    if (!(attached && argv[at][0] == '-')) removeWords(argc, argv, at, end - at);
    *values = list;
    return 0;
}

int handleMultiCharOptWithOptionalArg(int *argc, char **argv, char **value, const char *name) {
    trace("handleMultiCharOptWithOptionalArg");
    if (name == nullptr) return -1;
    *value = nullptr;
    int result = 0;
    for (int i = 1; i < *argc; i++) {
        // Compares the whole word, unlike the two routines above, so an attached value is not
        // recognised here.
        if (strcmp(argv[i], name) != 0) continue;
        if (i + 1 >= *argc || argv[i + 1] == nullptr) {
            result = handleMultiCharOptWithoutArg(argc, argv, name);
            break;
        }
        // The next word is the value, whatever it begins with.
        *value = argv[i + 1];
        removeWords(argc, argv, i, 2);
        result = 1;
        // Cancels the loop's increment, since the next unread word now sits at this index; without
        // it that word would be skipped.
        i--;
    }
    return result;
}
