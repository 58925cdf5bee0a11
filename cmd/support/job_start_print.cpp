// Start and reservation sentences; see cmd/support/job_start_print.h.
#include "cmd/support/job_start_print.h"

#include <cstring>
#include <string>

#include "base/runtime/units.h"
#include "batch/core/job_id.h"
#include "batch/core/job_read.h"
#include "batch/core/name_list.h"
#include "batch/core/vqb_init.h"
#include "cmd/support/job_display_text.h"
#include "cmd/support/str_format.h"

namespace {

// Provisioning flags.
const int kVxRequested = 0x1;
// Prints the start sentences and the reservation part of a job's display. prtJobStart chooses the
// host list and the prefix, passes them to prtStartSentence, and then adds sentences for virtual
// machines, a later host list and image saving, each under its own conditions. prtJobReserv prints
// the reserved slots and then the amount of each resource, from the reserve items or, when there
// are none, from the process entries. The sentences are put together from several jdPrt calls, so
// the order of the pieces is the order of the text.
const int kVxWaitVm = 0x2;
const int kVxSaving = 0x4;
const int kVxWaitMachines = 0x20;
const int kVxMigrating = 0x80;

// Options: the job has a pre-execution command.
const uint32_t kPreExec = 0x100000;

std::string msg8(int num, const char *text) { return jdMsg(8, num, text); }

// Both 0 and -1 mean that no unit is configured; the reservation texts then say MB. unitText is
// used only where this holds.
bool haveUnit(void) { return unifiedUnit != 0 && unifiedUnit != -1; }
const char *unitText(void) { return jdStr(vqbParams[BP_VQD_UNIT_FOR_LIMITS].paramValue); }

// "<time>: <text>" without a prefix, "<time>:<prefix><sep><text>" with one.
std::string opening(const std::string &time, const std::string &prefix, const char *sep, int numPlain,
                    const char *plain, int numPrefixed, const char *prefixed) {
    // The prefixed text begins in lower case because it continues a sentence. With time T, prefix
    // " [3]" and separator ", " the result is "T: [3], the pre-exec command is started on"; the
    // blank after the colon comes from the prefix.
    if (prefix.empty()) return strFormat("%s: %s", time.c_str(), msg8(numPlain, plain).c_str());
    return strFormat("%s:%s%s%s", time.c_str(), prefix.c_str(), sep, msg8(numPrefixed, prefixed).c_str());
}

// A host list, compressed when the short form applies to it, host by host.
void prtHostList(char **names, int count) {
    // For a single host, or none, nothing is compressed.
    const nameCountList *c = (jdShortHostList() && count > 1) ? jdCompress(names, count) : nullptr;
    jdPrtHostPieces(names, count, c);
}

std::string hostCount(int count) {
    // Three hosts give " 3 Hosts/Processors"; one or none gives an empty text, so the caller can
    // print the result untested.
    return count > 1 ? strFormat(" %d %s", count, msg8(612, "Hosts/Processors").c_str()) : std::string();
}

void prtStartSentence(jobInfoEnt *job, int mode, int pid, const std::string &prefix, char **hosts,
                      int numHosts) {
    const vxInfo *vx = job->vxInfoPtr;
    // Being true implies that vx is not null and has a request identifier; the provisioning block
    // further down relies on that.
    const bool provPending = vx != nullptr && jdHas(vx->reqId) && (vx->flag & kVxRequested);
    // A start before the submission is shown as the submission time: start 900 and submission 1000
    // give 1000.
    const std::string t = jdDispTime(job->startTime < job->submitTime ? job->submitTime : job->startTime);
    std::string line;
    const bool preExec = (job->submit.options & kPreExec) != 0;
    // The order is the precedence. A pre-execution command decides the text in each mode except 1;
    // after that a pending provisioning request goes before the process id, so "Started on" needs
    // a positive pid and no such request.
    if (preExec && mode == 2)
        line = opening(t, prefix, ", ", 604, "The pre-exec command is started on", 605,
                       "the pre-exec command is started on");
    else if (preExec && mode != 1)
        line = opening(t, prefix, ", ", 606, "The batch job command is started on", 607,
                       "the batch job command is started on");
    else if (provPending)
        line = opening(t, prefix, " ", 676, "Will start on", 677, "Will start on");
    else if (pid > 0)
        line = opening(t, prefix, " ", 608, "Started on", 609, "started on");
    else
        line = opening(t, prefix, " ", 610, "Dispatched to", 611, "dispatched to");
    jdPrt(line);
    // A single host gets no count and is not compressed.
    if (numHosts > 1) {
        jdPrt(hostCount(numHosts));
        prtHostList(hosts, numHosts);
    } else {
        jdPrtHostPieces(hosts, numHosts, nullptr);
    }
    auto labelled = [](int num, const char *label, const char *value) {
        if (jdHas(value)) jdPrt(strFormat(", %s <%s>", msg8(num, label).c_str(), value));
    };
    labelled(615, "Execution Home", job->execHome);
    labelled(616, "Execution CWD", job->execCwd);
    // The execution user is worth naming only when it differs from the submitting user.
    if (jdHas(job->execUsername) && strcmp(job->execUsername, jdStr(job->user)) != 0)
        labelled(617, "Execution user name", job->execUsername);
    labelled(641, "Output directory", job->outdir);
    labelled(616, "Execution rusage", job->execRusage);
    if (provPending) {
        // The virtual machines are named only when the record lists some. With the flag set but no
        // names, the tests go on to the machine flag and finally to the provision request
        // identifier.
        if ((vx->flag & kVxWaitVm) && vx->numVmHosts > 0) {
            jdPrt(msg8(683, ", waiting for virtual machine(s)"));
            // Compressed whatever the short-form setting is: each entry of the list is printed as
            // one bracketed name, without its count.
            const nameCountList *c = jdCompress(vx->vmHosts, vx->numVmHosts);
            for (int i = 0; i < c->count; i++) jdPrt(strFormat(" <%s>", jdStr(c->names[i])));
            jdPrt(msg8(684, " starting up"));
        } else if (vx->flag & kVxWaitMachines) {
            jdPrt(msg8(683, ", waiting for machine(s)"));
            jdPrt(msg8(684, " starting up"));
        } else {
            jdPrt(strFormat(msg8(678, ", waiting for machine provisioning, provision request <%s>").c_str(),
                            vx->reqId));
        }
    }
    // The additional information begins a line of its own: the sentence so far is closed and the
    // time repeated. The pieces printed after it continue that new line.
    if (jdHas(job->additionalInfo)) {
        jdPrt(";\n");
        jdPrt(strFormat("%s: %s", t.c_str(), ""));
        jdPrt(job->additionalInfo);
    }
    if (mode != 1 && jdHas(job->effectiveResReq))
        jdPrt(strFormat(", %s <%s>", msg8(633, "Effective RES_REQ").c_str(), job->effectiveResReq));
    if (job->numNetworkAlloc > 0 && job->networkAllocs != nullptr) {
        std::string piece = strFormat(", %s", msg8(710, "WV Network ID").c_str());
        for (int i = 0; i < job->numNetworkAlloc; i++)
            piece += strFormat(" <%s>", jdStr(job->networkAllocs[i].networkId));
        piece += " used";
        // The first allocation's window count stands for all networks of the job; 0 or less leaves
        // the piece out.
        if (job->networkAllocs[0].windows > 0)
            piece += strFormat(msg8(711, " <%d> window(s) per network per task").c_str(),
                               job->networkAllocs[0].windows);
        jdPrt(piece);
    }
    jdPrt(";\n");
}

}  // namespace

