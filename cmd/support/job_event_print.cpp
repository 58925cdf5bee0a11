// Job event detail printers; see cmd/support/job_event_print.h.
#include "cmd/support/job_event_print.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/runtime/i18n.h"
#include "base/runtime/os_shim.h"
#include "base/runtime/twobyte.h"
#include "base/runtime/units.h"
#include "batch/core/job_id.h"
#include "batch/core/job_read.h"
#include "batch/core/name_list.h"
#include "batch/core/vqb_init.h"
#include "cmd/support/column_print.h"
#include "cmd/support/job_display_text.h"
#include "cmd/support/str_format.h"

namespace {

// Writes the parts of the long job display that tell of forwarding, resizing, memory use, posted
// messages, resource requirements, virtual machines and CPU affinity. Many of the printers first
// test a time, count or provisioning flag of the job record and print nothing when it does not
// apply. Sentences are built from catalogue texts and go through jdPrt to prtLine, while the
// exception names and the message table are written with printf. The functions at the end print
// nothing: they shorten host names, choose the host list to show, supply a pending text or change
// the job's status in the record.
const int kStatusRun = 4;
// Provisioning flags.
const int kVxRequested = 0x1, kVxPredispatched = 0x2, kVxSaved = 0x8, kVxRestoring = 0x10,
          kVxMigrating = 0x80;
const int kVxChkpntStart = 0x200, kVxChkpntRestore = 0x800, kVxShutdownRestart = 0x2000;
// Exception bits.
const int kExceptOverrun = 0x2, kExceptUnderrun = 0x4, kExceptIdle = 0x80;
// Attachment state of an external message that has one.
const int kMsgAttached = 2;
// Must equal the 35 in the "%-35.35s" formats of the message table, because the wrap loop steps by
// this width. With 30 the continuation would repeat five bytes of the row, with 40 it would lose
// five.
const size_t kMsgWidth = 35;
// Message slots that get a placeholder row when no message is posted in
// them. The master streams one entry per posted message with its own slot,
// and a site may allow slots up to the largest int: a table of dashes stops
// here, while every posted message still prints its row.
const long long kMsgPlaceholderSlots = 1024;
// Must match the "%-19s" that starts each affinity row. A name of 24 characters left uncut would
// push the later columns five places to the right.
const size_t kHostWidth = 19;

std::string msg8(int num, const char *text) { return jdMsg(8, num, text); }

// The result is a string of its own, not a pointer into the local buffer, so one sentence can hold
// two or three job ids at once.
std::string jobIdText(int64_t id) {
    char buf[VQB_JOBID_STRLEN];
    return vqb_jobid2str_r(id, buf);
}

// Distinct names of a compressed list as " <name>" pieces, counts not shown.
void prtDistinctNames(char **names, int count) {
    const nameCountList *c = jdCompress(names, count);
    for (int i = 0; i < c->count; i++) jdPrt(strFormat(" <%s>", jdStr(c->names[i])));
}

// A host list in the short form when VQB_SHORT_HOSTLIST is "1" and it has two
// or more names, else name by name; a piece per host.
void prtShortOrLong(char **names, int count) {
    jdPrtHostPieces(names, count, jdShortHostList() && count >= 2 ? jdCompress(names, count) : nullptr);
}

// "MAX MEM" or "AVG MEM" in KB (or in the configured unit).
std::string memPiece(const std::string &prefix, const char *label, int amount) {
    // 0 and -1 both mean that no unit is configured. Otherwise the letter is picked by `unit`
    // after the call, which receives its address together with that of the scaled amount. The
    // label becomes part of the format and so must not contain a percent sign; the prefix is
    // passed as an argument.
    if (unifiedUnit != 0 && unifiedUnit != -1) {
        float scaled = 0.0f;
        int unit = unifiedUnit;
        adjScaledInt2Float(amount, unifiedUnit, &scaled, &unit);
        return strFormat(msg8(650, (std::string("%s") + label + ": %g %cbytes").c_str()).c_str(),
                         prefix.c_str(), static_cast<double>(scaled), VQD_UNIT_C[unit]);
    }
    // The limit itself stays in KB: 1024 prints as "1024 Kbytes". Above it the amount is rounded
    // to the nearest MB, so 1025 gives (1025 + 512) / 1024 = 1 and 1536 gives 2.
    if (amount > 1024)  // rounded in 64 bits: amount + 512 need not fit in an int
        return strFormat(jdWide(msg8(650, (std::string("%s") + label + ": %d Mbytes").c_str())).c_str(),
                         prefix.c_str(), (static_cast<long long>(amount) + 512) / 1024);
    return strFormat(msg8(651, (std::string("%s") + label + ": %d Kbytes").c_str()).c_str(), prefix.c_str(),
                     amount);
}

// Serves the TYPE, LEVEL and EXCL columns of the affinity table alike. A code outside 2 to 5 shows
// as a dash, so the column is never left blank.
const char *typeText(int code) {
    switch (code) {
        case 2:
            return jdMsg(8, 702, "numa");
        case 3:
            return jdMsg(8, 703, "socket");
        case 4:
            return jdMsg(8, 704, "core");
        case 5:
            return jdMsg(8, 705, "thread");
        default:
            return "-";
    }
}

const char *policyText(int policy) {
    switch (policy) {
        case 1:
            return jdMsg(8, 706, "local");
        case 2:
            return jdMsg(8, 707, "pref");
        default:
            return "-";
    }
}

// One affinity line as a piece of its own, then the line feed.
void affinityLine(bool indent, const std::string &line) {
    jdPrt((indent ? " " : "") + line);
    jdPrt("\n");
}

}  // namespace

