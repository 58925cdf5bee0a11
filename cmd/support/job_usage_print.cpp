// Resource usage of a running job; see cmd/support/job_usage_print.h.
#include "cmd/support/job_usage_print.h"

#include <cstring>
#include <string>

#include "base/hosts/name_service.h"
#include "base/runtime/units.h"
#include "batch/core/job_read.h"
#include "batch/core/vqb_init.h"
#include "cmd/support/column_print.h"
#include "cmd/support/job_display_text.h"
#include "cmd/support/str_format.h"

namespace {

// Bits of jStatus, tested as masks: prtJobRusage skips finished jobs and shortens the report of
// pending ones.
const int kStatusPend = 0x1, kStatusPsusp = 0x2, kStatusExit = 0x20, kStatusDone = 0x40;
const int kLineWidth = 80;
// Extension bit of the HPC keywords: short process lists.
const int kHpcShortPidList = 0x2;

// The std::string copy lets a message be kept or passed on as a format while further messages are
// fetched.
std::string msg8(int num, const char *text) { return jdMsg(8, num, text); }

// User plus system seconds: two ints of the master's whose sum need not fit
// in one.
long long cpuSeconds(int32_t user, int32_t sys) { return static_cast<long long>(user) + sys; }

// The separators of formatted and unformatted output.
struct Mode {
    // Set from unFormatSig. Unformatted output is one running line whose parts are parted by semi
    // and end; formatted output uses newlines and the indent.
    bool unformatted;
    std::string indent;  // continuation indent, empty unformatted
    const char *end;     // "\n", or " "
    const char *semi;    // "", or ";"
};

// "MEM: ..." or "<prefix>SWAP: ...<tail>" for an amount in KB (or in the
// configured unit).
std::string amount(const std::string &prefix, const char *what, int value, const char *tail) {
    // Any name other than "MEM" is treated as swap. Only the swap texts use prefix and tail, so a
    // memory amount ignores both.
    const bool mem = strcmp(what, "MEM") == 0;
    // With a unit configured, adjScaledInt2Float fills in both the scaled value and the unit, and
    // that returned unit picks the letter. Values 0 and -1 mean no such unit, and the KB or MB
    // form below is used.
    if (unifiedUnit != 0 && unifiedUnit != -1) {
        float scaled = 0.0f;
        int unit = unifiedUnit;
        adjScaledInt2Float(value, unifiedUnit, &scaled, &unit);
        const std::string fmt = mem ? msg8(648, "MEM: %g %cbytes")
                                    : msg8(650, std::string("%sSWAP: %g %cbytes").append(tail).c_str());
        return mem ? strFormat(fmt.c_str(), static_cast<double>(scaled), VQD_UNIT_C[unit])
                   : strFormat(fmt.c_str(), prefix.c_str(), static_cast<double>(scaled), VQD_UNIT_C[unit]);
    }
    // Exactly 1024 still prints as "1024 Kbytes". Above that the division rounds down, so 2500
    // prints as "2 Mbytes".
    if (value > 1024) {
        if (mem) return strFormat(msg8(648, "MEM: %d Mbytes").c_str(), value / 1024);
        return strFormat(msg8(650, std::string("%sSWAP: %d Mbytes").append(tail).c_str()).c_str(),
                         prefix.c_str(), value / 1024);
    }
    if (mem) return strFormat(msg8(649, "MEM: %d Kbytes").c_str(), value);
    return strFormat(msg8(651, std::string("%sSWAP: %d Kbytes").append(tail).c_str()).c_str(), prefix.c_str(),
                     value);
}

bool shortProcForm(void) {
    return jdParamIsY(BP_VQB_SHORT_PROCINFO) || (VQDHPCExtensions & kHpcShortPidList);
}

// The pieces of a list that this printer breaks itself: a piece that makes
// the width reach 80 goes on a new line after `breakText`.
struct Wrapper {
    // A reference, so the Mode must outlive the Wrapper.
    const Mode &m;
    int width;
    void put(const std::string &piece, const std::string &breakText, int extra) {
        if (m.unformatted) {
            jdPrt(piece);
            return;
        }
        // The piece is counted before it is printed. At width 75, a piece of 12 characters would
        // reach 87, so the break and indent go out first. The width then restarts from the piece,
        // the indent and `extra`, the columns that breakText adds after its newline.
        width += static_cast<int>(piece.size());
        if (width >= kLineWidth) {
            jdPrt(breakText);
            jdPrt(m.indent);
            jdPrt(piece);
            width = static_cast<int>(piece.size()) + extra + static_cast<int>(m.indent.size());
        } else {
            jdPrt(piece);
        }
    }
};

void prtGroups(const jobInfoEnt *job, const Mode &m) {
    const jRusage &ru = job->runRusage;
    // The short form prints one list with a process count per group. The long form below gives
    // each group its own line with every process id.
    if (shortProcForm()) {
        Wrapper w{m, static_cast<int>(m.indent.size())};
        jdPrt(m.indent);
        jdPrt("PGID(s): ");
        // "PGID(s): " is 9 characters wide. The break text below carries nine spaces and passes 9
        // as extra, so continued lines align under the first group.
        w.width += 9;
        for (int g = 0; g < ru.npgids; g++) {
            int n = 0;
            // Counts the processes whose group matches this one. A null pidInfo gives a count of 0
            // instead of a crash.
            for (int i = 0; i < ru.npids && ru.pidInfo != nullptr; i++)
                if (ru.pidInfo[i].pgid == ru.pgid[g]) n++;
            const bool last = g == ru.npgids - 1;
            std::string piece = strFormat(n > 1 ? " %d:%d PIDs" : " %d:%d PID", ru.pgid[g], n);
            if (!last) piece += ",";
            w.put(piece, "\n         ", 9);
        }
        return;
    }
    // pgid is read without a test, so the caller must have made sure that it is not null when
    // npgids is above 0.
    for (int g = 0; g < ru.npgids; g++) {
        Wrapper w{m, static_cast<int>(m.indent.size())};
        jdPrt(m.indent);
        std::string head;
        if (m.unformatted)
            head = g == 0 ? strFormat(msg8(676, "PGID: %d; ").c_str(), ru.pgid[g])
                          : strFormat(msg8(677, " PGID: %d; ").c_str(), ru.pgid[g]);
        else
            head = strFormat(msg8(652, "PGID: %d;  ").c_str(), ru.pgid[g]);
        jdPrt(head);
        // The head is counted by its real length because the group id varies; the 6 added below
        // stands for "PIDs: ".
        w.width += static_cast<int>(head.size());
        jdPrt(m.unformatted ? msg8(678, "PIDs:") : msg8(653, "PIDs: "));
        w.width += 6;
        for (int i = 0; i < ru.npids && ru.pidInfo != nullptr; i++) {
            if (ru.pidInfo[i].pgid != ru.pgid[g]) continue;
            w.put(strFormat(m.unformatted ? " %d" : "%d ", ru.pidInfo[i].pid), "\n", 0);
        }
        jdPrt(m.unformatted ? ";" : "\n");
    }
}

bool sameHosts(const jobInfoEnt *job) {
    // Compares every host with the first. With no host or a single one the loop does not run and
    // the answer is true.
    for (int i = 1; i < job->numExHosts; i++)
        if (!equalHost_(job->execHosts[i], job->execHosts[0])) return false;
    return true;
}

}  // namespace

