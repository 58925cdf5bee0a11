#include "base/conf/cluster_hosts.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/conf/cluster_file.h"
#include "base/conf/conf_msg.h"
#include "base/conf/line_reader.h"
#include "base/conf/resource_map.h"
#include "base/conf/time_window.h"
#include "base/hosts/host_name_index.h"
#include "base/hosts/name_service.h"
#include "base/runtime/vq_errno.h"

const char *const hostColumnNames[VQ_HOST_COLUMNS] = {"HOSTNAME",  "MODEL",  "TYPE",   "ND", "RESOURCES",
                                                      "RUNWINDOW", "REXPRI", "SERVER", "R",  "S"};

namespace {

enum HostCol { H_NAME, H_MODEL, H_TYPE, H_ND, H_RESOURCES, H_RUNWINDOW, H_REXPRI, H_SERVER, H_R, H_S };

const int kOfficialNameArea = 1025;

// The Host section's key list, rebuilt at every section.
confKeyEnt *keyList = nullptr;

const char *const kFn = "do_Hosts";

bool hasWord(const char *text, const char *word) {
    std::string copy = text != nullptr ? text : "";
    char *cursor = copy.data();
    char *w;
    while ((w = getNextWord_(&cursor)) != nullptr)
        if (strcmp(w, word) == 0) return true;
    return false;
}

}  // namespace

void initkeylist(confKeyEnt *keys, int count, int size, const vqInfo *info) {
    for (int i = 0; i < count; ++i) keys[i].key = "";
    for (int i = 0; i < size; ++i) {
        keys[i].val = nullptr;
        keys[i].position = 0;
    }
    int next = 0;
    if (info != nullptr) {
        for (int i = 0; i < info->nRes && next < count; ++i) {
            const resItem &r = info->resTable[i];
            if ((r.flags & RESF_DYNAMIC) && r.valueKind == VQ_RES_NUMERIC) keys[next++].key = r.name;
        }
        return;
    }
    for (int i = 0; builtInRes[i].name != nullptr && next < count; ++i)
        if (builtInRes[i].flags & RESF_DYNAMIC) keys[next++].key = builtInRes[i].name;
}

void putThreshold(int index, hostInfo *host, int position, const char *value, float def) {
    if (host == nullptr || host->loadThreshold == nullptr) return;
    if (position == -1 || value == nullptr || value[0] == '\0')
        host->loadThreshold[index] = def;
    else
        host->loadThreshold[index] = static_cast<float>(atof(value));
}

namespace {

// The host list as this module grows it, and the name index beside it.
// Invariants: the index holds positions 0 to names.count - 1 of the list
// `indexed`; `capacity` records room for that many hosts in the block `list`.
struct HostListState {
    hostNameIndex names{};
    const hostInfo *indexed = nullptr;
    const hostInfo *list = nullptr;
    int capacity = 0;
};
HostListState hostList;

// Brings the index up to the listed hosts; a list that moved elsewhere or
// shrank (a host taken back) is indexed again. false when memory ran out.
bool syncHostIndex() {
    HostListState &st = hostList;
    if (st.indexed != cConf->hosts || st.names.count > cConf->numHosts) {
        hostIndexClear_(&st.names);
        st.indexed = cConf->hosts;
    }
    for (int i = st.names.count; i < cConf->numHosts; ++i) {
        if (!hostIndexAdd_(&st.names, cConf->hosts[i].hostName, i)) {
            st.indexed = nullptr;
            return false;
        }
    }
    return true;
}

// The first listed host equal to the name by equalHost_, or -1; the list is
// walked when the index cannot be had.
int listedHost(const char *name) {
    if (syncHostIndex()) {
        int at = hostIndexFind_(&hostList.names, name);
        if (at < 0 || equalHost_(cConf->hosts[at].hostName, name)) return at;
    }
    for (int i = 0; i < cConf->numHosts; ++i)
        if (equalHost_(cConf->hosts[i].hostName, name)) return i;
    return -1;
}

// Room for one more host, the list doubling as it fills. false when memory
// runs out (logged with the size asked, vqerrno 23).
bool roomForOneMore() {
    HostListState &st = hostList;
    // A list this module did not grow holds exactly its hosts.
    if (cConf->hosts != st.list || cConf->hosts == nullptr || st.capacity < cConf->numHosts) {
        st.list = cConf->hosts;
        st.capacity = cConf->hosts != nullptr ? cConf->numHosts : 0;
    }
    if (cConf->numHosts < st.capacity) return true;
    size_t room = st.capacity < 16 ? 16 : static_cast<size_t>(st.capacity) * 2;
    size_t bytes = room * sizeof(hostInfo);
    auto *grown = room <= static_cast<size_t>(INT_MAX) ? static_cast<hostInfo *>(realloc(cConf->hosts, bytes)) : nullptr;
    if (grown == nullptr) {
        vq_syslog(LOG_ERR, confMsg(33, 9, "%s: %s(%d) failed, %m."), "addHost", "malloc",
                  static_cast<int>(bytes > static_cast<size_t>(INT_MAX) ? INT_MAX : bytes));
        vqerrno = 23;
        return false;
    }
    if (st.indexed == cConf->hosts) st.indexed = grown;  // positions stay
    cConf->hosts = grown;
    st.list = grown;
    st.capacity = static_cast<int>(room);
    return true;
}

}  // namespace