void prtJobForward(jobInfoEnt *job) {
    // A zero forwardTime means there is no forwarding to report. The forward and accept printers
    // share this test and then leave out the closing ";" and line feed as well.
    if (job->forwardTime == 0) return;
    const std::string t = jdDispTime(job->forwardTime);
    // With -1 there is no job id for the destination cluster, so the shorter sentence without "as
    // Job" is used.
    if (job->dstJobId != -1)
        jdPrt(strFormat(msg8(678, "%s: Job <%s> forwarded to cluster <%s> as Job <%s>").c_str(), t.c_str(),
                        jobIdText(job->jobId).c_str(), jdStr(job->dstCluster),
                        jobIdText(job->dstJobId).c_str()));
    else
        jdPrt(strFormat(msg8(679, "%s: Job <%s> forwarded to cluster <%s>").c_str(), t.c_str(),
                        jobIdText(job->jobId).c_str(), jdStr(job->dstCluster)));
    jdPrt(";\n");
}

void prtJobAccept(jobInfoEnt *job) {
    if (job->forwardTime == 0) return;
    // The order of the ids matters: srcJobId belongs to the cluster the job came from, and jobId
    // is the id it was accepted under.
    jdPrt(strFormat(msg8(680, "%s: Job <%s> of cluster <%s> accepted as Job <%s>").c_str(),
                    jdDispTime(job->forwardTime).c_str(), jobIdText(job->srcJobId).c_str(),
                    jdStr(job->srcCluster), jobIdText(job->jobId).c_str()));
    jdPrt(";\n");
}

void prtJobForwardAndAccept(jobInfoEnt *job) {
    if (job->forwardTime == 0) return;
    const std::string t = jdDispTime(job->forwardTime);
    if (job->dstJobId != -1)
        jdPrt(strFormat(msg8(681,
                             "%s: Job <%s> of cluster <%s> accepted as Job <%s>, and forwarded to cluster "
                             "<%s> as Job <%s>")
                            .c_str(),
                        t.c_str(), jobIdText(job->srcJobId).c_str(), jdStr(job->srcCluster),
                        jobIdText(job->jobId).c_str(), jdStr(job->dstCluster),
                        jobIdText(job->dstJobId).c_str()));
    else
        jdPrt(strFormat(
            msg8(682, "%s: Job <%s> of cluster <%s> accepted as Job <%s>, and forwarded to cluster <%s>")
                .c_str(),
            t.c_str(), jobIdText(job->srcJobId).c_str(), jdStr(job->srcCluster),
            jobIdText(job->jobId).c_str(), jdStr(job->dstCluster)));
    jdPrt(";\n");
}

