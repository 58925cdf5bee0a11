#include "cmd/support/jobid_list.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "base/conf/expr_scanner.h"
#include "base/conf/job_index.h"
#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/str_util.h"
#include "base/runtime/twobyte.h"
#include "batch/core/job_id.h"
#include "batch/core/value_check.h"

namespace {

const size_t kMaxWord = 512;
const size_t kMaxPlainWord = 15;
const size_t kMaxJobNumberPart = 15;
const int kOpenEnd = INT_MAX;

const char *msg8(int num, const char *text) { return _i18n_msg_get(vq_catd, 8, num, text); }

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
    for (const indexRange *r = list; r != nullptr; r = r->next) {
        for (long long i = r->start; i <= r->end; i += r->step) fn(static_cast<int>(i));
    }
}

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
    for (int i = at; i + n <= *argc; i++) argv[i] = argv[i + n];
    *argc -= n;
}

}  // namespace

void freeIdxList(indexRange *list) {
    while (list != nullptr) {
        indexRange *next = list->next;
        free(list);
        list = next;
    }
}

indexRange *parseJobArrayIndex(const char *word) {
    const char *open = twc_strchr(word, '[');
    if (open == nullptr) return nullptr;
    indexRange *list = nullptr;
    int limit = 0;
    yybuff = open;
    if (idxparse(&list, &limit) != 0) {
        if (idxerrno == 2) {
            fprintf(stderr, _i18n_msg_get(vq_catd, 33, 1, "%s: %s() failed."), "parseJobArrayIndex", "malloc");
        } else {
            fprintf(stderr, msg8(1014, "%s: Bad job array index list.\n"), word);
        }
        return nullptr;
    }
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
    if (!bracket && !isint_(copy.c_str()) && allDigits(copy.c_str()) && islongint_(copy.c_str())) {
        int64_t whole = atoi64_(copy.c_str());
        if (whole > 0) copy = vqb_jobid2str(whole);
    }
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
    std::vector<int64_t> ids;
    std::set<int64_t> seen;
    if (list == nullptr) {
        ids.push_back(number);
    } else {
        forEachIndex(list, [&](int idx) {
            int64_t id = (static_cast<int64_t>(idx) << 32) | static_cast<uint32_t>(number);
            if (seen.insert(id).second) ids.push_back(id);
        });
    }
    freeIdxList(list);
    auto *out = static_cast<int64_t *>(malloc(ids.size() * sizeof(int64_t)));
    if (out == nullptr) return -1;
    memcpy(out, ids.data(), ids.size() * sizeof(int64_t));
    *jobIds = out;
    return static_cast<int>(ids.size());
}

int getSpecIdxs(const char *word, int **indexes) {
    *indexes = nullptr;
    indexRange *list = parseJobArrayIndex(word);
    if (list == nullptr) return 0;
    if (hasOpenRange(list)) {
        fprintf(stderr, msg8(1014, "%s: Bad job array index list.\n"), word);
        freeIdxList(list);
        return 0;
    }
    std::vector<int> found;
    std::set<int> seen;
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
    auto **list = static_cast<char **>(calloc(static_cast<size_t>(*argc - at + 1), sizeof(char *)));
    if (list == nullptr) {
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 2, "%s: %s() failed, %m."), "handleMultiSectOpt", "calloc");
        fprintf(stderr, "\n");
        return -1;
    }
    int n = 0;
    int next;  // first word after the option word
    bool attached = strlen(argv[at]) > nameLen;
    if (attached) {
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
        if (strcmp(argv[i], name) != 0) continue;
        if (i + 1 >= *argc || argv[i + 1] == nullptr) {
            result = handleMultiCharOptWithoutArg(argc, argv, name);
            break;
        }
        // The next word is the value, whatever it begins with.
        *value = argv[i + 1];
        removeWords(argc, argv, i, 2);
        result = 1;
        i--;
    }
    return result;
}