int prtJobRusage(jobInfoEnt *job) {
    if (job->jStatus & (kStatusDone | kStatusExit)) return 0;
    Mode m;
    m.unformatted = unFormatSig != 0;
    // getBlankLen() must be at least 1, because the difference is converted to an unsigned length.
    m.indent = m.unformatted ? std::string() : std::string(static_cast<size_t>(getBlankLen() - 1), ' ');
    m.end = m.unformatted ? " " : "\n";
    m.semi = m.unformatted ? ";" : "";
    const std::string t = jdDispTime(job->auxTime3);
    const jRusage &ru = job->runRusage;

    // A pending or suspended-while-pending job shows only CPU time it has already used, and
    // nothing at all if that is zero.
    if (job->jStatus & (kStatusPend | kStatusPsusp)) {
        if (ru.utime != 0 || ru.stime != 0) {
            jdPrt(strFormat("%s: %s.%s", t.c_str(), msg8(644, "Resource usage collected").c_str(), m.end));
            jdPrt(m.indent);
            // The sum is a long long while the text says %d, so the format goes through jdWide
            // first.
            jdPrt(strFormat(jdWide(msg8(645, "The CPU time used is %d seconds.%s")).c_str(),
                            cpuSeconds(ru.utime, ru.stime), m.end));
        }
        return 0;
    }
    // Returns before the heading when nothing was collected, so no heading stands alone.
    if (ru.utime <= 0 && ru.stime <= 0 && ru.mem <= 0 && ru.swap <= 0 && ru.npgids <= 0 && ru.npids <= 0 &&
        ru.nthreads <= 0)
        return 0;

    jdPrt(strFormat("%s: %s.%s", t.c_str(), msg8(646, "Resource usage collected").c_str(), m.end));
    if (ru.utime > 0 || ru.stime > 0) {
        jdPrt(m.indent);
        jdPrt(strFormat(jdWide(msg8(647, "The CPU time used is %d seconds.%s")).c_str(),
                        cpuSeconds(ru.utime, ru.stime), m.end));
    }
    if (job->idleFactor >= 0.0f)
        jdPrt(strFormat(msg8(657, "%sIDLE_FACTOR(cputime/runtime): %6.2f%s%s").c_str(), m.indent.c_str(),
                        static_cast<double>(job->idleFactor), m.semi, m.end));
    // Zero is shown and a negative amount is left out. Once past the test above, a job with CPU
    // time but mem 0 prints "MEM: 0 Kbytes".
    if (ru.mem >= 0) {
        jdPrt(m.indent);
        jdPrt(amount("", "MEM", ru.mem, ""));
    }
    // SWAP continues the MEM line after a semicolon if MEM was printed; otherwise it starts the
    // line and needs the indent. The thread count below chooses its prefix in the same way.
    const std::string swapPrefix = ru.mem >= 0 ? (m.unformatted ? "; " : ";  ") : m.indent;
    if (ru.swap >= 0) jdPrt(amount(swapPrefix, "SWAP", ru.swap, ""));
    if (ru.nthreads > 0) {
        const std::string prefix = (ru.mem >= 0 || ru.swap >= 0) ? (m.unformatted ? "; " : ";  ") : m.indent;
        // The thread count carries the line end itself. Without it, the branch below has to end
        // the formatted MEM and SWAP line.
        jdPrt(strFormat(msg8(654, "%sNTHREAD: %d%s%s").c_str(), prefix.c_str(), ru.nthreads, m.semi, m.end));
    } else if ((ru.mem > 0 || ru.swap > 0) && !m.unformatted) {
        jdPrt("\n");
    }
    // Also guards prtGroups, which reads pgid unchecked. The per-host part is skipped too.
    if (ru.npgids <= 0 || ru.pgid == nullptr) {
        if (m.unformatted) jdPrt("\n");
        return 0;
    }
    // Without the parameter, process groups are listed only if all execution hosts are the same.
    if (jdParamIsY(BP_VQB_QZLIST_DISPLAY_OLD_PGIDLIST) || sameHosts(job)) prtGroups(job, m);

    // Unformatted output ends here only if no host entries follow; otherwise the line stays open
    // and is ended after the loop.
    if (m.unformatted)
        jdPrt(job->numhRusage > 0 ? "" : "\n\n");
    else
        jdPrt("\n");
    for (int h = 0; h < job->numhRusage && job->hRusage != nullptr; h++) {
        const hRusage &hr = job->hRusage[h];
        if (m.unformatted)
            jdPrt(strFormat("%sHOST: %s%s%s", m.indent.c_str(), jdStr(hr.host), m.semi, m.end));
        else
            jdPrt(strFormat("%sHOST: %s\n", m.indent.c_str(), jdStr(hr.host)));
        jdPrt(m.indent);
        jdPrt(amount("", "MEM", hr.mem, ""));
        jdPrt(amount(swapPrefix, "SWAP", hr.swap, ";"));
        jdPrt(strFormat(" CPU_TIME: %lld seconds%s%s", cpuSeconds(hr.utime, hr.stime), m.semi, m.end));
        for (int e = 0; e < hr.extendInfo.count && hr.extendInfo.params != nullptr; e++) {
            const param_entry &p = hr.extendInfo.params[e];
            // Entries without a name are skipped, and one without a value prints "NULL". In the
            // short form the "PIDs" entry is dropped as well, to keep process lists out of the
            // output.
            if (!jdHas(p.key)) continue;
            if (shortProcForm() && strcmp(p.key, "PIDs") == 0) continue;
            const char *value = jdHas(p.value) ? p.value : "NULL";
            jdPrt(m.indent);
            if (m.unformatted)
                jdPrt(strFormat(" %s: %s%s%s", p.key, value, m.semi, m.end));
            else
                jdPrt(strFormat("%s: %s\n", p.key, value));
        }
        if (!m.unformatted) jdPrt("\n");
    }
    if (m.unformatted && job->numhRusage > 0) {
        jdPrt("\n\n");
        jdPrt("\n\n");
    }
    return 0;
}