// Prints without testing whether the job was forced to run, so that decision rests with the
// caller. The time uses form 3 directly and therefore does not follow vqbDisplayYear, unlike the
// times made by jdDispTime.
void prtJobForcedRun(jobInfoEnt *job) {
    time_t t = static_cast<time_t>(job->forceRunTime);
    const std::string when = jdStr(i18n_ctime(vq_catd, 3, &t));
    jdPrt(strFormat(msg8(671, "%s: Job <%s> is in qzforce processing by <%s>").c_str(), when.c_str(),
                    jobIdText(job->jobId).c_str(), jdStr(job->forceRunUser)));
    jdPrt(";\n");
}

void prtResizeRequest(jobInfoEnt *job) {
    jdPrt(strFormat("\n %s:\n", msg8(671, "RESIZE REQUEST").c_str()));
    jdPrt(strFormat(" %s: ", jdDispTime(job->resizeReqTime).c_str()));
    // A real range prints both ends, otherwise the upper figure picks singular or plural: 2 and 4
    // give "2-4 Processors Requested", 4 and 4 give "4 Processors Requested", 1 and 1 give "1
    // Processor Requested".
    const int lo = job->reqProcessors, hi = job->maxReqProcessors;
    if (lo < hi)
        jdPrt(strFormat("%d-%d %s", lo, hi, msg8(590, "Processors Requested").c_str()));
    else if (hi > 1)
        jdPrt(strFormat("%d %s", lo, msg8(590, "Processors Requested").c_str()));
    else
        jdPrt(strFormat("%d %s", lo, msg8(637, "Processor Requested").c_str()));
    jdPrt(";\n");
}

// The figure in front is the length of the list, not the number of distinct hosts: two entries for
// a and one for b give " 3 Hosts/Processors <2*a> <1*b>" in the short form. No line feed is
// printed, so the caller has to end the line.
void prtJobResizeHosts(int count, char **hosts) {
    if (count <= 0) return;
    const nameCountList *c = (jdShortHostList() && count > 1) ? jdCompress(hosts, count) : nullptr;
    jdPrt(strFormat(" %d %s", count, msg8(612, "Hosts/Processors").c_str()));
    if (c != nullptr) {
        for (int i = 0; i < c->count; i++) jdPrt(strFormat(" <%d*%s>", c->counts[i], jdStr(c->names[i])));
    } else {
        for (int i = 0; i < count && hosts != nullptr; i++) jdPrt(strFormat(" <%s>", jdStr(hosts[i])));
    }
}

// Mode 1 puts a blank before whichever figure comes first. With no unit configured, a maximum of
// 2048 and an average of 512 give " MAX MEM: 2 Mbytes;  AVG MEM: 512 Kbytes". When both are zero
// only the line feed is printed.
void prtMemoryUtilization(jobInfoEnt *job, int mode) {
    const std::string first = mode == 1 ? " " : "";
    if (job->maxMem > 0) jdPrt(memPiece(first, "MAX MEM", job->maxMem));
    const std::string second = job->maxMem != 0 ? ";  " : first;
    if (job->avgMem > 0) jdPrt(memPiece(second, "AVG MEM", job->avgMem));
    jdPrt("\n");
}

void prtExceptionStatus(jobInfoEnt *job) {
    std::string names;
    // The bits are independent and their names are added in this fixed order, so a mask of 0x6
    // collects "  overrun  underrun".
    if (job->exceptMask & kExceptOverrun) names += "  overrun";
    if (job->exceptMask & kExceptUnderrun) names += "  underrun";
    if (job->exceptMask & kExceptIdle) names += "  idle";
    printf("%s \n", msg8(1493, names.c_str()).c_str());
}

