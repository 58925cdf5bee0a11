// Job query failure lines; see cmd/support/job_info_err.h.
#include "cmd/support/job_info_err.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/conf/line_reader.h"
#include "base/hosts/cluster_info.h"
#include "base/runtime/i18n.h"
#include "batch/core/batch_errno.h"
#include "batch/core/job_id.h"
#include "cmd/support/str_format.h"

namespace {

// Turns a failed job query into one line on standard error. jobInfoErr first hands every error
// other than a missing job to vqb_perror, and only then composes a not-found sentence. The
// sentence joins a subject, the job's identifier, name or description, and the condition phrase
// built by phrase; noIdText serves queries without an identifier, and perJobText supplies the
// Swarm Runner and MapReduce texts that replace the ordinary ones. jobInfoErrForqzlistSum composes
// its line from the same helpers.
constexpr int kSet = 8;

// Option bits that choose a text.
constexpr int kAll = 0x1;
constexpr int kDone = 0x2;
constexpr int kPend = 0x4;
constexpr int kSusp = 0x8;
// Either bit alone selects the text, because the test only asks for a non-zero result.
constexpr int kUnfinished = 0x10 | 0x20;
constexpr int kRun = 0x40;
constexpr int kGroups = 0x400;
constexpr int kArrays = 0x1000;
constexpr int kForwarded = 0x40000;
// Three bits, any one of which selects the text.
constexpr int kRunOrSusp = 0x1c000000;
constexpr int kSwarm = 0x20000000;

// The result serves as a printf format in most calls, so a translated text has to keep the
// conversions of the default text, in the same order.
const char *msg(int num, const char *text) { return _i18n_msg_get(vq_catd, kSet, num, text); }

bool given(const char *s) { return s != nullptr && s[0] != '\0'; }

void say(const std::string &line) { fprintf(stderr, "%s\n", line.c_str()); }

// The condition phrase: queue, host or cluster, application profile.
std::string phrase(const char *queue, const char *host, bool hostIsCluster, const char *appProfile) {
    // Each later part closes the bracket left open by the one before, and the last bracket is
    // closed at the end. Queue "night" with host "h1" gives " in queue <night> and on host/group
    // <h1>". The leading blank lets callers append the phrase directly; with no condition it stays
    // empty.
    std::string p;
    if (given(queue)) p.append(msg(801, " in queue <")).append(queue);
    if (given(host)) {
        if (hostIsCluster)
            p.append(p.empty() ? msg(804, " in cluster <") : msg(805, "> and in cluster <"));
        else
            p.append(p.empty() ? msg(802, " on host/group <") : msg(803, "> and on host/group <"));
        p.append(host);
    }
    if (given(appProfile)) {
        p.append(p.empty() ? msg(821, " for application profile <")
                           : msg(822, "> and for application profile <"));
        p.append(appProfile);
    }
    if (!p.empty()) p.append(">");
    return p;
}

// A job identifier's text (or a job name in its place) with the options'
// per-job texts; null when none of them applies.
bool perJobText(const char *subject, const char *id, int options, int extra, std::string *out) {
    // Swarm Runner wins when both kinds were asked for. On false, *out is left untouched.
    if (options & kSwarm) {
        *out = strFormat(
            msg(825, "%s <%s> is not a Swarm Runner job or no Swarm Runner job information for job"), subject,
            id);
        return true;
    }
    if (extra & JOBINFOERR_MAPREDUCE) {
        *out = strFormat(
            msg(829, "%s <%s> is not a MapReduce job or there is no MapReduce information for the job"),
            subject, id);
        return true;
    }
    return false;
}

// The choices without a job identifier: name, description, or by state.
std::string noIdText(const char *jobName, const char *description, int options, int extra,
                     const char *subject, const char *state, const std::string &cond) {
    const char *c = cond.c_str();
    // The name "/" together with the group or array option stands for no particular name, so these
    // texts leave it out. Without either option "/" is treated below like an ordinary name.
    if (jobName != nullptr && strcmp(jobName, "/") == 0 && (options & kGroups))
        return strFormat(msg(809, "%s group is not found%s"), subject, c);
    if (jobName != nullptr && strcmp(jobName, "/") == 0 && (options & kArrays))
        return strFormat(msg(810, "%s array is not found%s"), subject, c);
    if (given(jobName)) {
        if (options & kArrays) {
            // A bracket in the name means an element was named, not the array as a whole.
            if (strchr(jobName, '[') != nullptr)
                return strFormat(msg(806, "%s <%s> is not a job array"), subject, jobName);
            return strFormat(msg(807, "%s array <%s> is not found%s"), subject, jobName, c);
        }
        std::string text;
        if (perJobText(subject, jobName, options, extra, &text)) return text;
        return strFormat(msg(808, "%s <%s> is not found%s"), subject, jobName, c);
    }
    if (given(description))
        return strFormat(msg(824, "%s with description <%s> is not found%s"), subject, description, c);
    if (options & kSwarm)
        return strFormat(msg(826, "No Swarm Runner job found or no Swarm Runner job information for jobs%s"),
                         c);
    if (extra & JOBINFOERR_MAPREDUCE)
        return strFormat(msg(830, "No MapReduce job found or there is no MapReduce information for jobs%s"),
                         c);
    // The order of these tests is the precedence: options 0x1 and 0x4 together give the text for
    // all jobs, not the pending one. The state word brings its own blank, as in "No pending
    // forwarded job found".
    if (options & kAll) return strFormat(msg(814, "No%s job found%s"), state, c);
    if (options & kUnfinished) return strFormat(msg(815, "No unfinished%s job found%s"), state, c);
    if (options & kDone) return strFormat(msg(816, "No DONE/EXIT%s job found%s"), state, c);
    if (options & kPend) return strFormat(msg(817, "No pending%s job found%s"), state, c);
    if (options & kSusp) return strFormat(msg(818, "No suspended%s job found%s"), state, c);
    if (options & kRun) return strFormat(msg(819, "No running%s job found%s"), state, c);
    if (options & kRunOrSusp) return strFormat(msg(823, "No running or suspended%s job found%s"), state, c);
    return msg(820, "No job found");
}

// True when `cluster` is given and is not the local cluster.
bool remoteCluster(const char *cluster) {
    // When the local cluster's name cannot be had, a given cluster counts as remote, so that its
    // name is shown.
    if (!given(cluster)) return false;
    const char *local = vq_getclustername();
    return local == nullptr || strcmp(cluster, local) != 0;
}

// The first word of the host list names a cluster.
bool firstWordIsCluster(const char *host) {
    // The word reader takes a writable cursor, so it works on a copy and the caller's text stays
    // as it is. Only the first word decides, and a list without words gives false. The host must
    // not be null.
    std::string copy = host;
    char *cursor = copy.data();
    char *word = getNextWord2_(&cursor);
    return word != nullptr && vq_isclustername(word) > 0;
}

}  // namespace