void prtJobStart(jobInfoEnt *job, int mode, int pid, int withJobId) {
    // Can be true only in mode 1; in other modes the start sentence keeps the execution hosts.
    const bool hideHV = mode == 1 && jdHideHypervisors();
    const vxInfo *vx = job->vxInfoPtr;
    char **hosts = job->execHosts;
    int numHosts = job->numExHosts;
    // The run hosts go before the virtual machines, and these before the execution hosts. Only
    // pointers into the record are taken, so nothing is to be freed here.
    if (mode == 1 && job->numRunHosts != 0 && job->runHostsTime != 0) {
        hosts = job->runHosts;
        numHosts = job->numRunHosts;
    } else if (hideHV && vx != nullptr && vx->numVmHosts > 0) {
        hosts = vx->vmHosts;
        numHosts = vx->numVmHosts;
    }

    std::string prefix;
    int jobNum = 0, index = 0;
    // Only the array index is needed from the split. An index of 0 leaves the prefix empty, which
    // makes opening use the capitalised texts.
    jobId64To32(job->jobId, &jobNum, &index);
    if (withJobId)
        prefix = strFormat("%s <%s>", jdMsg(33, 2800, "Job"), vqb_jobid2str(job->jobId));
    else if (index > 0)
        prefix = strFormat(" [%d]", index);

    const time_t shown = job->startTime < job->submitTime ? job->submitTime : job->startTime;
    // Without a start time or execution hosts there is no start sentence, but the sentences below
    // are still tested.
    if (job->startTime != 0 && job->numExHosts != 0)
        prtStartSentence(job, mode, pid, prefix, hosts, numHosts);

    // With hypervisors hidden this sentence is dropped, as the start sentence can then name the
    // virtual machines itself. It is also held back while the request flag is set, when that
    // sentence still speaks of waiting for them.
    if (mode == 1 && !hideHV && vx != nullptr && vx->numVmHosts != 0 && !(vx->flag & kVxRequested)) {
        const std::string t = jdDispTime(shown);
        if (vx->numVmHosts > 1)
            jdPrt(opening(t, prefix, " ", 681, "Running on virtual machines", 682,
                          "running on virtual machines"));
        else
            jdPrt(opening(t, prefix, " ", 679, "Running on virtual machine", 680,
                          "running on virtual machine"));
        jdPrt(hostCount(vx->numVmHosts));
        prtHostList(vx->vmHosts, vx->numVmHosts);
        jdPrt(";\n");
    }
    // The same test on the run hosts made the start sentence name runHosts, so this one, with its
    // own time, gives the execution hosts. While the migration flag is set it is left out.
    if (mode == 1 && job->numRunHosts != 0 && job->runHostsTime != 0 &&
        (vx == nullptr || !(vx->flag & kVxMigrating))) {
        jdPrt(opening(jdDispTime(job->runHostsTime), prefix, " ", 628, "Running on", 629, "running on"));
        jdPrt(hostCount(job->numExHosts));
        prtHostList(job->execHosts, job->numExHosts);
        jdPrt(";\n");
    }
    // The request identifier is required because the sentence quotes it. The text is the same with
    // and without a prefix, hence the number given twice.
    if (mode == 1 && vx != nullptr && jdHas(vx->reqId) && (vx->flag & kVxSaving)) {
        jdPrt(opening(jdDispTime(vx->provStartTime), prefix, " ", 685, "Saving job virtual machine image",
                      685, "Saving job virtual machine image"));
        jdPrt(strFormat(msg8(686, ", waiting for Provision request <%s> complete").c_str(), vx->reqId));
        jdPrt(";\n");
    }
}

