/*
 * Turns resource map lines into the shared-resource entries of cConf, each tying a resource name
 * to instances made of a value and a host list. Control runs from doResourceMap, which reads the
 * section, through checkAndAddResourceMap, which rejects unsuitable names and expands "all ~host"
 * groups, to addResourceMap, which parses the location and stores the instances. Built-in
 * resources from a fixed table take the same last step, but they must be added to the shared
 * resource table first, because names are looked up there. cConf, that table and the enabled flags
 * are state of the whole process and are changed in place.
 */
#include "base/conf/resource_map.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <sys/time.h>
#include <sys/times.h>
#include <vector>

#include "base/conf/conf_msg.h"
#include "base/conf/env_file.h"
#include "base/conf/line_reader.h"
#include "base/hosts/name_service.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/os_shim.h"
#include "base/runtime/twobyte.h"
#include "base/runtime/vq_errno.h"

namespace {

// Bytes of an instance value that addResourceMap keeps; the rest of a longer value is dropped.
const int kMaxValue = 255;

// One built-in resource: the data for its entry in the shared resource table and its default
// place. With a null location vq_addBuiltInExtResourceMap passes the row over, so the resource is
// defined but gets no instance there.
struct PredefinedRow {
    builtInResItem res;
    const char *location;  // default location, or NULL
    int startEnabled;
};

// Row order matters, because predef.enabled is indexed by the same numbers; a row added or moved
// here needs its start value added or moved there.
const PredefinedRow kPredefined[] = {
    {{"tlu", "Time span since last update (Seconds)", VQ_RES_NUMERIC, VQ_ORDER_INCR, 0x106, 15},
     "[default]",
     0},
    {{"llu", "Last date and time of KIO update (Seconds)", VQ_RES_NUMERIC, VQ_ORDER_INCR, 0x106, 15},
     "[default]",
     0},
    {{"nprocs", "Number of physical processors", VQ_RES_NUMERIC, VQ_ORDER_DECR, 0x105, 0}, nullptr, 1},
    {{"ncores", "Number of cores per physical processor", VQ_RES_NUMERIC, VQ_ORDER_DECR, 0x105, 0},
     nullptr,
     1},
    {{"nthreads", "Number of threads per processor core", VQ_RES_NUMERIC, VQ_ORDER_DECR, 0x105, 0},
     nullptr,
     1},
};
const int kNumPredefined = sizeof kPredefined / sizeof kPredefined[0];

struct PredefinedState {
    bool initDone = false;
    // Start values in the row order of kPredefined: the first two rows are off until the parameter
    // names them, the last three are on. Configured words can only switch a row on, so nothing in
    // the parameter turns the last three off.
    int enabled[kNumPredefined] = {0, 0, 1, 1, 1};
};
PredefinedState predef;

// Reads the configured names at the first query, so the parameter table must be filled before
// that. A later change of the parameter goes unseen until resetPredefinedExtRes_ or a direct call
// of vq_initPredefinedExtRes.
void initOnce() {
    if (!predef.initDone) {
        predef.initDone = true;
        vq_initPredefinedExtRes();
    }
}

const char *orNull(const char *s) { return s != nullptr ? s : "NULL"; }

// Swaps the global flag for the shared one and keeps the other flags. Called once a map has been
// accepted; an undefined name is ignored.
void setMapped(const char *name) {
    int i = resNameDefined(name);
    if (i < 0) return;
    resItem &r = sharedInfo_()->resTable[i];
    r.flags &= ~RESF_GLOBAL;
    r.flags |= RESF_SHARED;
}

}  // namespace

void resetPredefinedExtRes_(void) { predef = PredefinedState(); }

// Frees the strings and the array; null places are skipped, so a partly filled array may be passed
// with its full length. A count below 1 frees nothing, not even the array.
void freeSA_(char **array, int count) {
    if (array == nullptr || count < 1) return;
    for (int i = 0; i < count; ++i)
        if (array[i] != nullptr) free(array[i]);
    free(array);
}

