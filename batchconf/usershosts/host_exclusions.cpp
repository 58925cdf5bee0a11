#include "batchconf/usershosts/host_exclusions.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/hosts/cluster_info.h"
#include "base/hosts/name_service.h"
#include "base/runtime/log.h"
#include "base/runtime/vq_errno.h"
#include "batch/core/batch_errno.h"
#include "batchconf/usershosts/conf_msg.h"
#include "batchconf/usershosts/group_expand.h"
#include "batchconf/usershosts/host_patterns.h"
#include "batchconf/usershosts/hosts_reader.h"
#include "batchconf/usershosts/member_tests.h"
#include "batchconf/usershosts/token_lists.h"

namespace {

const char *kFn = "resolveBatchNegHosts";
const int E_NOMEM = 55;
const int E_IGNORED = 98;
const int E_BADPATTERN = 249;

bool reserved(const char *name) {
    return strcmp(name, "all") == 0 || strcmp(name, "others") == 0 || strcmp(name, "none") == 0 ||
           strcmp(name, "allremote") == 0;
}

// The growth step of the tables: the cluster's host count.
int growthStep() { return hostsReader_.cConf.numHosts > 0 ? hostsReader_.cConf.numHosts : 16; }

bool addCell(negHostTable *t, const char *host, const char *pref) {
    if (t->count == t->capacity) {
        int capacity = t->capacity + growthStep();
        auto *cells = static_cast<negHostCell *>(
            realloc(t->cells, static_cast<size_t>(capacity) * sizeof(negHostCell)));
        if (!cells) return false;
        t->cells = cells;
        t->capacity = capacity;
    }
    int size = fillCell(&t->cells[t->count], host, pref);
    if (size == 0) return false;
    t->count++;
    t->total += size;
    return true;
}

struct tableGuard {
    negHostTable t{};
    ~tableGuard() {
        for (int i = 0; i < t.count; i++) free(t.cells[i].name);
        free(t.cells);
    }
};

std::string cellText(const negHostCell &c) {
    std::string s = c.name;
    if (c.preference) s += "+" + std::string(c.preference);
    return s;
}

int failMemory() {
    vq_syslog(LOG_ERR, MSG_FAILED_M, "resolveBatchNegHosts()", "malloc");
    return -1;
}

}  // namespace

int fillCell(negHostCell *cell, const char *host, const char *pref) {
    size_t nameLen = strlen(host);
    size_t size = nameLen + 1 + (pref ? strlen(pref) + 1 : 0);
    char *block = static_cast<char *>(malloc(size));
    if (!block) {
        vq_syslog(LOG_ERR, MSG_FAILED_M, "fillCell()", "malloc");
        vqerrno = 23;
        return 0;
    }
    memcpy(block, host, nameLen + 1);
    cell->name = block;
    cell->preference = nullptr;
    if (pref) {
        cell->preference = block + nameLen + 1;
        strcpy(cell->preference, pref);
    }
    return static_cast<int>(size);
}

int fillAllHostCells(negHostTable *table, const char *pref) {
    if (hostsReader_.numofhosts > 0) {
        for (int i = 0; i < hostsReader_.numofhosts; i++)
            if (!addCell(table, hostsReader_.hostList[i]->host, pref)) return 0;
        return 1;
    }
    const clusterConf &cc = hostsReader_.cConf;
    for (int i = 0; i < cc.numHosts && cc.hosts; i++)
        if (!addCell(table, cc.hosts[i].hostName, pref)) return 0;
    return 1;
}

