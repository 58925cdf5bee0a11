#include "base/hosts/hosts_file_cache.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/conf/env_file.h"
#include "base/conf/env_startup.h"
#include "base/conf/host_net_filter.h"
#include "base/conf/line_reader.h"
#include "base/hosts/filtered_lookup.h"
#include "base/hosts/hostent_util.h"
#include "base/hosts/hosts_file.h"
#include "base/hosts/name_service.h"
#include "base/runtime/hash_table.h"
#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/os_shim.h"
#include "base/runtime/vq_errno.h"

namespace {

// The path is built in a 1024-byte area.
const size_t kPathArea = 1024;
// The record list grows by this many slots.
const int kRecordStep = 64;
// One bucket per this many bytes of the file.
const int kBytesPerBucket = 40;

// One look-up's answer taken from a file line, in static storage.
struct LineAnswer {
    char text[NS_HOSTS_LINE_MAX + 1];
    char *names[NS_HOSTS_MAX_NAMES + 1];
    struct in_addr addr;
    char *addrs[2];
    struct hostent he;
};

struct HostsCache {
    bool first = true;                         // building not tried yet
    hashTable hostTab = {};                    // name -> hostent (not owned)
    struct hostent **hostTabHDataV = nullptr;  // the records, owned
    int hostTabHDataC = 0;
    int hostTabHDataS = 0;
    LineAnswer byName;
    LineAnswer byAddr;
};

HostsCache &hc() {
    static HostsCache c;
    return c;
}

bool trace() { return (logclass & LC_TRACE) != 0; }

const char *gp(int pos) { return genParams_[pos].paramValue; }

// The configuration directory's key name and the hosts file's path; false
// when no directory is set or the path does not fit its area.
bool hostsPath(std::string *path, const char **key) {
    const char *dir = rukEnabled ? gp(GP_RUK_CONFDIR) : gp(GP_VQD_CONFDIR);
    if (key != nullptr) *key = rukEnabled ? "RUK_CONFDIR" : "VQD_CONFDIR";
    if (dir == nullptr) return false;
    *path = std::string(dir) + "/hosts";
    return path->size() < kPathArea;
}

struct FileCloser {
    void operator()(FILE *fp) const {
        if (fp != nullptr) fclose(fp);
    }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

FilePtr openHosts(const char *me) {
    std::string path;
    FilePtr fp;
    if (hostsPath(&path, nullptr)) fp.reset(osFopenRegular_(path.c_str()));
    if (!fp && trace()) vq_syslog(LOG_DEBUG, "%s: failed to open %s", me, path.c_str());
    return fp;
}

// Fills a static answer from a line's address text and names.
struct hostent *fillAnswer(LineAnswer &a, const char *addrText, char *const *names, int nNames) {
    size_t used = 0;
    for (int i = 0; i < nNames; ++i) {
        size_t len = strlen(names[i]);
        if (used + len + 1 > sizeof(a.text)) break;
        memcpy(a.text + used, names[i], len + 1);
        a.names[i] = a.text + used;
        a.names[i + 1] = nullptr;
        used += len + 1;
    }
    a.addr.s_addr = inet_addr(addrText);
    a.addrs[0] = reinterpret_cast<char *>(&a.addr);
    a.addrs[1] = nullptr;
    a.he.h_name = a.names[0];
    a.he.h_aliases = a.names + 1;
    a.he.h_addrtype = AF_INET;
    a.he.h_length = 4;
    a.he.h_addr_list = a.addrs;
    return &a.he;
}

// Filter position of a four-byte address.
int positionOf(const char *addr) {
    char text[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, addr, text, sizeof(text));
    return matchAddrWithVqdHostNetFilter(text);
}

bool hasFilter() { return vqdHostNetFilter_.numPatterns > 0 && vqdHostNetFilter_.patterns != nullptr; }

// A new empty record appended to the record list; null when memory runs out.
struct hostent *newRecord() {
    HostsCache &c = hc();
    if (c.hostTabHDataC == c.hostTabHDataS) {
        auto **grown = static_cast<struct hostent **>(realloc(
            c.hostTabHDataV, sizeof(struct hostent *) * static_cast<size_t>(c.hostTabHDataS + kRecordStep)));
        if (grown == nullptr) return nullptr;
        c.hostTabHDataV = grown;
        c.hostTabHDataS += kRecordStep;
    }
    auto *rec = static_cast<struct hostent *>(calloc(1, sizeof(struct hostent)));
    if (rec == nullptr) return nullptr;
    rec->h_aliases = static_cast<char **>(calloc(1, sizeof(char *)));
    if (rec->h_aliases == nullptr) {
        free(rec);
        return nullptr;
    }
    rec->h_addrtype = AF_INET;
    rec->h_length = 4;
    c.hostTabHDataV[c.hostTabHDataC++] = rec;
    return rec;
}

// Names the range words of one build of the cache may still add, as in the
// name cache's load.
struct RangeBudget {
    long left = NS_RANGE_LOAD_MAX;
    bool logged = false;
};

// Adds the names the alias words stand for to the record, each as a key
// referring to it, skipping names that are keys already; range words add
// names while the budget lasts. False when memory runs out.
bool addAliases(struct hostent *rec, char *const *words, int nWords, RangeBudget &budget) {
    HostsCache &c = hc();
    std::vector<char *> added;
    bool ok = true;
    try {
        for (int i = 0; i < nWords && ok; ++i) {
            char name[NS_RANGE_NAME_SIZE] = "";
            while (nextAlphaNumericRange(name, words[i]) != nullptr) {
                // Only an ordinary word stands for its own text.
                if (strcmp(name, words[i]) != 0) {
                    if (budget.left <= 0) {
                        if (!budget.logged) {
                            budget.logged = true;
                            vq_syslog(LOG_WARNING,
                                      "%s: the host ranges of the hosts file stand for more than %d names; the "
                                      "names beyond are not loaded.",
                                      "mkHashCache()", NS_RANGE_LOAD_MAX);
                        }
                        break;
                    }
                    --budget.left;
                }
                if (h_getEnt_(&c.hostTab, name) != nullptr) {
                    if (trace())
                        vq_syslog(LOG_DEBUG, "%s: Host alias %s has duplicate definition", "mkHashCache()", name);
                    continue;
                }
                char *copy = strdup(name);
                if (copy == nullptr) {
                    ok = false;
                    break;
                }
                added.push_back(copy);
                hashEnt *ent = h_addEnt_(&c.hostTab, name, nullptr);
                if (ent == nullptr) {
                    ok = false;
                    break;
                }
                ent->hData = rec;
            }
        }
    } catch (const std::bad_alloc &) {
        ok = false;
    }
    if (!ok) {
        // The cache is emptied: the keys already added go with it.
        for (char *p : added) free(p);
        return false;
    }
    if (added.empty()) return ok;
    int have = hostentListCount(rec->h_aliases);
    auto **list = static_cast<char **>(
        realloc(rec->h_aliases, sizeof(char *) * (static_cast<size_t>(have) + added.size() + 1)));
    if (list == nullptr) {
        for (char *p : added) free(p);
        return false;
    }
    for (char *p : added) list[have++] = p;
    list[have] = nullptr;
    rec->h_aliases = list;
    return ok;
}

// Adds one line (address text and names) to the cache; false when memory runs
// out.
bool cacheLine(const char *addrText, char *const *names, int nNames, RangeBudget &budget) {
    HostsCache &c = hc();
    auto *addr = static_cast<char *>(malloc(4));
    if (addr == nullptr) return false;
    in_addr_t value = inet_addr(addrText);
    memcpy(addr, &value, 4);
    hashEnt *ent = h_getEnt_(&c.hostTab, names[0]);
    if (ent != nullptr) {
        auto *rec = static_cast<struct hostent *>(ent->hData);
        if (hostentHasAddr(rec, addr)) {
            free(addr);
        } else {
            char **list = insertNewAddr(rec->h_addr_list, hostentListCount(rec->h_addr_list), addr);
            if (list == nullptr) {
                free(addr);
                return false;
            }
            rec->h_addr_list = list;
        }
        return addAliases(rec, names + 1, nNames - 1, budget);
    }
    struct hostent *rec = newRecord();
    if (rec == nullptr || (rec->h_name = strdup(names[0])) == nullptr ||
        !addAliases(rec, names + 1, nNames - 1, budget)) {
        free(addr);
        return false;
    }
    char **list = insertNewAddr(nullptr, 0, addr);
    if (list == nullptr) {
        free(addr);
        return false;
    }
    rec->h_addr_list = list;
    ent = h_addEnt_(&c.hostTab, names[0], nullptr);
    if (ent == nullptr) return false;
    ent->hData = rec;
    if (trace())
        vq_syslog(LOG_DEBUG, "%s: host %s addr %s added to hashCache", "mkHashCache()", names[0], addrText);
    return true;
}

// Splits a logical line at blanks and tabs in place: the first word into
// *addr, at most `room` further words into names. Returns the number of
// names; *more is set when words were left over.
int splitWords(char *line, char **addr, char **names, int room, bool *more) {
    *addr = nullptr;
    *more = false;
    int n = 0;
    char *save = nullptr;
    for (char *w = strtok_r(line, " \t", &save); w != nullptr; w = strtok_r(nullptr, " \t", &save)) {
        if (*addr == nullptr) {
            *addr = w;
        } else if (n < room) {
            names[n++] = w;
        } else {
            *more = true;
            break;
        }
    }
    return n;
}

}  // namespace

char **insertNewAddr(char **list, int count, char *addr) {
    auto **grown = static_cast<char **>(realloc(list, sizeof(char *) * (static_cast<size_t>(count) + 2)));
    if (grown == nullptr) return nullptr;
    grown[count] = nullptr;
    if (!hasFilter()) {
        grown[count] = addr;
        grown[count + 1] = nullptr;
        return grown;
    }
    int pos = positionOf(addr);
    if (pos < 0) {
        free(addr);
        return grown;
    }
    char *hand = addr;
    for (int i = 0; i < count; ++i) {
        int at = positionOf(grown[i]);
        if (pos < at) {
            char *displaced = grown[i];
            grown[i] = hand;
            hand = displaced;
            pos = at;
        }
    }
    grown[count] = hand;
    grown[count + 1] = nullptr;
    return grown;
}

void freeHostTabHData(void) {
    HostsCache &c = hc();
    h_freeRefTab_(&c.hostTab);
    for (int i = 0; i < c.hostTabHDataC; ++i) {
        freeHostentFields(c.hostTabHDataV[i]);
        free(c.hostTabHDataV[i]);
        c.hostTabHDataV[i] = nullptr;
    }
    c.hostTabHDataC = 0;
}

void resetHostsFileCache_(void) {
    HostsCache &c = hc();
    freeHostTabHData();
    free(c.hostTabHDataV);
    c.hostTabHDataV = nullptr;
    c.hostTabHDataS = 0;
    c.first = true;
}

namespace {

// Builds the hash cache (mkHashCache after its first-call test).
void buildHashCache() {
    static const char *const me = "mkHashCache()";
    HostsCache &c = hc();
    char **vqd = &genParams_[GP_VQD_HOST_CACHE_DISABLE].paramValue;
    char **ruk = &genParams_[GP_RUK_HOST_CACHE_DISABLE].paramValue;
    if (rukEnabled)
        replaceVqdByRuk(vqd, ruk);
    else
        replaceVqdByRuk(ruk, vqd);
    if (*ruk != nullptr) return;

    std::string path;
    const char *key = nullptr;
    if (!hostsPath(&path, &key)) return;
    struct stat sb;
    if (stat(path.c_str(), &sb) != 0) {
        if (errno != ENOENT)
            vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 2, "%s: %s() failed, %m."), me, "stat");
        return;
    }
    long long asked = static_cast<long long>(sb.st_size) / kBytesPerBucket;
    h_initTab_(&c.hostTab, asked > INT_MAX ? INT_MAX : static_cast<int>(asked));
    FilePtr fp(osFopenRegular_(path.c_str()));
    if (!fp) return;