// Gives the VQ_RES_ code of a type word, or -1 for null and unknown words. Case is ignored for the
// three spelled-out types.
int validType(const char *typeName) {
    if (typeName == nullptr) return -1;
    if (strcasecmp(typeName, "Boolean") == 0) return VQ_RES_BOOLEAN;
    if (strcasecmp(typeName, "Numeric") == 0) return VQ_RES_NUMERIC;
    if (strcasecmp(typeName, "String") == 0) return VQ_RES_STRING;
    if (strcmp(typeName, "!") == 0) return VQ_RES_EXTERNAL;
    return -1;
}

// Splits in place: the words point into text, where the blank after each word becomes a
// terminator, so text must be writable and outlive them. "a b c" with max 2 gives a and b; c is
// dropped.
int _split(char *text, int *count, char **words, int max) {
    int n = 0;
    if (text == nullptr || max < 1) {
        if (count != nullptr) *count = 0;
        return 0;
    }
    // Empty text counts as one empty word, whereas text of blanks alone gives none.
    if (*text == '\0') {
        words[n++] = text;
    } else {
        char *p = text;
        while (n < max) {
            while (*p != '\0' && isspace(static_cast<unsigned char>(*p))) ++p;
            if (*p == '\0') break;
            words[n++] = p;
            while (*p != '\0' && !isspace(static_cast<unsigned char>(*p))) ++p;
            if (*p == '\0') break;
            *p++ = '\0';
        }
    }
    if (count != nullptr) *count = n;
    return n;
}

// Switches on the rows named in the parameter, ignoring case. Unknown words are passed over, and
// the debug message appears only when no word matched. A local copy is split because _split writes
// into its input; 1023 bytes and 256 words of the value are used at most.
void vq_initPredefinedExtRes(void) {
    const char *value = genParams_[GP_RUK_PREDEFINED_RESOURCES].paramValue;
    if (value == nullptr) return;
    char text[1024];
    strncpy(text, value, sizeof text - 1);
    // strncpy writes no terminator when the value fills the space, so it is set here.
    text[sizeof text - 1] = '\0';
    char *words[256];
    int n = 0;
    _split(text, &n, words, 256);
    bool any = false;
    for (int w = 0; w < n; ++w) {
        for (int r = 0; r < kNumPredefined; ++r) {
            if (strcasecmp(words[w], kPredefined[r].res.name) == 0) {
                predef.enabled[r] = 1;
                any = true;
                break;
            }
        }
    }
    if (!any && (logclass & LC_EXEC))
        vq_syslog(LOG_DEBUG, "There is no valid predefined resource in RUK_PREDEFINED_RESOURCES");
}

// Answers 1 only for an enabled row. Case counts here although it did not for the configured
// words: "TLU" in the parameter enables the row, but only "tlu" is recognised by this query.
int vq_isBuiltInExtRes(const char *name) {
    initOnce();
    if (name == nullptr) return 0;
    for (int r = 0; r < kNumPredefined; ++r)
        if (predef.enabled[r] && strcmp(name, kPredefined[r].res.name) == 0) return 1;
    return 0;
}

// Appends the enabled rows to the shared resource table. It has to run before
// vq_addBuiltInExtResourceMap, which skips names that are not in that table. The result is 1 even
// when the table could not grow and the remaining rows were left out.
int vq_addBuiltInExtRes(void) {
    initOnce();
    vqInfo *info = sharedInfo_();
    for (int r = 0; r < kNumPredefined; ++r) {
        if (!predef.enabled[r]) continue;
        const builtInResItem &row = kPredefined[r].res;
        // An entry already defined under this name stays as it is. The check also keeps a second
        // call from adding the same row twice.
        if (resNameDefined(row.name) >= 0) {
            vq_syslog(
                LOG_WARNING,
                "%s: resource %s has defined in external resource, ekio will override predefined external "
                "resource",
                "vq_addBuiltInExtRes", row.name);
            continue;
        }
        if (info->resTable == nullptr || growResTable_() != 0) {
            logAllocFailed_("vq_addBuiltInExtRes", "realloc");
            break;
        }
        // Fetched only after the growth, which may replace the table. nRes rises last, when the
        // entry has been filled.
        resItem &e = info->resTable[info->nRes];
        memset(&e, 0, sizeof e);
        strncpy(e.name, row.name, VQ_MAXNAMELEN);
        strncpy(e.description, row.des, VQ_MAXDESCLEN);
        e.valueKind = row.valueType;
        e.orderKind = row.orderType;
        e.param = row.interval;
        e.flags = RESF_GLOBAL;
        // Only a numeric row with an interval becomes dynamic. addResourceMap reads this flag
        // later to decide whether an instance must have a value or has it dropped.
        if (row.interval > 0 && row.valueType == VQ_RES_NUMERIC) {
            e.flags |= RESF_DYNAMIC;
            info->countB++;
            info->countA++;
        }
        info->nRes++;
    }
    return 1;
}