void prtExternalMsgs(jobInfoEnt *job) {
    prtWord(7, jdMsg(33, 1496, "MSG_ID"), -1);
    prtWord(10, jdMsg(33, 1497, "FROM"), 0);
    prtWord(14, jdMsg(33, 1498, "POST_TIME"), 0);
    prtWord(35, jdMsg(33, 1499, "MESSAGE"), 0);
    prtWord(10, jdMsg(33, 1495, "ATTACHMENT"), 0);
    printf("\n");
    // Only the presence of the environment variable or the parameter counts; its value is not
    // read, so even "n" turns the long list on.
    const bool longList =
        osInvokerEnv_("VQB_LONG_MSGLIST") != nullptr || vqbParams[BP_VQB_LONG_MSGLIST].paramValue != nullptr;
    // A placeholder row stands for each slot without a message below the
    // next posted one, up to kMsgPlaceholderSlots.
    long long next = 0;
    for (int k = 0; k < job->numExternalMsg && job->externalMsg != nullptr; k++) {
        const jobExternalMsgReply *m = job->externalMsg[k];
        if (m == nullptr) continue;
        // Messages in slots 0 and 3 give row 0, dashes for 1 and 2, then row 3. If the second were
        // in slot 5000, dashes would stop after 1023 and row 5000 would follow. This relies on
        // entries coming in ascending slot order, since `next` is simply set behind the last one
        // printed. Slots after the last message get no row.
        const long long upTo = std::min<long long>(m->msgIdx, kMsgPlaceholderSlots);
        for (; next < upTo; next++)
            printf(" %-6lld %-10s %-14s %-35s %-10s\n", next, "    -", "       -", "                 -",
                   "    -");
        time_t posted = m->postTime;
        const std::string when = jdStr(i18n_ctime(vq_catd, 4, &posted));
        const std::string desc = jdStr(m->desc);
        std::string row = strFormat(msg8(1452, " %-6d %-10.10s %-14.14s %-35.35s").c_str(), m->msgIdx,
                                    jdStr(m->userName), when.c_str(), desc.c_str());
        // The finished row goes in as an argument, so a percent sign in a message text is printed
        // and not read as a format.
        row = strFormat("%s %-10s", row.c_str(),
                        m->dataStatus == kMsgAttached ? jdMsg(8, 1453, "    Y") : jdMsg(8, 1454, "    N"));
        printf("%s\n", row.c_str());
        // The row has already shown the first 35 bytes. A text of 80 bytes continues with lines
        // starting at 35 and 70, the last holding 10 bytes. The indent of 34 blanks is the width
        // of the columns before MESSAGE: 1 + 6 + 1 + 10 + 1 + 14 + 1.
        if (longList && desc.size() > kMsgWidth) {
            for (size_t at = kMsgWidth; at < desc.size(); at += kMsgWidth)
                printf("%s%s \n", std::string(34, ' ').c_str(),
                       strFormat(msg8(1452, "%-35.35s").c_str(), desc.substr(at, kMsgWidth).c_str()).c_str());
        }
        // Widened before adding, because a slot equal to the largest int would overflow on + 1.
        next = static_cast<long long>(m->msgIdx) + 1;
    }
}

void prtResReq(jobInfoEnt *job) {
    if (!jdHas(job->combinedResReq)) return;
    auto orDash = [](const char *t) { return jdHas(t) ? t : "-"; };
    jdPrt(strFormat("\n %s:\n", msg8(666, "RESOURCE REQUIREMENT DETAILS").c_str()));
    // The separate levels are listed only when there is an application-level text; missing job or
    // queue texts then show as a dash. Otherwise the combined and effective lines stand alone.
    if (jdHas(job->appResReq)) {
        jdPrt(strFormat(" %s: %s\n", msg8(667, "Job-level").c_str(), orDash(job->submit.resReq)));
        jdPrt(strFormat(" %s: %s\n", msg8(668, "App-level").c_str(), job->appResReq));
        jdPrt(strFormat(" %s: %s\n", msg8(669, "Queue-level").c_str(), orDash(job->queueResReq)));
    }
    jdPrt(strFormat(" %s: %s\n", msg8(676, "Combined").c_str(), job->combinedResReq));
    jdPrt(strFormat(" %s: %s\n", msg8(677, "Effective").c_str(), orDash(job->effectiveResReq)));
}