    std::vector<char *> names(NS_HOSTS_MAX_NAMES);
    RangeBudget budget;
    char *line = nullptr;
    while ((line = getNextLine_(fp.get(), 1)) != nullptr) {
        char *addr = nullptr;
        bool more = false;
        int n = splitWords(line, &addr, names.data(), NS_HOSTS_MAX_NAMES, &more);
        if (more && trace())
            vq_syslog(LOG_DEBUG, "%s: some aliases have been ignore from reading $%s/hosts", me, key);
        if (addr == nullptr || n == 0) continue;
        if (!cacheLine(addr, names.data(), n, budget)) {
            freeHostTabHData();
            // The reader keeps its buffers until the end of its input (and
            // clears the error number as it reads).
            while (getNextLine_(fp.get(), 1) != nullptr) {}
            vqerrno = 23;
            return;
        }
    }
    // A file that cannot be read to its end is not cached at all, as one
    // that cannot be opened.
    if (ferror(fp.get())) {
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 2, "%s: %s() failed, %m."), me, "read");
        freeHostTabHData();
    }
}

}  // namespace

void mkHashCache(void) {
    HostsCache &c = hc();
    if (!c.first) return;
    c.first = false;
    try {
        buildHashCache();
    } catch (const std::bad_alloc &) {
        vqerrno = 23;
        freeHostTabHData();
    }
}