void clusterHostsReset_(void) {
    hostIndexClear_(&hostList.names);
    hostList = HostListState{};
}

int addHost(hostInfo *host, const char *fileName, int *lineNum) {
    if (listedHost(host->hostName) >= 0) {
        vq_syslog(LOG_WARNING, confMsg(23, 5163, "%s: %s(%d): host <%s> redefined, using previous definition"),
                  "addHost", fileName, *lineNum, host->hostName);
        freeHostInfo(host);
        return 0;
    }
    if (!roomForOneMore()) {
        freeHostInfo(host);
        return 0;
    }
    cConf->hosts[cConf->numHosts] = *host;
    cConf->numHosts++;
    return 1;
}

namespace {

// Fills the thresholds of the work record: built-in indices from their
// columns or defaults, the shared file's own indices by their order.
void thresholds(hostInfo *h, int n, const vqInfo *info, const char *fileName, int lineNum) {
    const float inf = VQ_INFINIT_LOAD;
    for (int i = 0; i < n; ++i) {
        float def;
        if (i < 7)
            def = inf;
        else if (i < VQ_NBUILTIN_INDEX)
            def = -inf;
        else if (i < VQ_NBUILTIN_INDEX + info->countA)
            def = (i < info->nRes && info->resTable[i].orderKind != VQ_ORDER_INCR) ? -inf : inf;
        else {
            h->loadThreshold[i] = inf;
            continue;
        }
        putThreshold(i, h, keyList[i].position, keyList[i].val, def);
        if (i == 3) {
            float ut = h->loadThreshold[3];
            if (ut > 1.0f && ut < inf) {
                vq_syslog(
                    LOG_INFO,
                    confMsg(
                        23, 5145,
                        "%s: %s(%d): value for threshold ut <%2.2f> is greater than 1, assumming <%5.1f%%>"),
                    kFn, fileName, lineNum, static_cast<double>(ut), static_cast<double>(ut));
                h->loadThreshold[3] = ut / 100.0f;
            }
        }
    }
}

// What a value line ends in.
enum class LineEnd { Next, Abandon, Skip };

LineEnd hostLine(FILE *fp, const char *fileName, int *lineNum, const vqInfo *info, int n, bool rIgnored) {
    hostInfo work;
    initHostInfo(&work);
    confKeyEnt *hk = keyList + n;
    const char *name = hk[H_NAME].val;
    if (strlen(name) > VQ_MAXHOSTNAMELEN) {
        vq_syslog(LOG_ERR, confMsg(23, 5140, "%s: %s(%d): too long host name, ignored."), kFn, fileName,
                  *lineNum);
        return LineEnd::Next;
    }
    if (hasWord(hk[H_RESOURCES].val, "vnode")) {
        strcpy(work.hostName, name);
    } else {
        char official[kOfficialNameArea];
        if (ns_getHostNameByName_(name, official, sizeof official) == nullptr) {
            vq_syslog(LOG_ERR,
                      confMsg(23, 5141, "%s: %s(%d): Invalid hostname %s in section host. Ignoring host"),
                      kFn, fileName, *lineNum, name);
            return LineEnd::Next;
        }
        // A resolved name that does not fit the record is refused, never cut.
        if (strlen(official) > VQ_MAXHOSTNAMELEN) {
            vq_syslog(LOG_ERR, confMsg(23, 5140, "%s: %s(%d): too long host name, ignored."), kFn, fileName,
                      *lineNum);
            return LineEnd::Next;
        }
        strcpy(work.hostName, official);
    }
    std::vector<std::string> words;
    auto abandon = [&]() {
        logAllocFailed_(kFn, "malloc");
        vqerrno = 23;
        freeHostInfo(&work);
        freekeyval(keyList);
        doSkipSection(fp, lineNum, fileName, "host");
        return LineEnd::Abandon;
    };
    work.hostModel = strdup(hk[H_MODEL].val);
    work.hostType = strdup(hk[H_TYPE].val);
    if (work.hostModel == nullptr || work.hostType == nullptr) return abandon();
    work.hostValues[4] = hk[H_ND].position != -1 ? atoi(hk[H_ND].val) : INT_MAX;
    if (n > 0) {
        work.loadThreshold = static_cast<float *>(calloc(static_cast<size_t>(n), sizeof(float)));
        if (work.loadThreshold == nullptr) return abandon();
        thresholds(&work, n, info, fileName, *lineNum);
    }
    work.nIndex = n;
    {
        std::string text = hk[H_RESOURCES].val;
        char *cursor = text.data();
        char *w;
        while ((w = getNextWord_(&cursor)) != nullptr) {
            std::string word = w;
            bool dup = false;
            for (const std::string &seen : words) dup = dup || seen == word;
            if (dup) {
                vq_syslog(
                    LOG_ERR,
                    confMsg(
                        23, 5146,
                        "%s: %s(%d): Resource <%s> multiply specified for host %s in section host. Ignored."),
                    kFn, fileName, *lineNum, word.c_str(), work.hostName);
                continue;
            }
            words.push_back(word);
        }
    }
    work.entryValues[0] = hk[H_REXPRI].position != -1 ? atoi(hk[H_REXPRI].val) : 0;
    work.serverFlag = 1;
    if (hk[H_R].position != -1 && !rIgnored) work.serverFlag = static_cast<char>(atoi(hk[H_R].val));
    if (hk[H_SERVER].position != -1) work.serverFlag = static_cast<char>(atoi(hk[H_SERVER].val));
    if (hk[H_RUNWINDOW].position != -1 && hk[H_RUNWINDOW].val[0] != '\0') {
        errno = 0;
        work.windows = parsewindow(hk[H_RUNWINDOW].val, fileName, lineNum, "Host");
        if (work.windows == nullptr) {
            if (errno != 0)
                logAllocFailed_(kFn, "malloc");
            else
                vq_syslog(LOG_ERR, confMsg(33, 3, "%s: %s() failed. %M."), kFn, "validWindow");
            vqerrno = 23;
            freeHostInfo(&work);
            freekeyval(keyList);
            doSkipSection(fp, lineNum, fileName, "host");
            return LineEnd::Abandon;
        }
    }
    if (!addHost(&work, fileName, lineNum)) return LineEnd::Next;
    initHostInfo(&work);  // its strings and arrays now belong to the list
    hostInfo *host = &cConf->hosts[cConf->numHosts - 1];
    if (!words.empty()) {
        host->resources = static_cast<char **>(calloc(words.size(), sizeof(char *)));
        if (host->resources == nullptr) {
            freeHostInfo(host);
            cConf->numHosts--;
            return abandon();
        }
    }
    confKeyEnt two[] = {{"RESOURCENAME", nullptr, 0}, {"LOCATION", nullptr, 1}, {nullptr, nullptr, -1}};
    int stored = 0;
    for (const std::string &word : words) {
        size_t eq = word.find('=');
        std::string resName = word.substr(0, eq);
        std::string value = eq != std::string::npos ? word.substr(eq + 1) : "";
        if (value.find_first_of("@[]") != std::string::npos) {
            vq_syslog(
                LOG_ERR,
                confMsg(
                    23, 5216,
                    "%s: %s(%d): character \"@\", \"[\", and \"]\" are not allowed in <%s> of resource <%s>; "
                    "ignoring the resource"),
                kFn, fileName, *lineNum, value.c_str(), resName.c_str());
            continue;
        }
        const char *bare = resName.c_str() + (resName[0] == '!' ? 1 : 0);
        int idx = resNameDefined(bare);
        if (idx >= 0 && sharedInfo_()->resTable[idx].valueKind == VQ_RES_BOOLEAN) {
            if (eq != std::string::npos && !value.empty())
                vq_syslog(
                    LOG_ERR,
                    confMsg(23, 5217,
                            "%s: %s(%d): boolean resource <%s> cannot have value <%s>; ignoring the value"),
                    kFn, fileName, *lineNum, bare, value.c_str());
            host->resources[stored] = strdup(resName.c_str());
            if (host->resources[stored] == nullptr) {
                host->nRes = stored;
                freeHostInfo(host);
                cConf->numHosts--;
                return abandon();
            }
            ++stored;
            continue;
        }
        std::string location =
            value.empty() ? "[" + std::string(host->hostName) + "]" : value + "@[" + host->hostName + "]";
        two[0].val = strdup(resName.c_str());
        two[1].val = strdup(location.c_str());
        if (two[0].val == nullptr || two[1].val == nullptr) {
            vq_syslog(LOG_ERR, confMsg(33, 1, "%s: %s() failed."), fileName, "malloc");
            freeKeyList(two);
            host->nRes = stored;
            freekeyval(keyList);
            return LineEnd::Skip;
        }
        if (checkAndAddResourceMap(two, fileName, lineNum) < 0) {
            host->nRes = stored;
            freekeyval(keyList);
            return LineEnd::Skip;
        }
    }
    host->nRes = stored;
    return LineEnd::Next;
}

}  // namespace

