/*
 * Parses two kinds of queue parameter values. parseRemoteQ turns the words of a send or receive
 * list into "queue@cluster" entries, passing each through preference, known-cluster, local-cluster
 * and duplicate checks before it joins the list. getReserve takes the bracketed time out of a
 * reservation value and stores it with its flags in the queue record. Both log a refusal and set
 * vqberrno to 98, but parseRemoteQ drops just the bad word while getReserve refuses the whole
 * value.
 */
#include "batchconf/paramsqueues/remote_queues.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <strings.h>

#include "base/hosts/cluster_info.h"
#include "base/runtime/log.h"
#include "base/runtime/str_util.h"
#include "batch/core/batch_errno.h"
#include "batchconf/paramsqueues/name_lists.h"
#include "batchconf/usershosts/conf_msg.h"
#include "batchconf/usershosts/hosts_reader.h"
#include "batchconf/usershosts/token_lists.h"
#include "batchconf/usershosts/users_reader.h"

namespace {

const char kRemoteFn[] = "parseRemoteQ";
const char kReserveFn[] = "getReserve";
// Starting size in bytes only; putIntoList gets the list and its capacity by address, so both may
// change with each entry.
constexpr int kListStart = 512;

// "+digits" fitting an int32, the form of a cluster preference.
bool isPreference(const char *plus) {
    // "+5" passes; "+" alone, "+-5" and "+5a" do not. The digits are checked one by one so that a
    // second sign is refused as well.
    if (plus[0] != '+' || !plus[1]) return false;
    for (const char *c = plus + 1; *c; c++)
        if (!isdigit(static_cast<unsigned char>(*c))) return false;
    return isint_(plus + 1) != 0;
}

// The local cluster: the one of the remembered cluster configuration (the one
// the remote-member tests use), else the local daemon's answer; null when
// neither can tell, and then no word is refused as local.
const char *localClusterName() {
    const clusterInfo *info = hostsReader_.cConf.clinfo;
    if (info && info->clusterName[0]) return info->clusterName;
    return vq_getclustername();
}

}  // namespace

// The returned list is allocated with malloc and belongs to the caller. Null means that there is
// nothing to store, and vqberrno tells why only in part: a value without words is logged but sets
// no code here.
char *parseRemoteQ(queueInfoEnt *q, const char *value, const char *fileName, int lineNum, const char *section,
                   int options, int send) {
    if (!value || !q) return nullptr;
    const char *file = fileName ? fileName : "";
    const char *sect = section ? section : "";
    tokenWords words(value);
    if (words.count == 0) {
        vq_syslog(LOG_ERR, CONF_MSG(13, 5396, "%s:File %s %s at line %d: No remote queues defined"),
                  kRemoteFn, file, sect, lineNum);
        return nullptr;
    }
    int capacity = kListStart;
    char *list = static_cast<char *>(malloc(capacity));
    if (!list) {
        vq_syslog(LOG_ERR, MSG_FAILED_SIZE, kRemoteFn, "malloc", kListStart);
        vqberrno = 55;
        return nullptr;
    }
    // Makes the buffer a valid empty string before the first entry is put in.
    list[0] = '\0';
    nameListIndex_ index;
    const char *context = CONF_MSG(13, 5055, "in queue's SEND_TO or RCV_FROM list");
    const char *local = localClusterName();
    std::string localName(local ? local : "");
    std::set<std::string> seen;  // queue@cluster without preference
    int added = 0;
    // False means only that memory ran out (vqberrno 55), and each caller then leaves at once. The
    // count is what later tells an empty outcome.
    auto add = [&](const std::string &entry) {
        if (!putIntoList(&list, &capacity, entry.c_str(), context, &index)) {
            vq_syslog(LOG_ERR, MSG_FAILED_M, kRemoteFn, "putIntoList");
            vqberrno = 55;
            return false;
        }
        added++;
        return true;
    };
    for (int i = 0; i < words.count; i++) {
        std::string word(words.list[i]);
        size_t at = word.find('@');
        // "night@c1" gives queue "night" and cluster "c1". A bare "c1" names a cluster, and the
        // queue is then the one being read.
        std::string queue =
            at == std::string::npos ? std::string(q->name ? q->name : "") : word.substr(0, at);
        std::string cluster = at == std::string::npos ? word : word.substr(at + 1);
        if (cluster == "allclusters") {
            // With bit 0x2 and clusters c1 and c2, "q1@allclusters" becomes "q1@c1" and "q1@c2";
            // without it the word stays a single entry as written.
            if (options & 0x2) {
                const sharedConf &shared = usersReader_.sConfCopy;
                for (int c = 0; c < shared.numCls; c++)
                    if (shared.clusterNames && shared.clusterNames[c] &&
                        !add(queue + "@" + shared.clusterNames[c]))
                        return nullptr;
            } else if (!add(queue + "@allclusters")) {
                return nullptr;
            }
            continue;
        }
        // name loses the preference and serves the checks, while cluster keeps the word as written
        // for the messages and the final entry.
        std::string name = cluster;
        size_t plus = name.find('+');
        // Preferences exist only in send lists. There "c1+5" and "c1+" are both checked as "c1",
        // and "c1+x" is refused. In a receive list the plus sign stays part of the name to look
        // up.
        if (send && plus != std::string::npos) {
            if (name.size() > 2 && isPreference(name.c_str() + plus)) {
                name.resize(plus);
            } else if (name.size() > 1 && plus == name.size() - 1) {
                name.resize(plus);
            } else if (name.size() > 1) {
                vq_syslog(
                    LOG_ERR,
                    CONF_MSG(
                        13, 6226,
                        "%s: File %s%s at line %d: Cluster <%s> is specified with bad cluster preference "
                        "expression; ignored"),
                    kRemoteFn, file, sect, lineNum, cluster.c_str());
                vqberrno = 98;
                continue;
            }
        }
        if (!findCluster(name.c_str())) {
            // The cluster is refused either way; a closing "!" merely selects a more exact
            // message.
            if (!cluster.empty() && cluster.back() == '!')
                vq_syslog(
                    LOG_ERR,
                    CONF_MSG(13, 6225,
                             "%s:File %s %s at line %d: Remote cluster error <%s>, '!' is not supported for "
                             "cluster preference"),
                    kRemoteFn, file, sect, lineNum, cluster.c_str());
            else
                vq_syslog(LOG_ERR,
                          CONF_MSG(13, 5400, "%s:File %s %s at line %d: %s is not a recognized cluster name"),
                          kRemoteFn, file, sect, lineNum, cluster.c_str());
            vqberrno = 98;
            continue;
        }
        // When the local name is unknown, local is null and this test is passed over.
        if (local && name == localName) {
            vq_syslog(LOG_ERR,
                      CONF_MSG(13, 1, "%s:File %s %s at line %d: Not valid. %s is local cluster; ignored."),
                      kRemoteFn, file, sect, lineNum, cluster.c_str());
            vqberrno = 98;
            continue;
        }
        std::string plain = queue + "@" + name;
        // Compared without the preference, so after "q2@c1+3" the word "q2@c1+7" is a duplicate
        // and the first preference stands.
        if (!seen.insert(plain).second) {
            vq_syslog(
                LOG_ERR,
                CONF_MSG(13, 6291,
                         "%s: File %s %s at line %d: queue <%s> is multiply defined in SNDJOBS_TO string. "
                         "Ignored."),
                kRemoteFn, file, sect, lineNum, plain.c_str());
            vqberrno = 98;
            continue;
        }
        // Uses cluster and not name, so that the preference survives in the stored list.
        if (!add(queue + "@" + cluster)) return nullptr;
    }
    if (added == 0) {
        vq_syslog(LOG_ERR, CONF_MSG(13, 5402, "%s:File %s %s at line %d: No valid remote queues <%s>"),
                  kRemoteFn, file, sect, lineNum, value);
        free(list);
        return nullptr;
    }
    return list;
}