// Gives each enabled row with a default location its instances and then marks it shared. A name
// missing from the resource table costs only that row, but a failed addResourceMap ends the loop
// and leaves the later rows unmapped.
void vq_addBuiltInExtResourceMap(void) {
    initOnce();
    for (int r = 0; r < kNumPredefined; ++r) {
        if (!predef.enabled[r] || kPredefined[r].location == nullptr) continue;
        const char *name = kPredefined[r].res.name;
        if (resNameDefined(name) < 0) {
            vq_syslog(LOG_WARNING, "%s: no built-in resource <%s> defined in resource list",
                      "vq_addBuiltInExtResourceMap", name);
            continue;
        }
        // A writable copy is needed because addResourceMap puts terminators into the location
        // text.
        std::string location = kPredefined[r].location;
        // clockticks divides the processor times below, so timing is off while it is under 1.
        const bool timed = timinglevel >= 2 && clockticks >= 1;
        struct timeval t0 {
        }, t1{};
        struct tms c0 {
        }, c1{};
        if (timed) {
            gettimeofday(&t0, nullptr);
            times(&c0);
        }
        int rc = addResourceMap(name, location.data(), "built-in", 0);
        if (timed) {
            gettimeofday(&t1, nullptr);
            times(&c1);
            // The microsecond difference may be negative and still adds up: 1 second and -400000
            // microseconds give 1000 - 400 = 600 ms.
            double real = (t1.tv_sec - t0.tv_sec) * 1000.0 + (t1.tv_usec - t0.tv_usec) / 1000.0;
            double user = (c1.tms_utime - c0.tms_utime) * 1000.0 / clockticks;
            double sys = (c1.tms_stime - c0.tms_stime) * 1000.0 / clockticks;
            vq_syslog(LOG_INFO, "L%d %s rtime %.2f ms, utime %.2f ms, stime %.2f ms", 1, "addResourceMap",
                      real, user, sys);
        }
        if (rc != 0) {
            vq_syslog(LOG_WARNING, "%s: addResourceMap() failed for built-in resource <%s>",
                      "vq_addBuiltInExtResourceMap", name);
            return;
        }
        setMapped(name);
    }
}

// Copies the words of hostText into a heap array of heap strings and returns their number; the
// caller releases both with freeSA_ and that number. Text without words and lack of memory both
// give -1, and out is then left untouched.
int parseHostList(const char *hostText, const char *, int, char ***out) {
    std::vector<std::string> words;
    std::string copy = hostText != nullptr ? hostText : "";
    char *cursor = copy.data();
    char *w;
    while ((w = getNextWord_(&cursor)) != nullptr) words.emplace_back(w);
    if (words.empty()) return -1;
    auto **array = static_cast<char **>(calloc(words.size(), sizeof(char *)));
    if (array == nullptr) {
        logAllocFailed_("parseHostList", "malloc");
        return -1;
    }
    for (size_t i = 0; i < words.size(); ++i) {
        array[i] = strdup(words[i].c_str());
        if (array[i] == nullptr) {
            // calloc left the places not yet filled null, which freeSA_ skips, so the full length
            // can be given.
            freeSA_(array, static_cast<int>(words.size()));
            logAllocFailed_("parseHostList", "malloc");
            return -1;
        }
    }
    *out = array;
    return static_cast<int>(words.size());
}