void jobInfoErr(int64_t jobId, const char *jobName, const char *user, const char *queue, const char *host,
                int options, const char *appProfile, const char *description, const char *cluster,
                int extra) {
    int err = vqberrno;
    // An argument becomes the prefix only when it was given and the error concerns it. A bad-queue
    // error without a queue argument falls through to the test for VQBE_NO_JOB and is printed
    // without a prefix.
    if (given(user) && err == VQBE_BAD_USER) return vqb_perror(user);
    if (given(queue) && err == VQBE_BAD_QUEUE) return vqb_perror(queue);
    if (given(host) && (err == VQBE_BAD_HOST || (err >= 341 && err <= 349))) return vqb_perror(host);
    if (given(appProfile) && err == 255) return vqb_perror(appProfile);
    if (given(description) && err == 410) return vqb_perror(description);
    if (err != VQBE_NO_JOB) return vqb_perror(nullptr);

    // The test for a given host has to come first, since firstWordIsCluster makes a string from
    // the pointer.
    std::string cond = phrase(queue, host, given(host) && firstWordIsCluster(host), appProfile);
    const char *subject = (options & kForwarded) ? "Forwarded job" : "Job";
    const char *state = (options & kForwarded) ? " forwarded" : "";
    if (jobId == 0) return say(noIdText(jobName, description, options, extra, subject, state, cond));

    std::string id = vqb_jobid2str(jobId);
    if (options & kArrays) {
        // The array index is in the upper half of the identifier: (5 << 32) | 1234 is element 5 of
        // job 1234 and so no array. -1 has all bits set and would look like an element, hence its
        // exclusion.
        if (jobId != -1 && ((jobId >> 32) & 0x7fffffff) != 0)
            return say(strFormat(msg(806, "%s <%s> is not a job array"), subject, id.c_str()));
        return say(strFormat(msg(807, "%s array <%s> is not found%s"), subject, id.c_str(), cond.c_str()));
    }
    std::string text;
    if (perJobText(subject, id.c_str(), options, extra, &text)) return say(text);
    // These two texts have no room for conditions. With a queue, host or profile given, the
    // general sentence below is used, with "Forwarded job" as its subject.
    if ((options & kForwarded) && cond.empty()) {
        if (remoteCluster(cluster))
            return say(strFormat(msg(828, "Job <%s@%s> is not in forwarded state or does not exist."),
                                 id.c_str(), cluster));
        return say(strFormat(msg(827, "Job <%s> is not in forwarded state or does not exist."), id.c_str()));
    }
    // The cluster is named only when it differs from the local one, as in "Job <12@east> is not
    // found".
    if (remoteCluster(cluster))
        return say(
            strFormat(msg(811, "%s <%s@%s> is not found%s"), subject, id.c_str(), cluster, cond.c_str()));
    say(strFormat(msg(808, "%s <%s> is not found%s"), subject, id.c_str(), cond.c_str()));
}

void jobInfoErrForqzlistSum(const char *jobIdText, const char *jobName, const char *, const char *queue,
                            const char *host, int options, const char *appProfile, const char *description,
                            int extra) {
    // Here the whole host text has to be a cluster name; it is not split into words first.
    std::string cond = phrase(queue, host, given(host) && vq_isclustername(host) > 0, appProfile);
    const char *subject = (options & kForwarded) ? "Forwarded job" : "Job";
    const char *state = (options & kForwarded) ? " forwarded" : "";
    if (!given(jobIdText)) return say(noIdText(jobName, description, options, extra, subject, state, cond));
    if (options & kArrays) {
        if (strchr(jobIdText, '[') != nullptr)
            return say(strFormat(msg(807, "%s array <%s> is not found%s"), subject, jobIdText, cond.c_str()));
        return say(strFormat(msg(806, "%s <%s> is not a job array"), subject, jobIdText));
    }
    std::string text;
    if (perJobText(subject, jobIdText, options, extra, &text)) return say(text);
    say(strFormat(msg(808, "%s <%s> is not found%s"), subject, jobIdText, cond.c_str()));
}
