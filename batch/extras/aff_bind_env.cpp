// The binding environment of affinity tasks; see batch/extras/aff_bind_env.h.
#include "batch/extras/aff_bind_env.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/hosts/name_service.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/str_util.h"

namespace {

// Merges the CPU and memory node ids of task specs into bit sets, prints the sets as lists and
// puts them into the environment. getAffInfo rebuilds `working` on each call that has specs, and
// the other routines build on it. setVQBAffEnv copies the result to `kept`, so its returned set
// survives later merges until setVQBAffEnv succeeds again. Both sets are shared by the whole
// process without a lock.
struct AffBindState {
    affBindSet working;
    affBindSet kept;
};
AffBindState gAff;

constexpr int kListStep = 32;

bool affinityTrace() {
    return (logclass & LC_TRACE) != 0 || (logclassArray != nullptr && logclassArray[LC2_AFFINITY] == '1');
}

// Sets bit `id` of a set of `words` words; an id outside it is left out.
void setBit(uint64_t *set, int words, int64_t id, const char *what) {
    // A set of 64 words takes ids 0 to 4095; 4096 and negative ids stop here, before they could
    // index outside the array.
    if (id < 0 || id >= static_cast<int64_t>(words) * 64) {
        vq_syslog(LOG_DEBUG, "%s: %s <%lld> is outside the binding set; ignored", "getAffInfo", what,
                  static_cast<long long>(id));
        return;
    }
    // Id 70 goes to word 1, bit 6. The one must be 64 bits wide, since shifting a plain int by up
    // to 63 is undefined.
    set[id / 64] |= uint64_t{1} << (id % 64);
}

}  // namespace

// Walks the words from the lowest bit up, keeping `bit` as the overall number: words 3 and 1 give
// "0,1,64". The text is allocated at the first set bit, so an empty set returns null and not an
// empty text.
char *getAffBindList(const uint64_t *words, int numWords) {
    if (words == nullptr || numWords <= 0) return nullptr;
    char *out = nullptr;
    int size = 0, len = 0, lastComma = 0, lastBit = -1;
    int bit = 0;
    const bool trace = affinityTrace();
    for (int i = 0; i < numWords; i++) {
        if (words[i] == 0) {
            // An empty word still uses up its 64 numbers; without this the later bits would be
            // printed too low.
            bit += 64;
            continue;
        }
        uint64_t rest = words[i];
        for (int j = 0; j < 64; j++, bit++) {
            if (rest & 1) {
                if (out == nullptr) {
                    out = static_cast<char *>(vqb_calloc(kListStep, 1, "getAffBindList"));
                    size = kListStep;
                }
                char digits[16];
                int n = snprintf(digits, sizeof digits, "%d", bit);
                // The 2 covers a comma and the terminator. With size 32, len 29 and two digits, 33
                // exceeds 32 and the text grows to 64; one step is enough because a bit number is
                // far shorter than 32 characters.
                if (len + n + 2 > size) {
                    // The result goes to a separate pointer, so the old text can still be freed
                    // when growing fails.
                    char *grown = static_cast<char *>(realloc(out, static_cast<size_t>(size + kListStep)));
                    if (grown == nullptr) {
                        vq_syslog(LOG_ERR, "%s: reallc(%d) error", "getAffBindList", size + kListStep);
                        free(out);
                        return nullptr;
                    }
                    out = grown;
                    size += kListStep;
                }
                if (len > 0) {
                    lastComma = len;
                    out[len++] = ',';
                }
                // Copies the terminator too, so the text is complete after each number; len leaves
                // it out, and the next comma overwrites it.
                memcpy(out + len, digits, static_cast<size_t>(n) + 1);
                len += n;
                lastBit = bit;
            }
            rest >>= 1;
            if (out != nullptr && trace)
                vq_syslog(LOG_DEBUG1,
                          "%s: outputStr : %s outputStrLen = %d curStrPos = %d curSymbolPos = %d tempLong = %lx "
                          "curBitPos = %d lastBitPos = %d contFlg = %d i = %d j = %d",
                          "getAffBindList", out, size, len, lastComma, static_cast<unsigned long>(rest), bit,
                          lastBit, 0, i, j);
        }
    }
    return out;
}