// Appends one instance with its own copies of the value and the host names, so the caller keeps
// ownership of what it passed. Null texts are stored as empty strings. On -1 the instance count is
// unchanged.
int addHostInstance(clusterSharedRes *entry, int nHosts, char **hosts, const char *value) {
    if (entry == nullptr || nHosts < 1 || hosts == nullptr) return -1;
    size_t n = static_cast<size_t>(entry->numInstances) + 1;
    auto *grown =
        static_cast<clusterResInstance *>(realloc(entry->instances, n * sizeof(clusterResInstance)));
    if (grown == nullptr) {
        logAllocFailed_("addHostInstance", "myrealloc");
        return -1;
    }
    // Stored at once, since realloc may have moved the array; the old pointer must not survive
    // even if a copy below fails.
    entry->instances = grown;
    clusterResInstance &in = grown[entry->numInstances];
    in.value = strdup(value != nullptr ? value : "");
    in.hostList = static_cast<char **>(calloc(static_cast<size_t>(nHosts), sizeof(char *)));
    in.nHosts = nHosts;
    bool ok = in.value != nullptr && in.hostList != nullptr;
    for (int i = 0; ok && i < nHosts; ++i) {
        in.hostList[i] = strdup(hosts[i] != nullptr ? hosts[i] : "");
        ok = in.hostList[i] != nullptr;
    }
    if (!ok) {
        logAllocFailed_("addHostInstance", "putstr_");
        free(in.value);
        freeSA_(in.hostList, nHosts);
        return -1;
    }
    // Raised only when every copy exists. A failed instance stays beyond the count, and the next
    // call reuses its place.
    entry->numInstances++;
    return 0;
}

// Appends a resource with its first instance to cConf->shareRes. The returned pointer leads into
// that array and holds only until the next call, whose realloc may move it. Existing entries are
// not searched, so mapping the same name twice gives two entries.
clusterSharedRes *addResource(const char *resName, int nHosts, char **hosts, const char *value, const char *,
                              int) {
    if (resName == nullptr || hosts == nullptr || cConf == nullptr) return nullptr;
    size_t n = static_cast<size_t>(cConf->nRes) + 1;
    auto *grown = static_cast<clusterSharedRes *>(realloc(cConf->shareRes, n * sizeof(clusterSharedRes)));
    if (grown == nullptr) {
        logAllocFailed_("addHostResource", "myrealloc");
        return nullptr;
    }
    cConf->shareRes = grown;
    clusterSharedRes *entry = &grown[cConf->nRes];
    entry->resourceName = strdup(resName);
    entry->numInstances = 0;
    entry->instances = nullptr;
    if (entry->resourceName == nullptr) {
        logAllocFailed_("addHostResource", "malloc");
        return nullptr;
    }
    if (addHostInstance(entry, nHosts, hosts, value) != 0) {
        free(entry->resourceName);
        free(entry->instances);
        return nullptr;
    }
    // Counting last keeps an entry without a name or instance out of the list; its place is
    // overwritten by the next call.
    cConf->nRes++;
    return entry;
}