int do_Hosts(FILE *fp, const char *fileName, int *lineNum, vqInfo *info) {
    const int n = info->countB;
    free(keyList);
    keyList =
        static_cast<confKeyEnt *>(calloc(static_cast<size_t>(n) + VQ_HOST_COLUMNS + 1, sizeof(confKeyEnt)));
    if (keyList == nullptr) return 0;
    initkeylist(keyList, n, n + VQ_HOST_COLUMNS, info);
    for (int i = 0; i < VQ_HOST_COLUMNS; ++i) keyList[n + i].key = hostColumnNames[i];
    keyList[n + VQ_HOST_COLUMNS] = confKeyEnt{nullptr, nullptr, -1};
    confKeyEnt *hk = keyList + n;

    char *line = getNextLineC_(fp, lineNum, 1);
    if (line == nullptr) {
        logPrematureEOF_(kFn, fileName, *lineNum, "host");
        return 0;
    }
    if (isSectionEnd(line, fileName, lineNum, "host")) {
        vq_syslog(LOG_ERR, confMsg(23, 5135, "%s: %s(%d): empty host section"), kFn, fileName, *lineNum);
        return 0;
    }
    if (strchr(line, '=') != nullptr) {
        skipHorizontalSection_(kFn, fp, fileName, lineNum, "host", "host");
        return 0;
    }
    if (!keyMatch(keyList, line, 0)) {
        vq_syslog(
            LOG_ERR,
            confMsg(23, 5136, "%s: %s(%d): keyword line format error for section host, ignoring section"),
            kFn, fileName, *lineNum);
        doSkipSection(fp, lineNum, fileName, "host");
        return 0;
    }
    for (int col : {H_NAME, H_MODEL, H_TYPE, H_RESOURCES}) {
        if (hk[col].position == -1) {
            vq_syslog(
                LOG_ERR,
                confMsg(23, 5137,
                        "%s: %s(%d): keyword line: key %s is missing in section host, ignoring section"),
                kFn, fileName, *lineNum, hk[col].key);
            doSkipSection(fp, lineNum, fileName, "host");
            return 0;
        }
    }
    bool rIgnored = false;
    if (hk[H_R].position != -1 && hk[H_SERVER].position != -1) {
        vq_syslog(
            LOG_WARNING,
            confMsg(
                23, 5138,
                "%s: %s(%d): keyword line: conflicting keyword definition: you cannot define both 'R' and "
                "'SERVER'. 'R' ignored"),
            kFn, fileName, *lineNum);
        rIgnored = true;
    }
    while ((line = getNextLineC_(fp, lineNum, 1)) != nullptr) {
        freekeyval(keyList);
        if (isSectionEnd(line, fileName, lineNum, "host")) return 1;
        if (mapValues(keyList, line) < 0) {
            vq_syslog(
                LOG_ERR,
                confMsg(23, 5139, "%s: %s(%d): values do not match keys for section host, ignoring line"),
                kFn, fileName, *lineNum);
            continue;
        }
        LineEnd end = hostLine(fp, fileName, lineNum, info, n, rIgnored);
        if (end != LineEnd::Next) return 0;
    }
    logPrematureEOF_(kFn, fileName, *lineNum, "host");
    freekeyval(keyList);
    return 1;
}