void prtJobReserv(jobInfoEnt *job) {
    // Built whatever the short-form setting is, because the amounts below find their host names in
    // it even when the slot sentence lists the hosts one by one. It stays null without execution
    // hosts.
    const nameCountList *hosts = job->numExHosts > 0 ? jdCompress(job->execHosts, job->numExHosts) : nullptr;
    const std::string t = jdDispTime(job->reserveTime);
    if (job->numExHosts > 0 && job->reserveTime > 0) {
        if (job->numExHosts > 1)
            jdPrt(strFormat(msg8(618, "%s: Reserved <%d> job slots on host(s)").c_str(), t.c_str(),
                            job->numExHosts));
        else
            jdPrt(strFormat(msg8(619, "%s: Reserved <%d> job slot on host").c_str(), t.c_str(),
                            job->numExHosts));
        jdPrtHostPieces(job->execHosts, job->numExHosts,
                        jdShortHostList() && job->numExHosts > 1 ? hosts : nullptr);
    }
    jdPrt(";\n");
    // Names of the distinct execution hosts, by position.
    auto distinct = [hosts](int i) -> const char * {
        // Amounts belong to distinct hosts, not to slots: for execution hosts a, a, b the amount
        // at position 1 is that of b. A position past the end gives an empty name.
        return hosts != nullptr && i < hosts->count ? jdStr(hosts->names[i]) : "";
    };

    if (job->numReserveItem > 0 && job->reserveItems != nullptr) {
        for (int k = 0; k < job->numReserveItem; k++) {
            const reserveItem &item = job->reserveItems[k];
            const char *name = jdStr(item.resName);
            // Job slots have their own sentence above.
            if (strcmp(name, "slots") == 0) continue;
            // Such an item has one figure for the whole job: the first value is printed, or 0 when
            // there is none, and no host pieces follow.
            if (item.itemInt != 0) {
                int first =
                    item.numValues > 0 && item.values != nullptr ? static_cast<int>(item.values[0]) : 0;
                jdPrt(strFormat(msg8(670, "%s: Reserved <%d> %s").c_str(), t.c_str(), first, name));
                jdPrt(";\n");
                continue;
            }
            int total = 0, used = 0;
            for (int i = 0; i < item.numValues && item.values != nullptr; i++) {
                // The sum is cut to a whole number after each addition: 1.5 and 1.5 give 1 and
                // then 2.
                total = static_cast<int>(static_cast<float>(total) + item.values[i]);
                // Counts the non-zero values, which decides between "host" and "host(s)".
                if (item.values[i] != 0.0f) used++;
            }
            const bool several = used > 1;
            const bool isMem = strcmp(name, "mem") == 0, isSwp = strcmp(name, "swp") == 0;
            const bool isTmp = strcmp(name, "tmp") == 0;
            std::string line;
            // Memory and swap follow the configured unit when there is one, tmp is in MB in either
            // case, and other resources have no unit. The host pieces below repeat this choice and
            // have to change with it.
            if (isMem && !haveUnit())
                line = strFormat(msg8(683, several ? "%s: Reserved <%d> MB memory on host(s)"
                                                   : "%s: Reserved <%d> MB memory on host")
                                     .c_str(),
                                 t.c_str(), total);
            else if (isMem)
                line = strFormat(msg8(625, several ? "%s: Reserved <%d> %s memory on host(s)"
                                                   : "%s: Reserved <%d> %s memory on host")
                                     .c_str(),
                                 t.c_str(), total, unitText());
            else if (isSwp && !haveUnit())
                line = strFormat(msg8(640, several ? "%s: Reserved <%d> MB %s on host(s)"
                                                   : "%s: Reserved <%d> MB %s on host")
                                     .c_str(),
                                 t.c_str(), total, name);
            else if (isSwp)
                line = strFormat(msg8(625, several ? "%s: Reserved <%d> %s %s on host(s)"
                                                   : "%s: Reserved <%d> %s %s on host")
                                     .c_str(),
                                 t.c_str(), total, unitText(), name);
            else if (isTmp)
                line = strFormat(several ? msg8(633, "%s: Reserved <%d> MB %s on host(s)").c_str()
                                         : msg8(635, "%s: Reserved <%d> MB %s on host").c_str(),
                                 t.c_str(), total, name);
            else
                line = strFormat(several ? msg8(634, "%s: Reserved <%d> %s on host(s)").c_str()
                                         : msg8(636, "%s: Reserved <%d> %s on host").c_str(),
                                 t.c_str(), total, name);
            jdPrt(line);
            for (int i = 0; i < item.numValues && item.values != nullptr; i++) {
                const int v = static_cast<int>(item.values[i]);
                // Amounts below 1 are cut to 0 and get no piece, though they counted as used
                // above. A value of 256 for tmp on host a prints " <256MB*a>".
                if (v <= 0) continue;
                if (((isMem || isSwp) && !haveUnit()) || isTmp)
                    jdPrt(strFormat(" <%dMB*%s>", v, distinct(i)));
                else if (isMem || isSwp)
                    jdPrt(strFormat(" <%d%s*%s>", v, unitText(), distinct(i)));
                else
                    jdPrt(strFormat(" <%d*%s>", v, distinct(i)));
            }
            jdPrt(";\n");
        }
        // The process entries are looked at only when the record has no reserve items.
        return;
    }

    // Older records give the reserved memory in the process entries.
    const jRusage &ru = job->runRusage;
    if (ru.npids <= 0 || ru.pidInfo == nullptr) return;
    int total = 0;
    // In these records the pid field holds the reserved amount, not a process id.
    for (int i = 0; i < ru.npids; i++) total += ru.pidInfo[i].pid;
    // With nothing reserved no sentence is printed.
    if (total <= 0) return;
    std::string line;
    // The plural depends on the number of entries, including those with nothing reserved.
    if (ru.npids > 1)
        line = haveUnit()
                   ? strFormat(msg8(682, "%s: Reserved <%d> %s memory on hosts").c_str(), t.c_str(), total,
                               unitText())
                   : strFormat(msg8(680, "%s: Reserved <%d> MB memory on hosts").c_str(), t.c_str(), total);
    else
        line = haveUnit()
                   ? strFormat(msg8(625, "%s: Reserved <%d> %s memory on host").c_str(), t.c_str(), total,
                               unitText())
                   : strFormat(msg8(683, "%s: Reserved <%d> MB memory on host").c_str(), t.c_str(), total);
    jdPrt(line);
    for (int i = 0; i < ru.npids; i++) {
        const int v = ru.pidInfo[i].pid;
        // Amounts 100, 0 and 200 give a total of 300 and two pieces, for the first and third host;
        // skipping by value keeps the position, and so the host name, right.
        if (v <= 0) continue;
        jdPrt(haveUnit() ? strFormat(" <%d%s*%s>", v, unitText(), distinct(i))
                         : strFormat(" <%dM*%s>", v, distinct(i)));
    }
    jdPrt(";\n");
}