void prtJobVXVMSaved(jobInfoEnt *job) {
    const vxInfo *vx = job->vxInfoPtr;
    if (vx == nullptr || !(vx->flag & kVxSaved) || vx->numVmHosts <= 0) return;
    jdPrt(strFormat("%s: %s", jdDispTime(vx->provEndTime).c_str(),
                    msg8(687, "Job virtual machine image saved,").c_str()));
    // Several entries for one virtual machine print as a single name without a count, whatever
    // VQB_SHORT_HOSTLIST says.
    prtDistinctNames(vx->vmHosts, vx->numVmHosts);
    jdPrt(msg8(688, ", waiting for re-scheduled"));
    jdPrt(";\n");
}

void prtJobVXRestoringVM(jobInfoEnt *job) {
    const vxInfo *vx = job->vxInfoPtr;
    if (vx == nullptr || !(vx->flag & kVxRestoring) || vx->numVmHosts <= 0) return;
    jdPrt(strFormat("%s: %s", jdDispTime(vx->provStartTime).c_str(),
                    msg8(689, "Restoring job virtual machine ").c_str()));
    prtDistinctNames(vx->vmHosts, vx->numVmHosts);
    // The execution hosts are the hypervisors here, so the whole "on host" part is dropped when
    // the site hides them. The number in front appears only for two or more entries.
    if (!jdHideHypervisors()) {
        jdPrt(msg8(690, " on host"));
        if (job->numExHosts > 1)
            jdPrt(strFormat(" %d %s", job->numExHosts, msg8(612, "Hosts/Processors").c_str()));
        prtShortOrLong(job->execHosts, job->numExHosts);
    }
    jdPrt(strFormat(msg8(686, ", waiting for request <%s> complete").c_str(), jdStr(vx->reqId)));
    jdPrt(";\n");
}

void prtJobVXMigratingVM(jobInfoEnt *job) {
    const vxInfo *vx = job->vxInfoPtr;
    if (vx == nullptr || !(vx->flag & kVxMigrating)) return;
    std::string line = strFormat("%s: %s", jdDispTime(vx->provStartTime).c_str(),
                                 msg8(689, "Job is being migrated").c_str());
    // The host list is read as two halves, source hosts first and target hosts after them, and the
    // first of each half is named. With four entries these are 0 and 2, with two entries 0 and 1.
    // A shorter list leaves only the plain sentence.
    if (job->numExHosts >= 2 && job->execHosts != nullptr)
        line += strFormat(" from <%s> to <%s>;\n", jdStr(job->execHosts[0]),
                          jdStr(job->execHosts[job->numExHosts / 2]));
    else
        line += ";\n";
    jdPrt(line);
}

void prtJobVXCheckpoint(jobInfoEnt *job) {
    const vxInfo *vx = job->vxInfoPtr;
    if (vx == nullptr || vx->numVmHosts <= 0) return;
    const char *text = nullptr;
    // Only one text is printed even if several flags are set: a starting checkpoint goes before a
    // restore, and a restore before a shutdown. With none of them set nothing is printed.
    if (vx->flag & kVxChkpntStart)
        text = "VC job virtual machine checkpoint starting;\n";
    else if (vx->flag & kVxChkpntRestore)
        text = "VC job virtual machine is being restored from the last checkpoint;\n";
    else if (vx->flag & kVxShutdownRestart)
        text = "VC job virtual machine is shutting down to restart;\n";
    if (text == nullptr) return;
    jdPrt(strFormat("%s: %s", jdDispTime(vx->provStartTime).c_str(), msg8(689, text).c_str()));
}

