// The keyword steps of a Queue section that say who may use the queue and
// where its jobs run or are forwarded: USERS, HOSTS, POLICIES, FAIRSHARE
// with USER_SHARES, SNDJOBS_TO, RCVJOBS_FROM, MAX_RSCHED_TIME and
// ABS_CLUSTER_PREFERENCE.
#include <strings.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/conf/line_reader.h"
#include "base/runtime/str_util.h"
#include "batch/objmsg/msg_usergroup.h"
#include "batchconf/liveconf/keyvalue_reader.h"
#include "batchconf/paramsqueues/queue_steps.h"
#include "batchconf/paramsqueues/remote_queues.h"
#include "batchconf/paramsqueues/share_list.h"
#include "batchconf/paramsqueues/user_exclusions.h"
#include "batchconf/usershosts/group_expand.h"
#include "batchconf/usershosts/group_members.h"
#include "batchconf/usershosts/host_exclusions.h"
#include "batchconf/usershosts/hosts_reader.h"
#include "batchconf/usershosts/implicit_groups.h"
#include "batchconf/usershosts/member_tests.h"

namespace {

const char *kGroupContext = " in section  Queue ending";
const char *kSection = " in section Queue ending";

// Host-group flag of a group defined by a host-name pattern.
const int kPatternGroup = 4;

bool hostPartitionsRead() { return hostsReader_.numofhparts > 0; }

// HOSTS none on a queue that forwards nowhere: the section is dropped.
int noneWithoutSend(queueStepCtx &c) {
    vq_syslog(
        LOG_ERR,
        CONF_MSG(13, 5307,
                 "%s: File %s in section Queue at line %d: \"none\" specified but the queue does not have "
                 "any SNDJOBS_TO specification, queue ignored"),
        "do_Queues", c.fname, *c.lineNum);
    vqberrno = 98;
    return QSTEP_DROP;
}

// The remote list of SNDJOBS_TO (send 1) or RCVJOBS_FROM into *field: 1
// stored, 0 refused (batch error left by the parser), -1 memory ran out
// (logged).
int remoteList(queueStepCtx &c, const char *v, char **field, int send) {
    char *list = parseRemoteQ(c.q, v, c.fname, *c.lineNum, kSection, c.options, send);
    if (list != nullptr) {
        free(*field);
        *field = list;
        return 1;
    }
    if (vqberrno != 55) return 0;
    vq_syslog(LOG_ERR, CONF_MSG(33, 6, "%s: %s(%s) failed, %m."), "do_Queues", "parseRemoteQ", v);
    return -1;
}

// USERS: the admitted names, one blank, then the excluded names each led by
// "~".
int usersStep(queueStepCtx &c) {
    const char *v = c.val(QK_USERS);
    if (v == nullptr) return QSTEP_NEXT;
    std::string admitted(2 * strlen(v) + 2, '\0'), excluded(2 * strlen(v) + 2, '\0');
    extractUserList(v, admitted.data(), excluded.data());
    admitted.resize(strlen(admitted.c_str()));
    excluded.resize(strlen(excluded.c_str()));
    char *in = nullptr;
    if (!searchAll(admitted.c_str()))
        in = parseGroups(admitted.c_str(), c.fname, c.lineNum, kGroupContext, IMPLICIT_USERS, c.options,
                         nullptr);
    char *out = nullptr;
    if (!excluded.empty())
        out = parseGroups(excluded.c_str(), c.fname, c.lineNum, kGroupContext, IMPLICIT_USERS, c.options,
                          nullptr);
    // Sized from what the group parser returned, not from the value.
    std::string list = in != nullptr ? in : "";
    list += " ";
    if (out != nullptr) {
        bool wordStart = true;
        for (const char *p = out; *p != '\0'; p++) {
            bool sep = *p == ' ' || *p == '\t';
            if (wordStart && !sep) list += '~';
            list += *p;
            wordStart = sep;
        }
    }
    free(in);
    free(out);
    return queueCopy_(&c.q->userList, list.c_str()) ? QSTEP_NEXT : QSTEP_DROP;
}

// The refusal of a host list that names no valid host: the section dropped,
// unless CPU_REQ is given and the list becomes "none".
bool noValidHosts(queueStepCtx &c, char **target) {
    QWARN(c, 5310, "No valid hosts or host group specified in HOSTS for <%s>; ignoring the queue", c.q->name);
    if (c.val(QK_CPU_REQ) == nullptr) return false;
    return queueCopy_(target, "none");
}

int hostsStep(queueStepCtx &c) {
    char *v = c.val(QK_HOSTS);
    if (v == nullptr) return QSTEP_NEXT;
    queueInfoEnt *q = c.q;
    if (c.nqs()) {
        QWARN(c, 5306, "HOSTS cannot be specified for an NQS queue; ignored");
        return QSTEP_NEXT;
    }
    if (strcmp(v, "none") == 0 && c.val(QK_SNDJOBS_TO) == nullptr) {
        return noneWithoutSend(c);
    }
    if (strchr(v, '~') != nullptr && !(c.options & 8)) {
        std::string words = v;
        char *cursor = words.data();
        char *w;
        while ((w = getNextWord_(&cursor)) != nullptr) {
            if (*w != '~') continue;
            w++;
            groupInfoEnt *g = isHostName(w) ? nullptr : findHostGroup(w);
            if (g != nullptr && (g->flags & kPatternGroup)) {
                vq_syslog(
                    LOG_ERR,
                    CONF_MSG(13, 5493,
                             "%s: File %s at line %d: not operator (~) cannot be used with group <%s> which "
                             "defines regular expression; ignoring the queue"),
                    "do_Queues", c.fname, *c.lineNum, w);
                vqberrno = 98;
                return QSTEP_DROP;
            }
        }
        if (!queueCopy_(&q->hostsText, v)) return QSTEP_DROP;
        vq_syslog(LOG_DEBUG, "resolveBatchNegHosts: for do_Queues the string is '%s'", v);
        char *resolved = nullptr;
        int r = resolveBatchNegHosts(v, &resolved, 1, &q->hostsText, 0);
        if (r > 0) {
            vq_syslog(LOG_DEBUG, "resolveBatchNegHosts: for do_Queues the string is replaced with '%s'",
                      resolved);
        } else if (r == 0) {
            vq_syslog(LOG_WARNING,
                      CONF_MSG(13, 5460,
                               "%s: File %s at line %d: there are no hosts found to exclude, replaced with "
                               "'%s'"),
                      "do_Queues", c.fname, *c.lineNum, resolved != nullptr ? resolved : "");
        } else {
            if (r == -1) return queueNoMem_(0);
            if (r == -4) QWARN(c, 5108, "Invalid regular expression <%s> in HOSTS", v);
            if (r == -3)
                vq_syslog(LOG_WARNING,
                          CONF_MSG(13, 5461, "%s: '%s' The result is that all the hosts are to be excluded."),
                          "do_Queues", v);
            free(resolved);
            resolved = nullptr;
            if (!noValidHosts(c, &resolved)) return QSTEP_DROP;
        }
        free(c.key(QK_HOSTS).val);
        c.key(QK_HOSTS).val = resolved;
        v = resolved;
        if (v == nullptr) return QSTEP_NEXT;
    }
    char *list =
        parseGroups(v, c.fname, c.lineNum, kGroupContext, IMPLICIT_QUEUE_HOSTS, c.options, &q->hostsText);
    if (list != nullptr) {
        free(q->hostList);
        q->hostList = list;
        return QSTEP_NEXT;
    }
    if (vqberrno == 55) {
        vq_syslog(LOG_ERR, MSG_FAILED_M, "do_Queues", "parseGroups");
        return QSTEP_NEXT;
    }
    return noValidHosts(c, &q->hostList) ? QSTEP_NEXT : QSTEP_DROP;
}

void policiesStep(queueStepCtx &c) {
    const char *v = c.val(QK_POLICIES);
    if (v == nullptr) return;
    if (c.nqs()) {
        QWARN(c, 5318, "POLICIES cannot be specified for an NQS queue; ignored");
        return;
    }
    std::string words = v;
    char *cursor = words.data();
    char *w;
    while ((w = getNextWord_(&cursor)) != nullptr) {
        if (strcasecmp(w, "FAIRSHARE") == 0) {
            if (hostPartitionsRead())
                QWARN(c, 5316,
                      "Fairshare policy cannot be specified when a host partition is defined in the system; "
                      "ignoring <%s>",
                      w);
            else
                c.q->attributes |= Q_ATTRIB_FAIRSHARE;
        } else if (strcasecmp(w, "PREEMPTIVE") == 0) {
            c.q->attributes |= Q_ATTRIB_PREEMPTIVE;
        } else if (strcasecmp(w, "PREEMPTABLE") == 0) {
            c.q->attributes |= Q_ATTRIB_PREEMPTABLE;
        } else if (strcasecmp(w, "EXCLUSIVE") == 0) {
            c.q->attributes |= Q_ATTRIB_EXCLUSIVE;
        } else {
            QWARN(c, 5317, "POLICIES value <%s> unrecognizable; ignored", w);
        }
    }
}

// FAIRSHARE = USER_SHARES[...]; the share text, when accepted, goes to
// *shareText trimmed to the list inside the outer brackets.
void fairshareStep(queueStepCtx &c, std::string &shareText) {
    const char *v = c.val(QK_FAIRSHARE);
    if (v == nullptr) return;
    const char *us = strstr(v, "USER_SHARES");
    if (us != nullptr) shareText = us;
    if (c.nqs()) {
        QWARN(c, 5323, "FAIRSHARE cannot be specified for an NQS queue; ignored");
        return;
    }
    if (us == nullptr) {
        QWARN(c, 5322, "No USER_SHARES defined in FAIRSHARE parameter; ignoring FAIRSHARE");
        return;
    }
    for (const char *p = v; p < us; p++)
        if (*p != ' ' && *p != '\t') {
            QWARN(c, 6285, "USER_SHARES must follow the equal sign after keyword FAIRSHARE; ignoring <%s>",
                  "FAIRSHARE");
            return;
        }
    if (hostPartitionsRead()) {
        QWARN(c, 5319,
              "Fairshare policy cannot be specified when a host partition is defined in the system; ignoring "
              "<%s>",
              "FAIRSHARE");
        return;
    }
    int code = 0;
    if (LiC_checkQueueFairShare(shareText.c_str(), nullptr, &code)) {
        if (code != 1) return;
        c.q->attributes |= Q_ATTRIB_FAIRSHARE;
        char *trimmed = strdup(shareText.c_str());
        if (trimmed != nullptr && LiC_trimQueueFairShare(&trimmed)) shareText = trimmed;
        free(trimmed);
        return;
    }
    const char *t = shareText.c_str();
    switch (code) {
        case -1:
            QWARN(c, 5320, "<%s> in FAIRSHARE parameter doesn't have '[' at beginning; ignoring FAIRSHARE",
                  t);
            break;
        case -2:
            QWARN(c, 5321, "<%s> in FAIRSHARE parameter syntax error; ignoring FAIRSHARE", t);
            break;
        case -3:
            QWARN(c, 5324,
                  "<%s> in FAIRSHARE parameter user share must in square brackets; ignoring FAIRSHARE", t);
            break;
        case -4:
            QWARN(c, 5326,
                  "<%s> in FAIRSHARE parameter doesn't have the correct pairs of square brackets; ignoring "
                  "FAIRSHARE",
                  t);
            break;
        default:
            break;
    }
}

int sharesStep(queueStepCtx &c, const std::string &fairshareText) {
    queueInfoEnt *q = c.q;
    if (!(q->attributes & Q_ATTRIB_FAIRSHARE)) {
        if (c.val(QK_USER_SHARES) != nullptr)
            QWARN(c, 5327, "Fairshare policy is not defined; ignoring <%s>", "USER_SHARES");
        return QSTEP_NEXT;
    }
    std::string text = c.val(QK_FAIRSHARE) != nullptr && strstr(c.val(QK_FAIRSHARE), "USER_SHARES") != nullptr
                           ? fairshareText
                           : (c.val(QK_USER_SHARES) != nullptr ? c.val(QK_USER_SHARES) : "");
    vq_syslog(LOG_DEBUG, "%s: parsing Fairshare String: %s", c.fname, text.c_str());
    defaultShareAcct = 0;
    char **names = nullptr;
    int *shares = nullptr;
    int n = vqb_parseShares(text.c_str(), c.fname, c.lineNum, &names, &shares, kSection, nullptr, c.options);
    if (n < 0 && vqberrno == 55) return QSTEP_DROP;
    if (defaultShareAcct == 1) q->shareFlags |= 0x40;
    if (n <= 0) {
        QWARN(c, 5325, "no valid USER_SHARES defined; ignoring FAIRSHARE");
        q->attributes &= ~Q_ATTRIB_FAIRSHARE;
        return QSTEP_NEXT;
    }
    std::string list;
    for (int i = 0; i < n; i++) {
        list += "[" + std::string(names[i]) + ", " + std::to_string(shares[i]) + "] ";
        free(names[i]);
    }
    free(names);
    free(shares);
    vq_syslog(LOG_DEBUG, "%s: queue.userShares = %s", c.fname, list.c_str());
    return queueCopy_(&q->userShares, list.c_str()) ? QSTEP_NEXT : QSTEP_DROP;
}

int sndJobsStep(queueStepCtx &c) {
    const char *v = c.val(QK_SNDJOBS_TO);
    if (v == nullptr) return QSTEP_NEXT;
    queueInfoEnt *q = c.q;
    if (c.options == 0) return queueCopy_(&q->sndJobsTo, v) ? QSTEP_NEXT : QSTEP_DROP;
    const char *hosts = q->hostList;
    if (hosts != nullptr &&
        (hasRemoteMember(hosts) || searchAllRemote(hosts) || searchAllRemoteInGroups(hosts))) {
        vq_syslog(
            LOG_ERR,
            CONF_MSG(
                13, 5907,
                "%s: file %s line %d HOSTS specifies remote hosts: ignored %s parameter for queue <%s>."),
            "do_Queues", c.fname, *c.lineNum, "SNDJOBS_TO", q->name);
        vqberrno = 98;
        return QSTEP_NEXT;
    }
    int r = remoteList(c, v, &q->sndJobsTo, 1);
    if (r != 0) return r > 0 ? QSTEP_NEXT : QSTEP_DROP;
    if (hosts != nullptr && strcmp(hosts, "none") == 0) {
        return noneWithoutSend(c);
    }
    if (vqberrno == 98)
        vq_syslog(LOG_ERR, CONF_MSG(13, 5329, "%s: No vqd.shared is read; ignored the <%s> for queue <%s>."),
                  "do_Queues", v, q->name);
    else
        vq_syslog(
            LOG_ERR,
            CONF_MSG(13, 5330,
                     "%s: No valid remote queues specified in SNDJOBS_TO <%s> for queue <%s>; ignored."),
            "do_Queues", v, q->name);
    vqberrno = 98;
    return QSTEP_NEXT;
}

int rcvJobsStep(queueStepCtx &c) {
    const char *v = c.val(QK_RCVJOBS_FROM);
    if (v == nullptr) return QSTEP_NEXT;
    queueInfoEnt *q = c.q;
    if (c.options == 0) return queueCopy_(&q->rcvJobsFrom, v) ? QSTEP_NEXT : QSTEP_DROP;
    const char *hosts = c.val(QK_HOSTS);
    if (hosts != nullptr && strstr(hosts, "none") != nullptr) {
        vq_syslog(
            LOG_ERR,
            CONF_MSG(
                13, 5331,
                "%s: file %s line %d queue %s does not have any local host attempts to receive jobs from "
                "remote queues <%s>; RCVJOBS_FROM specification ignored"),
            "do_Queues", c.fname, *c.lineNum, q->name, v);
        vqberrno = 98;
        return QSTEP_NEXT;
    }
    int r = remoteList(c, v, &q->rcvJobsFrom, 0);
    if (r != 0) return r > 0 ? QSTEP_NEXT : QSTEP_DROP;
    if (vqberrno == 98)
        vq_syslog(LOG_ERR, CONF_MSG(13, 5333, "%s: No vqd.shared is read; ignored the <%s> for queue <%s>."),
                  "do_Queues", v, q->name);
    else
        vq_syslog(
            LOG_ERR,
            CONF_MSG(13, 5334,
                     "%s: No valid remote clusters specified in RCVJOBS_FROM <%s> for queue <%s>; ignored."),
            "do_Queues", v, q->name);
    vqberrno = 98;
    return QSTEP_NEXT;
}

// One MAX_RSCHED_TIME word: "infinit" or 1 .. INT_MAX - 1; -1 when neither.
int rschedWord(const char *w) {
    if (strcasecmp(w, "infinit") == 0) return INT_MAX;
    int v = my_atoi(w, INT_MAX, 0);
    return v == INT_MAX ? -1 : v;
}

void rschedStep(queueStepCtx &c) {
    if (!c.has(QK_MAX_RSCHED_TIME)) return;
    queueInfoEnt *q = c.q;
    if (c.nqs()) {
        vqberrno = 98;
        return;
    }
    if (q->sndJobsTo == nullptr) {
        QWARN(c, 5336, "MAX_RSCHED_TIME cannot be specified for a queue without SNDJOBS_TO; ignored");
        return;
    }
    std::string text = c.val(QK_MAX_RSCHED_TIME);
    char *cursor = text.data();
    int values[2] = {0, -1};
    int n = 0;
    bool ok = true;
    char *w;
    while ((w = getNextWord_(&cursor)) != nullptr) {
        if (n == 2 || (values[n] = rschedWord(w)) < 0) {
            ok = false;
            break;
        }
        n++;
    }
    if (!ok) {
        q->maxRschedTime = 0;
        q->maxRschedWaitTime = -1;
        QWARN(c, 5335, "Invalid value <%s> for MAX_RSCHED_TIME;ignoring", c.val(QK_MAX_RSCHED_TIME));
        return;
    }
    if (n >= 1) q->maxRschedTime = values[0];
    if (n == 2) q->maxRschedWaitTime = values[1];
}

void absPreferenceStep(queueStepCtx &c) {
    const char *v = c.val(QK_ABS_CLUSTER_PREFERENCE);
    if (v == nullptr) return;
    int yn = queueYesNo_(v);
    if (yn < 0) {
        c.q->absClusterPreference = -1;
        QWARN(c, 6214, " options for ABS_CLUSTER_PREFERENCE of the queue <%s> is not y|yes|n|no; ignoring",
              c.q->name);
    } else if (c.q->sndJobsTo == nullptr) {
        c.q->absClusterPreference = -1;
        QWARN(c, 6294, "ABS_CLUSTER_PREFERENCE cannot be specified for a queue without SNDJOBS_TO; ignored");
    } else {
        c.q->absClusterPreference = yn;
    }
}

}  // namespace

int queueStepsUsersHosts_(queueStepCtx &c) {
    if (usersStep(c) != QSTEP_NEXT) return QSTEP_DROP;
    return hostsStep(c);
}

int queueStepsForwarding_(queueStepCtx &c) {
    policiesStep(c);
    std::string fairshareText;
    fairshareStep(c, fairshareText);
    if (sharesStep(c, fairshareText) != QSTEP_NEXT) return QSTEP_DROP;
    if (sndJobsStep(c) != QSTEP_NEXT) return QSTEP_DROP;
    if (rcvJobsStep(c) != QSTEP_NEXT) return QSTEP_DROP;
    rschedStep(c);
    absPreferenceStep(c);
    return QSTEP_NEXT;
}