affBindSet *getAffInfo(int count, const taskAffSpec *specs) {
    if (count <= 0 || specs == nullptr) return nullptr;
    affBindSet &s = gAff.working;
    // Clears what the previous merge left, or its CPUs would show up in this one.
    s = affBindSet{};
    bool any = false;
    for (int i = 0; i < count; i++) {
        const taskAffSpec &t = specs[i];
        if (t.numCpus <= 0 || t.cpus == nullptr) continue;
        any = true;
        for (int c = 0; c < t.numCpus; c++) setBit(s.cpuSet, AFF_CPU_SET_WORDS, t.cpus[c], "CPU");
        if (t.memBindPolicy != 0) {
            setBit(s.nodeSet, AFF_NODE_SET_WORDS, t.numaNode, "memory node");
            // The largest policy wins whatever the order of the specs: 1 and 2 merge to 2.
            if (t.memBindPolicy > s.memPolicy) s.memPolicy = t.memBindPolicy;
        }
    }
    if (!any) return nullptr;
    s.valid = 1;
    return &s;
}

affBindSet *setVQBAffEnv(int count, const taskAffSpec *specs) {
    affBindSet *s = getAffInfo(count, specs);
    if (s == nullptr) return nullptr;
    gAff.kept = *s;
    char *cpus = getAffBindList(gAff.kept.cpuSet, AFF_CPU_SET_WORDS);
    putEnv("VQB_BIND_CPU_LIST", cpus);
    free(cpus);
    if (gAff.kept.memPolicy != 0) {
        char *nodes = getAffBindList(gAff.kept.nodeSet, AFF_NODE_SET_WORDS);
        putEnv("VQB_BIND_MEM_LIST", nodes);
        free(nodes);
        putEnv("VQB_BIND_MEM_POLICY", gAff.kept.memPolicy == 1 ? "localonly" : "localprefer");
    }
    return &gAff.kept;
}

void setMPIAffEnv(int count, const taskAffSpec *specs, int) {
    if (count <= 0 || specs == nullptr) return;
    // Only the first spec decides the thread count. The cast comes before the multiplication, so
    // the product is formed in long long.
    const long long threads = static_cast<long long>(specs[0].threadFactor1) * specs[0].threadFactor2;
    int task = 1, policy = 0;
    for (int i = 0; i < count; i++) {
        // Merging one spec at a time keeps each task's CPUs apart; the set must be used up before
        // the next round overwrites it.
        affBindSet *s = getAffInfo(1, &specs[i]);
        if (s == nullptr) continue;
        char *cpus = getAffBindList(s->cpuSet, AFF_CPU_SET_WORDS);
        char name[32];
        // The number advances only for specs with CPUs, so if the second of three has none, the
        // others become RM_CPUTASK1 and RM_CPUTASK2.
        snprintf(name, sizeof name, "RM_CPUTASK%d", task++);
        putEnv(name, cpus);
        free(cpus);
        if (s->memPolicy > policy) policy = s->memPolicy;
    }
    if (policy != 0) putEnv("RM_MEM_AFFINITY", policy == 1 ? "yes" : "no");
    // A value already in the environment is kept. Factors 2 and 4 give "8", while 1 and 1 set
    // nothing.
    if (getenv("OMP_NUM_THREADS") == nullptr && threads >= 2) {
        char value[24];
        snprintf(value, sizeof value, "%lld", threads);
        putEnv("OMP_NUM_THREADS", value);
        putEnv("VQB_OMP_NUM_THREADS", "Y");
    }
}

int isAffJobfromFanoutInfo(const fanoutHostSpec *spec, const char *host) {
    if (spec == nullptr || spec->hostName == nullptr || host == nullptr) return 0;
    if (!equalHost_(spec->hostName, host)) return 0;
    // Overwrites the working set, so a pointer kept from an earlier getAffInfo call now shows this
    // host's binding.
    affBindSet *s = getAffInfo(spec->numTaskAffSpec, spec->taskAffSpec);
    return s != nullptr && s->valid ? 1 : 0;
}

int getCpusandNumasList(const affBindSet *set, char **cpus, char **nodes) {
    if (set == nullptr) return 0;
    if (cpus != nullptr) *cpus = getAffBindList(set->cpuSet, AFF_CPU_SET_WORDS);
    // Without a memory policy *nodes is not written, so the caller should set it to null before
    // the call if it frees it afterwards.
    if (set->memPolicy != 0 && nodes != nullptr) *nodes = getAffBindList(set->nodeSet, AFF_NODE_SET_WORDS);
    return 0;
}

int doAffBind(void *, void *, int) { return 0; }
