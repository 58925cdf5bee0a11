// The job query opener; see batch/core/job_query.h.
#include "batch/core/job_query.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/conf/line_reader.h"
#include "base/hosts/cluster_info.h"
#include "base/hosts/name_service.h"
#include "base/wire/chan_io.h"
#include "base/wire/user_identity.h"
#include "batch/core/batch_errno.h"
#include "batch/core/batch_protocol.h"
#include "batch/core/hbd_call.h"
#include "batch/core/job_read.h"
#include "batch/core/request_auth.h"
#include "batch/core/vqb_init.h"
#include "batch/extras/cleanup_registry.h"
#include "batch/objmsg/msg_usergroup.h"
#include "batch/core/condensed_hosts.h"

int vqbJobInfoChan_ = -1;

namespace {

// Longest texts a request carries (the buffer sizes less the terminator).
constexpr size_t kLongTextMax = 4094;  // project, job group, service class, licence project, description
constexpr size_t kAppMax = 60;
constexpr size_t kQueueMax = 58;
constexpr size_t kKeptHostMax = 254;
constexpr size_t kJobNameMax = 510;
constexpr size_t kUserMax = 511;
constexpr size_t kClusterMax = 39;
// Group flag of a host group whose members are host names.
constexpr int kGroupHostMembers = 0x2;
// Options that make a query more than the default current-jobs query.
constexpr int kPlainOptions =
    JOBINFO_OPT_LAST | JOBINFO_OPT_PEND | JOBINFO_OPT_SUSP | JOBINFO_OPT_RUN | JOBINFO_OPT_ZOMBIE;

struct OpenerState {
    jobInfoReq req{};         // the request last sent; owns its texts
    jobInfoHead plainHead{};  // what plain opens decode into
    jobInfoHeadExt ext{};     // the header record returned
};
OpenerState gState;

void freeRequest() {
    VQDHeader hdr{};
    hdr.version = 27;
    XDR x;
    x.x_op = XDR_FREE;
    xdr_jobInfoReq(&x, &gState.req, &hdr);
}

// The head and group reply of an extended decode, released.
void freeExtReply() {
    VQDHeader hdr{};
    hdr.version = 27;
    XDR x;
    x.x_op = XDR_FREE;
    if (gState.ext.head != nullptr && gState.ext.head != &gState.plainHead) {
        xdr_jobInfoHeadExt(&x, &gState.ext, &hdr);
    } else {
        if (gState.ext.groupReply != nullptr) xdr_groupInfoReply(&x, gState.ext.groupReply, &hdr);
        free(gState.ext.groupReply);
        gState.ext.groupReply = nullptr;
    }
    gState.ext.head = nullptr;
}

// A copy of text ("" for null) in *field: 0, `tooLong` when it has more than
// `max` characters, 54 when memory runs out.
int setText(char **field, const char *text, size_t max, int tooLong) {
    const char *t = text != nullptr ? text : "";
    if (strlen(t) > max) return tooLong;
    *field = strdup(t);
    return *field != nullptr ? 0 : VQBE_SYS_CALL;
}

// The host condition resolved: names of the pattern words, a target
// cluster or official names. 0, or the batch error number.
int resolveHosts(const char *text, int *options, std::string *cluster, std::string *hosts) {
    std::vector<std::string> names;
    {
        std::string copy(text);
        char *cursor = copy.data();
        char **arr = nullptr;
        int count = 0;
        char *word;
        while ((word = getNextWord2_(&cursor)) != nullptr) {
            int error = 0;
            std::string w(word);
            char **got = expandCondensedHosts(w.c_str(), &count, _vqb_maxAskedHosts, &error);
            if (got == nullptr) return error != 0 ? error : VQBE_NO_MEM;
            arr = got;
        }
        for (int i = 0; arr != nullptr && i < count; i++) {
            names.emplace_back(arr[i] != nullptr ? arr[i] : "");
            free(arr[i]);
        }
        free(arr);
    }
    for (const std::string &n : names) {
        if (vq_isclustername(n.c_str()) > 0) {
            *cluster = n;
            hosts->clear();
            return 0;
        }
    }
    hosts->clear();
    for (std::string &n : names) {
        *options &= ~JOBINFO_OPT_HOSTS_TYPED;
        bool kept = true;
        if (n.find('@') == std::string::npos) {
            char official[1025];
            vqbTiming tm;
            vqbTimingStart_(&tm, 0);
            const char *found = ns_getHostNameByName_(n.c_str(), official, sizeof official);
            vqbTimingEnd_(&tm, 0, "ns_getHostNameByName_");
            if (found != nullptr) {
                char *one = official;
                int numHosts = 1;
                if (vq_gethostinfo("-", &numHosts, &one, 1, 32) != nullptr) n = official;
                kept = false;
            }
        }
        if (kept && n.size() > kKeptHostMax) return 23;
        *hosts += n + " ";
    }
    return 0;
}

// Why a request could not be built: the batch error, and whether the
// failure ends the session (failures after the host expansion do).
struct FillError {
    int err = 0;
    bool endsSession = false;
};

FillError fillRequest(const jobInfoReq *in, std::string *cluster) {
    jobInfoReq &r = gState.req;
    r.submitExt = copySubmitExt(in->submitExt);
    const bool idsInExt = isJobIdInSubmit_Ext(r.submitExt) != 0;
    for (auto [field, text] : {std::pair{&r.projectName, in->projectName},
                               {&r.jobGroupName, in->jobGroupName},
                               {&r.serviceClassName, in->serviceClassName},
                               {&r.licenseProjectName, in->licenseProjectName}})
        if (int rc = setText(field, idsInExt ? nullptr : text, kLongTextMax, VQBE_BAD_ARG))
            return {rc, false};
    if (int rc = setText(&r.jobDescription, in->jobDescription, kLongTextMax, 410)) return {rc, false};
    if (int rc = setText(&r.appName, in->appName, kAppMax, 255)) return {rc, false};
    vqbTiming tm;
    vqbTimingStart_(&tm, 1);
    int queueRc = setText(&r.queueName, in->queueName, kQueueMax, 18);
    vqbTimingEnd_(&tm, 1, "strcpy");
    if (queueRc != 0) return {queueRc, false};
    int options = in->options;
    if (options & JOBINFO_OPT_DONE) options |= JOBINFO_OPT_ALL;
    std::string hosts;
    if (in->hostName != nullptr) {
        int rc = resolveHosts(in->hostName, &options, cluster, &hosts);
        // An expansion failure leaves the session alone; a bad kept name ends it.
        if (rc != 0) return {rc, rc == 23};
    }
    if ((r.hostName = strdup(hosts.c_str())) == nullptr) return {VQBE_SYS_CALL, true};
    if (int rc = setText(&r.jobName, in->jobName, kJobNameMax, 42)) return {rc, true};
    if (in->userName == nullptr) {
        char user[512];
        vqbTimingStart_(&tm, 0);
        int rc = getVQDUser_(user, sizeof user);
        vqbTimingEnd_(&tm, 0, "getVQDUser_");
        if (rc < 0) return {VQBE_VQDLIB, true};
        if ((r.userName = strdup(user)) == nullptr) return {VQBE_SYS_CALL, true};
    } else if (int rc = setText(&r.userName, in->userName, kUserMax, 16)) {
        return {rc, true};
    }
    r.options = (options & ~kPlainOptions) != 0 ? options : JOBINFO_OPT_CUR | (options & JOBINFO_OPT_ZOMBIE);
    if (in->jobId < 0) return {VQBE_BAD_ARG, true};
    r.jobId = in->jobId;
    if (int rc = setText(&r.sourceClusterName, in->sourceClusterName, kClusterMax, 83)) return {rc, true};
    return {};
}

}  // namespace