// Parses a location such as "1@[a b] 2@[c]" into one entry with two instances: value 1 on a and b,
// value 2 on c. A bad instance is logged and skipped where the next one can be found; otherwise
// the result is -1 and instances stored before it remain. So 0 tells that the text was read
// through, not that something was stored. The location text is changed.
int addResourceMap(const char *resName, char *location, const char *fileName, int lineNum) {
    const char *fn = "addResourceMap";
    const char *file = fileName != nullptr ? fileName : "";
    if (resName == nullptr || location == nullptr) {
        vq_syslog(LOG_ERR, confMsg(23, 5203, "%s: %s(%d): Resource name <%s> location <%s>"), fn, file,
                  lineNum, orNull(resName), orNull(location));
        return -1;
    }
    // A lone "!" is stored as one host of that name with an empty value. This comes before the
    // name look-up, so the name need not be defined here.
    if (strcmp(location, "!") == 0) {
        char bang[] = "!";
        char *hosts[] = {bang};
        if (addResource(resName, 1, hosts, "", fileName, lineNum) == nullptr) {
            vq_syslog(LOG_ERR, confMsg(23, 5209, "%s: %s(%d): %s() failed; ignoring the instance <%s>"), fn,
                      file, lineNum, "addResource", "!");
            return -1;
        }
        return 0;
    }
    int idx = resNameDefined(resName);
    if (idx < 0) {
        vq_syslog(LOG_ERR, confMsg(23, 5199, "%s: %s(%d): Resource name <%s> is  not defined; ignoring line"),
                  fn, file, lineNum, resName);
        return -1;
    }
    // Sets the value rule used below: an instance of a static resource needs a value, while one of
    // a dynamic resource has its value dropped.
    const bool dynamic = (sharedInfo_()->resTable[idx].flags & RESF_DYNAMIC) != 0;
    // Compares only the numbers of brackets, not their order: "a]@[b" passes here and fails
    // further down, where no ']' follows the '['.
    int opens = 0, closes = 0;
    for (const char *p = location; *p != '\0'; ++p) {
        if (*p == '[') ++opens;
        if (*p == ']') ++closes;
    }
    if (opens != closes) {
        vq_syslog(
            LOG_ERR,
            confMsg(23, 5204,
                    "%s: %s(%d): number of '[' is not match that of ']' in <%s> for resource <%s>; ignoring"),
            fn, file, lineNum, location, resName);
        return -1;
    }
    // Null until an instance has been stored: the first success creates the entry and later
    // instances join it. If addResource fails, the next instance tries again to create it.
    clusterSharedRes *entry = nullptr;
    bool handled = false;
    char *cur = location;
    while (*cur != '\0') {
        std::string value;
        bool noAt = false;
        char *start = cur;
        while (*cur == ' ') ++cur;
        // Blanks after the last instance are a normal end; a location made of blanks alone is an
        // error.
        if (*cur == '\0') return handled ? 0 : -1;
        handled = true;
        if (*cur != '[' && *cur != '@') {
            // For "2@[a]" e stops at the '@', the value becomes "2" and cur ends up on the '['. An
            // instance that begins with '[' skips this step and keeps an empty value.
            char *e = cur;
            while (*e != '\0' && *e != ' ' && *e != '@') ++e;
            value.assign(cur,
                         static_cast<size_t>(e - cur) > kMaxValue ? kMaxValue : static_cast<size_t>(e - cur));
            if (*e == ' ') ++e;
            if (*e != '@') noAt = true;
            if (*e == '\0') {
                vq_syslog(LOG_ERR, confMsg(23, 5211, "%s: %s(%d): No <[>  for instance in <%s>; ignoring"),
                          fn, file, lineNum, location);
                return -1;
            }
            cur = e + 1;
        }
        if (*cur == ' ') ++cur;
        if (*cur != '[' && *cur != '\0') {
            vq_syslog(LOG_ERR, confMsg(23, 5205, "%s: %s(%d): Bad character <%c> in instance; ignoring"), fn,
                      file, lineNum, *cur);
            ++cur;
        }
        if (*cur == ' ') ++cur;
        if (*cur != '[') {
            vq_syslog(LOG_ERR, confMsg(23, 5211, "%s: %s(%d): No <[>  for instance in <%s>; ignoring"), fn,
                      file, lineNum, location);
            // Goes on behind the next ']', so that one bad instance does not cost those after it.
            char *close = strchr(cur, ']');
            if (close == nullptr) return -1;
            cur = close + 1;
            continue;
        }
        char *close = strchr(cur + 1, ']');
        if (close == nullptr) {
            vq_syslog(LOG_ERR,
                      confMsg(23, 5206, "%s: %s(%d): Bad format for instance <%s>; ignoring the instance"),
                      fn, file, lineNum, start);
            return -1;
        }
        if (noAt) {
            std::string text(start, static_cast<size_t>(close - start) + 1);
            vq_syslog(LOG_ERR,
                      confMsg(23, 5207, "%s: %s(%d): Bad format for instance <%s>; ignoringthe instance"), fn,
                      file, lineNum, text.c_str());
            cur = close + 1;
            continue;
        }
        *close = '\0';
        // The closing bracket has just been overwritten with a terminator, so hostText holds the
        // host names alone. The text at start ends there too, which is why the messages below add
        // the "]" again.
        const char *hostText = cur + 1;
        cur = close + 1;
        if (!dynamic && value.empty()) {
            vq_syslog(
                LOG_ERR,
                confMsg(23, 5276,
                        "%s: %s(%d): Value must be defined for static resource; ignoring resource <%s>, "
                        "instance <%s%s>"),
                fn, file, lineNum, resName, start, "]");
            continue;
        }
        // Unlike the static case above, only the value is given up here; the instance is still
        // stored.
        if (dynamic && !value.empty()) {
            vq_syslog(LOG_ERR,
                      confMsg(23, 5277,
                              "%s: %s(%d): Value <%s> ignored for dynamic resource <%s>, instance <%s%s>"),
                      fn, file, lineNum, value.c_str(), resName, start, "]");
            value.clear();
        }
        char **words = nullptr;
        int n = parseHostList(hostText, fileName, lineNum, &words);
        // An empty pair of brackets arrives here, because parseHostList finds no word in it.
        if (n <= 0) {
            vq_syslog(LOG_ERR, confMsg(23, 5208, "%s: %s(%d): %s(%s) failed; ignoring the instance <%s%s>"),
                      fn, file, lineNum, "parseHostList", hostText, start, "]");
            continue;
        }
        if (entry == nullptr) {
            entry = addResource(resName, n, words, value.c_str(), fileName, lineNum);
            if (entry == nullptr)
                vq_syslog(LOG_ERR, confMsg(23, 5209, "%s: %s(%d): %s() failed; ignoring the instance <%s%s>"),
                          fn, file, lineNum, "addResource", start, "]");
        } else if (addHostInstance(entry, n, words, value.c_str()) != 0) {
            vq_syslog(LOG_ERR, confMsg(23, 5210, "%s: %s(%d): %s() failed; ignoring the instance <%s%s>"), fn,
                      file, lineNum, "addHostInstance", start, "]");
        }
        // The stored instance has copies of its own, so the words are freed whether or not it was
        // added.
        freeSA_(words, n);
    }
    return 0;
}