void prtJobPredispatched(jobInfoEnt *job, int mode, int, int) {
    const vxInfo *vx = job->vxInfoPtr;
    // Each condition is required: the sentence is for mode 1, on a site that hides hypervisors,
    // and for a pre-dispatched job that has a start time and at least one execution host.
    if (mode != 1 || !jdHideHypervisors() || vx == nullptr || !(vx->flag & kVxPredispatched) ||
        job->startTime == 0 || job->numExHosts < 1)
        return;
    const int numVm = vx->numVmHosts > 0 ? vx->numVmHosts : 0;
    const nameCountList *ex = job->numExHosts > 1 ? jdCompress(job->execHosts, job->numExHosts) : nullptr;
    // The list in `ex` is still needed when the sentence is put together below, so the virtual
    // machines are compressed into the name-list module's second record.
    const nameCountList *vm = numVm > 1 ? jdCompress(vx->vmHosts, numVm, true) : nullptr;
    // The later of the two times is taken, so the allocation is never dated before the job's
    // submission.
    const time_t t = job->startTime > job->submitTime ? job->startTime : job->submitTime;
    std::string line = strFormat("%s: %s", jdDispTime(t).c_str(), msg8(692, "Allocated on").c_str());
    // Plural and number depend on distinct hosts, but the number printed counts all entries: a, a,
    // b, b give " 4 Hypervisors <2*a> <2*b>", while a, a give " Hypervisor <2*a>". Two or more
    // entries are compressed here without asking VQB_SHORT_HOSTLIST, which governs only the
    // virtual machine list below.
    if (ex != nullptr && ex->count > 1)
        line += strFormat(" %d %s", job->numExHosts, msg8(693, "Hypervisors").c_str());
    else
        line += strFormat(" %s", msg8(701, "Hypervisor").c_str());
    line += jdHostPieces(job->execHosts, job->numExHosts, ex);
    // Once virtual machines are known the sentence names them; before that it can only name the
    // provision request. If there is no request id either, it ends after the hypervisors.
    if ((vx->flag & kVxRequested) && numVm > 0) {
        line += strFormat(", %s", numVm >= 2 ? msg8(696, "waiting for virtual machines").c_str()
                                             : msg8(697, "waiting for virtual machine").c_str());
        line += jdHostPieces(vx->vmHosts, numVm, jdShortHostList() && numVm >= 2 ? vm : nullptr);
        line += strFormat(" %s", msg8(698, "to start up").c_str());
    } else if ((vx->flag & kVxRequested) && vx->reqId != nullptr) {
        line += strFormat(", %s <%s> %s", msg8(694, "waiting for provision request").c_str(), vx->reqId,
                          msg8(695, "to finish").c_str());
    }
    line += ";\n";
    jdPrt(line);
}

int prtJobAffinity(jobInfoEnt *job, int indent, int showCluster, int unformatted) {
    // The host count is returned even when nothing is printed, so a positive result does not prove
    // that a table was written.
    if (job->numAffinityHosts <= 0 || job->affinityHosts == nullptr) return job->numAffinityHosts;
    const bool ind = indent != 0;
    jdPrt("\n");
    affinityLine(ind, msg8(708, "AFFINITY:"));
    affinityLine(ind, msg8(709, "                    CPU BINDING                          MEMORY BINDING"));
    affinityLine(ind, "                    ------------------------             --------------------");
    affinityLine(ind, msg8(712, "HOST                TYPE   LEVEL  EXCL   IDS             POL   NUMA SIZE"));
    for (int h = 0; h < job->numAffinityHosts; h++) {
        const jobAffinityHost &host = job->affinityHosts[h];
        if (host.hostName == nullptr && host.numBindings <= 0) continue;
        std::string name = jdStr(host.hostName);
        // Without an "@" find returns npos and substr keeps the whole name. The cut is made on a
        // copy, so the record keeps its cluster suffix.
        if (!showCluster) name = name.substr(0, name.find('@'));
        if (!unformatted && name.size() > kHostWidth) name.resize(kHostWidth);
        for (int b = 0; b < host.numBindings && host.bindings != nullptr; b++) {
            const jobAffinityBinding &bind = host.bindings[b];
            // A binding without ids gets no row at all, so a host can be missing from the table
            // although it has bindings.
            if (!jdHas(bind.ids)) continue;
            const std::string ids = bind.ids;
            size_t comma = ids.find(',');
            std::string line = strFormat("%-19s ", name.c_str());
            line += strFormat("%-6s ", typeText(bind.puType));
            line += strFormat("%-6s ", typeText(bind.level));
            // The first id shares the row with the other columns; if there is no comma, substr
            // takes the whole text. The field is padded to 14 characters and cut only beyond 79.
            line += strFormat("%-6s %-14.79s  ", typeText(bind.exclType), ids.substr(0, comma).c_str());
            line += strFormat("%-5s ", policyText(bind.memPolicy));
            line += bind.numaId == -1 ? strFormat("%-4s ", "-") : strFormat("%-4d ", bind.numaId);
            // A size is shown only under a memory policy. It belongs to the host and not to the
            // binding, so each such row of one host repeats the same figure.
            if (bind.memPolicy != 0) {
                if (unifiedUnit == 0 || unifiedUnit == -1) {
                    line += strFormat("%-3.1fMB", static_cast<double>(host.memSize));
                } else {
                    float scaled = 0.0f;
                    int unit = unifiedUnit;
                    adjScaledFloatValue(host.memSize, unifiedUnit, &scaled, &unit);
                    line += strFormat("%-3.1f%cB", static_cast<double>(scaled), VQD_UNIT_C[unit]);
                }
            } else {
                line += "-";
            }
            affinityLine(ind, line);
            // `comma` stands at the comma before the next id. For "0,1,2" the row above shows 0,
            // then this loop prints 1 and 2 on lines of their own, and npos ends it. The four
            // blank fields take 41 characters with their separators, which puts these ids under
            // the IDS column.
            while (comma != std::string::npos) {
                const size_t from = comma + 1;
                comma = ids.find(',', from);
                const std::string id =
                    ids.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
                affinityLine(ind, strFormat("%-19s %-6s %-6s %-6s %-14.79s", "", "", "", "", id.c_str()));
            }
        }
    }
    return job->numAffinityHosts;
}