// Returns 0 when stored and -1 when refused. The record is touched only after every check has
// passed. For key SLOT_RESERVE, "MAX_RESERVE_TIME[10] BACKFILL" stores 10 and sets the backfill
// flag.
int getReserve(queueInfoEnt *q, const char *fileName, int lineNum, confKeyEnt key) {
    if (!q || !key.val) return -1;
    const char *file = fileName ? fileName : "";
    const char *v = key.val;
    const char *k = key.key ? key.key : "";
    // Every refusal names the routine, the file and the line first.
    auto refuse = [&](int num, const char *text, auto... args) {
        // A message text passed to refuse must start with the three fields of RESERVE_HEAD, since
        // these three arguments always come first.
        vq_syslog(LOG_ERR, CONF_MSG(13, num, text), kReserveFn, file, lineNum, args...);
        vqberrno = 98;
        return -1;
    };
#define RESERVE_HEAD "%s: File %s in section Queue ending at line %d: "
    // Matched with case and anywhere in the value, so other words may stand before it.
    const char *p = strstr(v, "MAX_RESERVE_TIME");
    if (!p) return refuse(5705, RESERVE_HEAD "You must specify keyword MAX_RESERVE_TIME; ignoring %s", v);
    p += strlen("MAX_RESERVE_TIME");
    while (*p && isspace(static_cast<unsigned char>(*p))) p++;
    if (!*p)
        return refuse(5431, RESERVE_HEAD "you must specify a time period for MAX_RESERVE_TIME; ignoring %s",
                      k);
    if (*p != '[')
        return refuse(5432, RESERVE_HEAD "MAX_RESERVE_TIME <%s> is specified without '['; ignoring %s", v, k);
    // No blank or sign is allowed before the digits: "[ 10]" leaves number empty and is refused
    // further down, at the closing bracket.
    const char *digits = ++p;
    while (isdigit(static_cast<unsigned char>(*p))) p++;
    std::string number(digits, p);
    // Blanks may follow the digits, so "[10 ]" is accepted. "[10x]" stops here, and "[10 x]" at
    // the next check.
    if (*p != ']' && *p != ' ')
        return refuse(5433, RESERVE_HEAD "MAX_RESERVE_TIME is specified without ']'; ignoring %s", k);
    while (*p == ' ') p++;
    if (*p != ']')
        return refuse(5434, RESERVE_HEAD "MAX_RESERVE_TIME is specified without ']';ignoring %s", k);
    int time = my_atoi(number.c_str(), INT_MAX, 0);
    // INT_MAX is the answer that stands for a bad number, so the largest time that can be stored
    // is INT_MAX - 1, as the message says.
    if (time == INT_MAX)
        return refuse(5435,
                      RESERVE_HEAD
                      "Value <%s> of MAX_RESERVE_TIME for queue <%s> is not an integer between 1 and "
                      "%d, inclusive; ignored.",
                      number.c_str(), q->name ? q->name : "", INT_MAX - 1);
#undef RESERVE_HEAD
    q->resvHoldTime = time;
    // Flags are only ever added, so bits set by other parameters stay.
    if (strstr(v, "BACKFILL")) q->attributes |= Q_ATTRIB_BACKFILL;
    // The key name decides this flag: the same value under another key stores the time without it.
    if (strcasecmp(k, "RESOURCE_RESERVE") == 0) q->attributes |= Q_ATTRIB_RESOURCE_RESERVE;
    return 0;
}