// Works out "all ~x ~y" against the host list: with a, b and c, "all ~b" gives the joined text "a
// c" and returns 2. The first word must be "all", and a '~' must be followed by a letter or digit,
// else the result is -1. Later words without '~' are ignored. The caller frees the joined text.
int resolveBaseNegHosts(const char *content, char **joined, hostNameList *list, char ***excluded,
                        int *nExcluded) {
    std::string copy = content != nullptr ? content : "";
    char *cursor = copy.data();
    char *w = getNextWord_(&cursor);
    if (w == nullptr || strcmp(w, "all") != 0) return -1;
    std::vector<std::string> out;
    while ((w = getNextWord_(&cursor)) != nullptr) {
        if (w[0] != '~') continue;
        if (!isalnum(static_cast<unsigned char>(w[1]))) return -1;
        out.emplace_back(w + 1);
    }
    std::string result;
    int kept = 0;
    if (list != nullptr && list->names != nullptr) {
        // equalHost_ decides what is excluded, so a name given without a domain also removes a
        // host listed with one.
        for (const std::string &ex : out)
            for (int i = 0; i < list->count; ++i)
                if (list->names[i] != nullptr && equalHost_(list->names[i], ex.c_str())) {
                    free(list->names[i]);
                    list->names[i] = nullptr;
                }
        // Uses up the list: kept names are freed as well once they are in the result, so
        // afterwards each place is null while the count stays.
        for (int i = 0; i < list->count; ++i) {
            if (list->names[i] == nullptr) continue;
            if (kept++ > 0) result += ' ';
            result += list->names[i];
            free(list->names[i]);
            list->names[i] = nullptr;
        }
    }
    *joined = strdup(result.c_str());
    if (*joined == nullptr) return -1;
    if (excluded != nullptr) {
        // The extra place leaves a null after the last name and keeps the requested size above
        // zero when nothing is excluded.
        auto **names = static_cast<char **>(calloc(out.size() + 1, sizeof(char *)));
        if (names == nullptr) {
            free(*joined);
            *joined = nullptr;
            return -1;
        }
        for (size_t i = 0; i < out.size(); ++i) names[i] = strdup(out[i].c_str());
        *excluded = names;
        if (nExcluded != nullptr) *nExcluded = static_cast<int>(out.size());
    }
    return kept;
}