// Cuts inside the caller's strings: "h1@c1" becomes "h1", and the cluster part is gone for
// anything that reads the list later. Null entries are passed over.
void truncateClusterName(char **names, int count) {
    if (names == nullptr || count <= 0) return;
    for (int i = 0; i < count; i++) {
        if (names[i] == nullptr) continue;
        char *at = twc_strchr(names[i], '@');
        if (at != nullptr) *at = '\0';
    }
}

// Hands out the record's own array, not a copy, so the caller must not free it and changes to the
// names show in the record. Virtual machines replace the execution hosts only when hypervisors are
// hidden and at least one machine is listed. On -1 the outputs are left untouched.
int getExHosts(jobInfoEnt *job, char ***hosts, int *count) {
    if (job == nullptr || hosts == nullptr || count == nullptr) return -1;
    const vxInfo *vx = job->vxInfoPtr;
    if (jdHideHypervisors() && vx != nullptr && vx->numVmHosts > 0) {
        *hosts = vx->vmHosts;
        *count = vx->numVmHosts;
    } else {
        *hosts = job->execHosts;
        *count = job->numExHosts;
    }
    return 0;
}

// Returns a static buffer that the next successful call overwrites, or null when the job is not
// waiting for provisioning. Both provisioning flags must be set; whether virtual machines are
// already listed decides between the two texts. The text is copied through "%s" and cut to 511
// bytes.
char *getVXPendingText(jobInfoEnt *job) {
    static char text[512];
    const vxInfo *vx = job->vxInfoPtr;
    if (!jdHideHypervisors() || vx == nullptr || !(vx->flag & kVxPredispatched)) return nullptr;
    const char *chosen = nullptr;
    if ((vx->flag & kVxRequested) && vx->numVmHosts > 0)
        chosen = jdMsg(8, 699, " Waiting for virtual machine to start up\n");
    else if (vx->flag & kVxRequested)
        chosen = jdMsg(8, 691, " Waiting for provision request to finish\n");
    if (chosen == nullptr) return nullptr;
    snprintf(text, sizeof text, "%s", chosen);
    return text;
}

// Changes the record itself and must therefore run before anything that reads the status. The
// whole word is replaced by 1, so the run bit and any other bits set with it are lost. Jobs
// without both provisioning flags keep their status.
void fakePredispatchedVXJobToPending(jobInfoEnt *job) {
    const vxInfo *vx = job->vxInfoPtr;
    if (!jdHideHypervisors() || vx == nullptr || !(job->jStatus & kStatusRun)) return;
    if ((vx->flag & kVxRequested) && (vx->flag & kVxPredispatched)) job->jStatus = 1;
}