int resolveBatchNegHosts(const char *hostList, char **result, int preference, char **memberText, int) {
    if (!result) return -1;
    *result = nullptr;
    tokenWords words(hostList);
    if (words.count == 0 && vqberrno == E_NOMEM) return failMemory();
    tableGuard entries;
    std::vector<std::string> excluded;
    std::string patterns;
    bool patternSeen = false;
    for (int w = 0; w < words.count; w++) {
        const char *word = words.list[w];
        if (word[0] == '~') {
            const char *name = word + 1;
            if (!name[0]) return -2;
            if (isRegExp(name)) {
                const char *open = strchr(name, '[');
                const char *close = open ? strchr(open, ']') : nullptr;
                if (close && memchr(open, ',', static_cast<size_t>(close - open))) {
                    char *spread = splitBracketList(name, 2);
                    if (!spread) return failMemory();
                    patterns += spread;
                    free(spread);
                } else {
                    patterns += std::string(" ") + name;
                }
                patternSeen = true;
                continue;
            }
            if (isHostName(name)) {
                excluded.emplace_back(name);
                continue;
            }
            int count = 0;
            int saved = vqberrno;
            vqberrno = 0;
            char **names = expandGrp(name, &count, 2);
            if (!names) {
                if (vqberrno == E_NOMEM) return failMemory();
                vqberrno = saved;
                vq_syslog(LOG_DEBUG, "The member list of group '%s' is empty and just ignore it", name);
                continue;
            }
            if (vqberrno == 0) vqberrno = saved;
            if (count == 1 && strcmp(names[0], name) == 0 && !reserved(name)) {
                freeStringArray(names, count);
                if (memberText && *memberText) removeTokenFromString(memberText, word, 0);
                vq_syslog(LOG_ERR, CONF_MSG(13, 5905, "%s: host/group name \"%s\" is ignored."),
                          "resolveBatchNegHosts()", word);
                vqberrno = E_IGNORED;
                continue;
            }
            for (int i = 0; i < count; i++) {
                if (strcmp(names[i], "all") == 0) {
                    freeStringArray(names, count);
                    return -3;
                }
                char official[1025];
                if (ns_getHostNameByName_(names[i], official, sizeof(official))) {
                    excluded.emplace_back(official);
                } else {
                    vq_syslog(LOG_WARNING, "%s:Failed to official name for %s. Bad host", kFn, names[i]);
                    excluded.emplace_back(names[i]);
                }
            }
            freeStringArray(names, count);
            continue;
        }
        std::string host = word;
        const char *pref = nullptr;
        std::string prefText;
        if (preference == 1) {
            size_t plus = host.find('+');
            if (plus != std::string::npos) {
                prefText = host.substr(plus + 1);
                if (!prefText.empty() && (prefText[0] < '0' || prefText[0] > '9')) return -2;
                host.resize(plus);
                pref = prefText.c_str();
            }
        }
        if (host == "all" || host == "*") {
            if (!fillAllHostCells(&entries.t, pref)) return failMemory();
            continue;
        }
        if (isHostName(host.c_str())) {
            if (!addCell(&entries.t, host.c_str(), pref)) return failMemory();
            continue;
        }
        int count = 0;
        int saved = vqberrno;
        vqberrno = 0;
        char **names = expandGrp(host.c_str(), &count, 2);
        if (!names) {
            if (vqberrno == E_NOMEM) return failMemory();
            vqberrno = saved;
            vq_syslog(LOG_DEBUG, "The member list of group '%s' is empty and just ignore it", host.c_str());
            continue;
        }
        if (vqberrno == 0) vqberrno = saved;
        bool ok = true;
        if (count > 0 && strcmp(names[0], "all") == 0)
            ok = fillAllHostCells(&entries.t, pref) == 1;
        else
            for (int i = 0; i < count && ok; i++) ok = addCell(&entries.t, names[i], pref);
        freeStringArray(names, count);
        if (!ok) return failMemory();
    }
    if (patternSeen && getRegCompFunc_() && getRegExecFunc_()) {
        int saved = vqberrno;
        vqberrno = 0;
        char *handle = convertToRegExp(patterns.c_str());
        if (!handle) {
            if (vqberrno == E_NOMEM) return failMemory();
            vqberrno = E_BADPATTERN;
            return -4;
        }
        vqberrno = saved;
        for (int i = 0; i < entries.t.count; i++)
            if (getRegExecFunc_()(handle, entries.t.cells[i].name) > 0)
                excluded.emplace_back(entries.t.cells[i].name);
        free(handle);
    }
    int removed = 0;
    for (const std::string &x : excluded) {
        for (int i = 0; i < entries.t.count; i++) {
            negHostCell &c = entries.t.cells[i];
            if (!c.name) continue;
            std::string name = c.name;
            if (!name.empty() && name.back() == '!' && !c.preference && !isHostName(c.name)) name.pop_back();
            if (!equalHost_(name.c_str(), x.c_str())) continue;
            entries.t.total -=
                static_cast<int>(strlen(c.name) + 1 + (c.preference ? strlen(c.preference) + 1 : 0));
            free(c.name);
            c.name = nullptr;
            removed++;
        }
    }
    if (entries.t.total == 0) return -3;
    std::string out;
    if (removed == 0 && !patternSeen) {
        for (int w = 0; w < words.count; w++) {
            if (words.list[w][0] == '~') continue;
            if (!out.empty()) out += " ";
            out += words.list[w];
        }
    } else {
        for (int i = 0; i < entries.t.count; i++) {
            if (!entries.t.cells[i].name) continue;
            if (!out.empty()) out += " ";
            out += cellText(entries.t.cells[i]);
        }
    }
    *result = strdup(out.c_str());
    if (!*result) return failMemory();
    return removed;
}