// Rewrites the first bracket group that contains "all " as a plain host list: with hosts a, b and
// c, "2@[all ~b]" becomes "2@[a c]" and 2 is returned. A result of 0 means that no host was left
// and the group is now "[]". The list's names are freed on the way.
int convertNegNotation_(char **text, hostNameList *list, char ***excluded, int *nExcluded) {
    if (text == nullptr || *text == nullptr) return -1;
    std::string s = *text;
    size_t all = s.find("all ");
    if (all == std::string::npos) return -1;
    // Walks back to the '[' of the group. Whatever stands between it and "all" is erased, as
    // resolveBaseNegHosts accepts "all" only as the first word: "[a all ~b]" becomes "[all ~b]".
    size_t group = all > 0 ? all - 1 : 0;
    while (group > 0 && s[group] != '[') --group;
    if (all > group + 1) {
        s.erase(group + 1, all - group - 1);
        all = group + 1;
    }
    // Searched after the erasing, which shifts the positions behind it.
    size_t close = s.find(']', group);
    if (close == std::string::npos) return -1;
    if (logclass & LC_EXEC) vq_syslog(LOG_DEBUG, "convertNegNotation_: the original string is '%s'", *text);
    std::string tail = s.substr(group);
    char *cursor = tail.data();
    char *value = getNextValueQ_(&cursor, '[', ']');
    if (value == nullptr) return -1;
    char *joined = nullptr;
    int kept = resolveBaseNegHosts(value, &joined, list, excluded, nExcluded);
    if (kept < 0) return -1;
    std::string result = s.substr(0, group) + "[" + joined + s.substr(close);
    free(joined);
    char *copy = strdup(result.c_str());
    if (copy == nullptr) {
        vqerrno = 23;
        logAllocFailed_("convertNegNotation_", "malloc");
        return -1;
    }
    // The caller's text is replaced only now, so after any -1 it is still valid and unchanged.
    free(*text);
    *text = copy;
    return kept;
}

// Handles one line of the section, with the name in keyList[0] and the location in keyList[1].
// Returns 0 when the map was accepted, 1 when the line was ignored with a message, and -1 when the
// host names could not be copied. The values in keyList are given to freeKeyList on each path.
int checkAndAddResourceMap(confKeyEnt *keyList, const char *fileName, int *lineNum) {
    const char *fn = "checkAndAddResourceMap()";
    const char *file = fileName != nullptr ? fileName : "";
    const int line = lineNum != nullptr ? *lineNum : 0;
    const char *name = keyList[0].val != nullptr ? keyList[0].val : "";
    int rc = 1;
    int idx = -1;
    // The order of the tests matters: the second sets idx, and the third may index the table only
    // because idx is then not negative.
    if (vq_isBuiltInExtRes(name)) {
        vq_syslog(
            LOG_WARNING,
            "%s: %s(%d): Resource <%s> is already specified as a predefined external resource in vqd.conf or "
            "ruk.conf with the parameter RUK_PREDEFINED_RESOURCES; ignoring resource <%s> as a shared "
            "resource",
            fn, file, line, name, name);
    } else if ((idx = resNameDefined(name)) < 0) {
        vq_syslog(LOG_ERR, confMsg(23, 5199, "%s: %s(%d): Resource name <%s> is  not defined; ignoring line"),
                  fn, file, line, name);
    } else if (sharedInfo_()->resTable[idx].flags & RESF_BUILTIN) {
        vq_syslog(LOG_ERR,
                  confMsg(23, 5296,
                          "%s: %s(%d): Built-in resource %s can't be redefined as shared resource here. "
                          "Ignoring line"),
                  fn, file, line, name);
    } else if (keyList[1].val == nullptr || keyList[1].val[0] == '\0') {
        vq_syslog(LOG_ERR,
                  confMsg(23, 5201, "%s: %s(%d): No LOCATION specified for resource <%s>; ignoring the line"),
                  fn, file, line, name);
    } else {
        rc = 0;
        // Expansion is tried only when both "all " and a '~' occur; other locations go to
        // addResourceMap as written.
        if (strstr(keyList[1].val, "all ") != nullptr && twc_strchr(keyList[1].val, '~') != nullptr) {
            hostNameList hosts{0, nullptr};
            const int n = cConf != nullptr ? cConf->numHosts : 0;
            if (n > 0) {
                // Copies are made because the expansion frees the names it is given; those of
                // cConf must stay.
                hosts.names = static_cast<char **>(calloc(static_cast<size_t>(n), sizeof(char *)));
                bool ok = hosts.names != nullptr;
                for (int i = 0; ok && i < n; ++i)
                    ok = (hosts.names[hosts.count++] = strdup(cConf->hosts[i].hostName)) != nullptr;
                // count already includes the copy that failed; freeSA_ passes over its null place.
                if (!ok) {
                    logAllocFailed_("doresourcemap", "malloc");
                    freeSA_(hosts.names, hosts.count);
                    freeKeyList(keyList);
                    return -1;
                }
            }
            // With 0 the location now holds an empty "[]", which addResourceMap logs and skips.
            // With a negative result the text is unchanged and is still handed on.
            int kept = convertNegNotation_(&keyList[1].val, &hosts, nullptr, nullptr);
            if (kept == 0)
                vq_syslog(LOG_WARNING,
                          confMsg(23, 5397,
                                  "%s: %s(%d): convertNegNotation_: all the hosts are to be excluded %s !"),
                          fn, file, line, keyList[1].val);
            else if (kept < 0)
                vq_syslog(LOG_WARNING,
                          confMsg(23, 5398, "%s: %s(%d): convertNegNotation_: Wrong syntax '%s'"), fn, file,
                          line, keyList[1].val);
            freeSA_(hosts.names, hosts.count);
        }
        if (addResourceMap(name, keyList[1].val, fileName, line) != 0) {
            vq_syslog(
                LOG_ERR,
                confMsg(23, 5200, "%s: %s(%d): addResourceMap() failed for resource <%s>; ignoring line"), fn,
                file, line, name);
            rc = 1;
        } else {
            setMapped(name);
        }
    }
    // Comes last because name points into keyList.
    freeKeyList(keyList);
    return rc;
}