struct hostent *getHashCacheEnt(const char *name) {
    HostsCache &c = hc();
    if (name == nullptr || c.hostTab.numEnts <= 0) return nullptr;
    hashEnt *ent = h_getEnt_(&c.hostTab, name);
    if (ent == nullptr) return nullptr;
    if (trace()) vq_syslog(LOG_DEBUG, "%s: host %s is in hashCache", "gethashCacheEnt()", name);
    return static_cast<struct hostent *>(ent->hData);
}

struct hostent *my_gethostbyname(const char *name) {
    static const char *const me = "my_gethostbyname()";
    if (trace()) vq_syslog(LOG_DEBUG, "%s: Entering...for %s", me, name != nullptr ? name : "");
    if (name == nullptr || initenv_(nullptr, nullptr) < 0) return nullptr;
    mkHashCache();
    struct hostent *cached = getHashCacheEnt(name);
    if (cached != nullptr) return cached;
    FilePtr fp = openHosts(me);
    if (!fp) return nullptr;

    HostsCache &c = hc();
    auto line = std::make_unique<char[]>(NS_HOSTS_LINE_MAX + 1);
    std::vector<char *> names(NS_HOSTS_MAX_NAMES);
    char *addr = nullptr;
    int nNames = 0;
    int best = INT_MAX;
    struct hostent *answer = nullptr;
    int got = 0;
    while ((got = readHostsFileLine(fp.get(), line.get(), &addr, names.data(), NS_HOSTS_MAX_NAMES, &nNames)) == 1) {
        bool named = false;
        for (int i = 0; i < nNames && !named; ++i)
            named = equalHost_(names[i], name) || nodeInAlphaNumericRange(name, names[i]);
        if (!named) continue;
        int pos = matchAddrWithVqdHostNetFilter(addr);
        if (pos < 0 || pos >= best) continue;
        best = pos;
        answer = fillAnswer(c.byName, addr, names.data(), nNames);
        if (pos == 0) return answer;
    }
    // A read that failed may have hidden a better line: no answer.
    if (got < 0) {
        vq_syslog(LOG_ERR, "%s: %s() failed, %m.", me, "read");
        return nullptr;
    }
    if (answer != nullptr) {
        if ((logclass & (LC_TRACE | LC_COMM)) != 0) {
            char text[INET_ADDRSTRLEN] = "";
            inet_ntop(AF_INET, &c.byName.addr, text, sizeof(text));
            vq_syslog(LOG_DEBUG, "%s: set IP address %s for host %s to match VQD_HOST_NET_FILTER", me, text,
                      answer->h_name);
        }
        return answer;
    }
    if (trace()) vq_syslog(LOG_DEBUG, "%s: host <%s> not in hostfile", me, name);
    return nullptr;
}

struct hostent *my_gethostbyaddr(const void *addr) {
    if (addr == nullptr || initenv_(nullptr, nullptr) < 0) return nullptr;
    FilePtr fp = openHosts("my_gethostbyaddr()");
    if (!fp) return nullptr;
    auto line = std::make_unique<char[]>(NS_HOSTS_LINE_MAX + 1);
    std::vector<char *> names(NS_HOSTS_MAX_NAMES);
    char *text = nullptr;
    int nNames = 0;
    while (readHostsFileLine(fp.get(), line.get(), &text, names.data(), NS_HOSTS_MAX_NAMES, &nNames) == 1) {
        if (nNames == 0) continue;
        in_addr_t value = inet_addr(text);
        if (memcmp(&value, addr, 4) == 0) return fillAnswer(hc().byAddr, text, names.data(), nNames);
    }
    return nullptr;
}