jobInfoHeadExt *vqb_openjobinfo_req(jobInfoReq *req) {
    register4cleanup(free4openjobinfo, "vqb_openjobinfo_a_ext");
    jobReadResetCaches_();
    jobReadStreamAnnounces_(0);
    if (req == nullptr) {
        vqberrno = VQBE_BAD_ARG;
        return nullptr;
    }
    vqdAuth auth{};
    if (authWithoutIdgate_(&auth) < 0) return nullptr;
    freeRequest();
    gState.req = jobInfoReq{};
    std::string cluster;
    FillError fe = fillRequest(req, &cluster);
    if (fe.err != 0) {
        VQDHeader hdr{};
        xdr_vqdfree(xdrElemCodecOf<xdr_vqdAuth>, &auth, &hdr);
        if (fe.endsSession) vqb_closejobinfo();
        vqberrno = fe.err;
        return nullptr;
    }

    VQDHeader hdr{};
    initVQDHeader_(&hdr);
    hdr.opCode = BATCH_JOB_INFO;
    freeExtReply();
    const bool extended = (req->options & JOBINFO_OPT_EXT_HEAD) != 0;
    void *reply = extended ? static_cast<void *>(&gState.ext) : static_cast<void *>(&gState.plainHead);
    vqdBodyCodec codec = extended ? xdrElemCodecOf<xdr_jobInfoHeadExt> : xdrElemCodecOf<xdr_jobInfoHead>;
    // One query at a time: a stream still open ends here.
    vqb_closejobinfo();
    vqbTiming tm;
    vqbTimingStart_(&tm, 0);
    int cc = vqbExchange_(VQB_ROUTE_MASTER, cluster.empty() ? nullptr : cluster.c_str(), &hdr, &auth,
                          &gState.req, xdrElemCodecOf<xdr_jobInfoReq>, xdrJobInfoReqSize(&gState.req), reply,
                          codec, &vqbJobInfoChan_);
    vqbTimingEnd_(&tm, 0, "callmaster");
    if (cc < 0) {
        const int err = vqberrno;
        vqb_closejobinfo();
        vqberrno = err;
        return nullptr;
    }
    if (!extended) gState.ext.head = &gState.plainHead;
    if (gState.ext.head != nullptr && gState.ext.head->numJobs > 0)
        jobReadStreamAnnounces_(static_cast<unsigned>(gState.ext.head->numJobs));
    return &gState.ext;
}