// Reads one section: a keyword line that must match RESOURCENAME and LOCATION, then one resource
// per line. Returns 0 at the section end, and also when the file ends early after the keyword
// line. An empty section, an unusable keyword line or a lack of memory gives -1. lineNum must not
// be null, since the messages read it.
int doResourceMap(FILE *fp, const char *fileName, int *lineNum) {
    const char *fn = "doResourceMap";
    const char *file = fileName != nullptr ? fileName : "";
    confKeyEnt keyList[] = {{"RESOURCENAME", nullptr, -1}, {"LOCATION", nullptr, -1}, {nullptr, nullptr, -1}};
    char *line = getNextLineC_(fp, lineNum, 1);
    if (line == nullptr) {
        logPrematureEOF_(fn, file, *lineNum, "resourceMap");
        return -1;
    }
    if (isSectionEnd(line, fileName, lineNum, "resourceMap")) {
        vq_syslog(LOG_WARNING,
                  confMsg(23, 5109, "%s: %s(%d): Empty resourceMap, no keywords or resources defined."), fn,
                  file, *lineNum);
        return -1;
    }
    if (twc_strchr(line, '=') != nullptr) {
        logHorizontalSection_(fn, file, *lineNum, "resource");
        return -1;
    }
    if (!keyMatch(keyList, line, 1)) {
        vq_syslog(
            LOG_ERR,
            confMsg(23, 5197, "%s: %s(%d): keyword line format error for section resource, ignoring section"),
            fn, file, *lineNum);
        doSkipSection(fp, lineNum, fileName, "resourceMap");
        return -1;
    }
    while ((line = getNextLineC_(fp, lineNum, 1)) != nullptr) {
        if (isSectionEnd(line, fileName, lineNum, "resourceMap")) return 0;
        // A line that does not fit the keywords costs only itself; reading goes on with the next.
        if (mapValues(keyList, line) < 0) {
            vq_syslog(LOG_ERR,
                      confMsg(23, 5198,
                              "%s: %s(%d): values do not match keys for resourceMap section, ignoring line"),
                      fn, file, *lineNum);
            continue;
        }
        // Only -1 ends the section. A result of 1 has already been logged, and the following lines
        // are still read.
        if (checkAndAddResourceMap(keyList, fileName, lineNum) < 0) {
            freekeyval(keyList);
            return -1;
        }
    }
    logPrematureEOF_(fn, file, *lineNum, "resourceMap");
    freekeyval(keyList);
    return 0;
}