jobInfoHeadExt *vqb_openjobinfo_a_ext(int64_t jobId, const char *jobName, const char *userName,
                                      const char *queueName, const char *hostName, int options) {
    jobInfoReq req{};
    req.jobId = jobId;
    req.jobName = const_cast<char *>(jobName);
    req.userName = const_cast<char *>(userName);
    req.queueName = const_cast<char *>(queueName);
    req.hostName = const_cast<char *>(hostName);
    req.options = options;
    return vqb_openjobinfo_req(&req);
}

jobInfoHead *vqb_openjobinfo_a(int64_t jobId, const char *jobName, const char *userName,
                               const char *queueName, const char *hostName, int options) {
    jobInfoHeadExt *ext =
        vqb_openjobinfo_a_ext(jobId, jobName, userName, queueName, hostName, options & ~JOBINFO_OPT_EXT_HEAD);
    return ext != nullptr ? ext->head : nullptr;
}

int vqb_openjobinfo(int64_t jobId, const char *jobName, const char *userName, const char *queueName,
                    const char *hostName, int options) {
    jobInfoHead *head = vqb_openjobinfo_a(jobId, jobName, userName, queueName, hostName, options);
    return head != nullptr ? head->numJobs : -1;
}

void vqb_closejobinfo(void) {
    if (vqbJobInfoChan_ >= 0) closeSession(vqbJobInfoChan_);
    vqbJobInfoChan_ = -1;
}

void processHostname(const char *hostText, int *options, char **cluster, char **hostOut) {
    if (hostText == nullptr || *cluster != nullptr || *hostOut != nullptr) return;
    int opts = options != nullptr ? *options : 0;
    std::string c, hosts;
    int rc = resolveHosts(hostText, &opts, &c, &hosts);
    if (rc != 0) {
        vqberrno = rc;
        return;
    }
    char *h = strdup(hosts.c_str());
    char *cl = c.empty() ? nullptr : strdup(c.c_str());
    if (h == nullptr || (!c.empty() && cl == nullptr)) {
        free(h);
        free(cl);
        vqberrno = VQBE_SYS_CALL;
        return;
    }
    if (options != nullptr) *options = opts;
    *hostOut = h;
    if (cl != nullptr) *cluster = cl;
}

void replaceHostsWithGroups(int n, char **hosts, jobInfoHeadExt *ext) {
    if (ext == nullptr || ext->groupReply == nullptr || hosts == nullptr) return;
    const groupInfoReply *groups = ext->groupReply;
    const bool broker = getMeshgateFlag4Lib() != 0;
    for (int i = 0; i < n; i++) {
        if (hosts[i] == nullptr) continue;
        const std::string name = hosts[i];
        const size_t at = name.find('@');
        const bool remote = at != std::string::npos;
        const std::string cut = remote ? name.substr(0, at) : name;
        for (int g = 0; groups->groups != nullptr && g < groups->numGroups; g++) {
            const groupInfoEnt &ge = groups->groups[g];
            if ((ge.flags & kGroupHostMembers) == 0 || ge.memberList == nullptr ||
                strcmp(ge.memberList, "-") == 0 || ge.group == nullptr)
                continue;
            const bool groupRemote = strchr(ge.group, '@') != nullptr;
            std::string members(ge.memberList);
            char *cursor = members.data();
            char *word;
            bool hit = false;
            while (!hit && (word = getNextWord_(&cursor)) != nullptr) {
                hit = cut == word || (!remote && !groupRemote && strcmp(word, "all") == 0) ||
                      (remote && strcmp(word, "allremote") == 0) ||
                      (broker && strcmp(word, "all") == 0 && remote && groupRemote);
            }
            if (!hit) continue;
            char *copy = strdup(ge.group);
            if (copy != nullptr) {
                free(hosts[i]);
                hosts[i] = copy;
            }
            break;
        }
    }
}

int isJobIdInSubmit_Ext(const submit_ext *ext) {
    for (int i = 0; ext != nullptr && i < ext->count; i++)
        if (ext->keys[i] == JOBINFO_EXT_JOBIDS) return 1;
    return 0;
}

int free4openjobinfo(void) {
    freeRequest();
    gState.req = jobInfoReq{};
    freeExtReply();
    VQDHeader hdr{};
    hdr.version = 27;
    XDR x;
    x.x_op = XDR_FREE;
    xdr_jobInfoHead(&x, &gState.plainHead, &hdr);
    jobReadFreeCaches_();
    return 0;
}
