// Judging a job record's body without keeping it (what the history scan does
// with the records it does not print) gives exactly what reading it gives:
// the same result and the same parse-error text, for whole lines, for every
// cut of them and for lines with a character changed anywhere; and nothing
// is kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/events/event_record.h"
#include "batch/events/event_release.h"
#include "batch/events/job_finish.h"
#include "batch/events/job_new.h"
#include "batch/events/job_start.h"
#include "batch/events/job_status.h"

namespace {

const char *const kLines[] = {
    // Submissions: the oldest layout, and the newest with every optional row.
    "\"JOB_NEW\" \"2.1\" 1700000000 123 1000 0 1 1700000000 0 0 0 0 0 \"alice\" -1 -1 -1 -1 -1 -1 -1 -1 -1 "
    "-1 "
    "-1 \"\" 1.00 18 \"normal\" \"\" \"hostX\" \"/home/alice\" \"\" \"\" \"\" \"\" \"/home/alice\" "
    "\"/tmp/j\" 0 "
    "\"\" \"\" \"job1\" \"sleep 10\" 0",
    "\"JOB_NEW\" \"9.11\" 1700000000 77 1000 67108864 2 1700000000 1700000100 1700000200 15 600 0 \"alice\" "
    "10 "
    "2048 -1 -1 -1 -1 -1 -1 -1 -1 -1 \"hs\" 1.50 18 \"night\" \"select[mem>1]\" \"hostX\" \"/home/alice\" "
    "\"/ck\" "
    "\"in\" \"out\" \"err\" \"/home/alice\" \"/tmp/j\" 2 \"hA\" \"hB\" \"done(1)\" \"pre\" \"arr[1-10]\" "
    "\"run.sh \"\"x\"\"\" 1 \"s\" \"e\" 3 \"mu\" \"proj\" 4000 4 \"sht\" \"/bin/sh\" \"te\" \"ug\" \"ex\" "
    "3989508 "
    "5 4001 \"ins\" \"cms\" \"/spool\" 9 \"rsv\" \"/grp\" \"sla\" 64 \"ext\" \"USR1\" 30 120 \"lic\" 17 "
    "\"app\" "
    "\"post\" 50 \"1 2\" 5 60 \"ncmd\" \"desc\" 2 3 \"v3\" 3 \"v3b\" 128 1 \"c1\" \"src\" 12345678901 "
    "\"dst\" 42 "
    "\"flow\" \"/sub\" \"/out\" \"vt\" \"va\" 1 2 3 \"mpi(2)\"",
    // Starts: compressed hosts expanded, kept as written, and too many.
    "\"JOB_START\" \"9.11\" 1700000000 123 4 1234 1235 1.5 3 \"2*hA\" \"hA\" \"h\"\"B\" \"pre\" \"post\" 7 "
    "\"ug\" "
    "3 \"ai\" 100 8 \"select[x]\" \"src\" 12345678901 \"dst\" 42 2 \"n1\" 4 \"n2\" 5 "
    "\"{c;1;[512.00;hostB(0;/0/0/0:c:o:1;)]}\" 17",
    "\"JOB_START\" \"5.1\" 1700000000 123 4 1234 1234 1.0 2 \"3*hostA\" \"hostB\" \"pre\" \"post\" 7 \"ug\" "
    "3 "
    "\"ai\" 0",
    "\"JOB_START\" \"7.0\" 9 123 4 1 1 1.0 2 \"600000*h\" \"600000*g\" \"\" \"\" 0 \"\" 0 \"\" 0",
    // Finishes: the newest layout with host usage and its extension.
    "\"JOB_FINISH\" \"9.11\" 1700000100 101 500 0 2 1700000000 1700000010 0 1700000020 \"alice\" \"normal\" "
    "\"select[mem>1]\" \"\" \"\" \"hostA\" \"/home/alice\" \"\" \"out.txt\" \"\" \"job.sh\" 1 \"hostC\" 2 "
    "\"2*hostB\" \"hostD\" 64 1.0 \"myjob\" \"sleep \"\"10\"\"\" 1.500000 0.250000 100 0 0 0 0 0 0 0 0 0 -1 "
    "-1 -1 "
    "-1 -1 -1 -1 \"me\" \"proj\" 9 4 \"/bin/sh\" \"ev\" 3 1024 2048 \"in.spool\" \"cmd.spool\" \"rsv1\" "
    "\"sla1\" "
    "8 \"more\" 5 \"warn\" 30 \"saap\" \"lic\" \"app1\" \"post\" 120 \"/grp\" \"1 2\" 16 \"notify\" "
    "1700000050 "
    "\"rrrr\" \"desc\" 1 7 \"v\" 2 hostB 100 200 3 4 1 key val hostD 1 2 3 4 0 600 32 50 \"eff\" \"src\" "
    "12345678901 \"dst\" 42 1700000030 \"flow\" 5 6 \"/out\" 30 \"/sub\" 1 \"net1\" 2 "
    "\"{c;1;[512.00;hostB(0;/0/0/0:c:o:1;)]}\"",
    // A usage the C library reads its own way (infinity, hexadecimal).
    "\"JOB_FINISH\" \"2.1\" 1 101 500 0 2 1 1 0 1 \"alice\" \"normal\" \"\" \"\" \"\" \"hostA\" \"/\" \"\" "
    "\"\" \"\" "
    "\"j\" 0 1 \"h\" 64 1.0 \"myjob\" \"c\" inf 0x10 1e5 1.5e-3 -0 0 0 0 0 0 0 0 0 0 0 0 0 0 0",
    // Host factors out of single precision's range or no plain number, and
    // a user name at its longest.
    "\"JOB_FINISH\" \"2.1\" 1 101 500 0 2 1 1 0 1 "
    "\"uuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu\" \"normal\" "
    "\"\" \"\" \"\" \"hostA\" \"/\" \"\" \"\" \"\" \"j\" 0 1 \"h\" 64 1e50 \"myjob\" \"c\" 1 2 3 4 5 6 7 8 9 "
    "0 1 2 3 4 5 6 "
    "7 8 9",
    "\"JOB_START\" \"7.0\" 9 123 4 1 1 nan 1 \"h\" \"\" \"\" 0 \"\" 0 \"\" 0",
    "\"JOB_NEW\" \"2.1\" 1700000000 123 1000 0 1 1700000000 0 0 0 0 0 \"alice\" -1 -1 -1 -1 -1 -1 -1 -1 -1 "
    "-1 "
    "-1 \"\" 1e-60 18 \"normal\" \"\" \"hostX\" \"/home/alice\" \"\" \"\" \"\" \"\" \"/home/alice\" "
    "\"/tmp/j\" 0 "
    "\"\" \"\" \"job1\" \"sleep 10\" 0",
    // Status changes: a running job, and a finished one with its usage and
    // per-host entries (one with an extension pair).
    "\"JOB_STATUS\" \"10.1\" 1700000062 2 4 0 0 0.0000 0 0 0 0 0 0 0 0 \"\" 0 \"\" 0 4 2",
    "\"JOB_STATUS\" \"9.11\" 1700000100 101 64 0 0 1.5000 1700000100 1 1.5 0.25 100 0 0 0 0 0 0 0 0 0 -1 "
    "-1 -1 -1 -1 -1 -1 0 0 0 2 hostB 100 200 3 4 1 key val hostD 1 2 3 4 0 600 32 \"src\" 12345678901 "
    "\"dst\" 42 64 3",
};

// What a parse of the line gives.
struct Outcome {
    int rc;
    std::string err;
    bool operator==(const Outcome &o) const { return rc == o.rc && err == o.err; }
};

// Whether anything of the body was kept.
bool keptAnything(eventRec &rec) {
    switch (rec.type) {
        case EVENT_JOB_NEW: {
            jobNewLog &b = rec.eventLog.jobNewLog;
            for (char **s : jobNewStrings_(&b))
                if (*s != nullptr) return true;
            return b.askedHosts != nullptr || b.xf != nullptr || b.submitExt != nullptr ||
                   b.askedClusters != nullptr;
        }
        case EVENT_JOB_START: {
            jobStartLog &b = rec.eventLog.jobStartLog;
            return b.execHosts != nullptr || b.queuePreCmd != nullptr || b.userGroup != nullptr ||
                   b.effectiveResReq != nullptr || b.networks != nullptr || b.affinity != nullptr;
        }
        case EVENT_JOB_FINISH: {
            jobFinishLog &b = rec.eventLog.jobFinishLog;
            for (char **s : jobFinishStrings_(&b))
                if (*s != nullptr) return true;
            return b.askedHosts != nullptr || b.execHosts != nullptr || b.hostRusage != nullptr ||
                   b.submitExt != nullptr || b.networks != nullptr || b.affinity != nullptr ||
                   b.srcCluster != nullptr;
        }
        case EVENT_JOB_STATUS: {
            jobStatusLog &b = rec.eventLog.jobStatusLog;
            return b.hRusage != nullptr || b.srcCluster != nullptr || b.dstCluster != nullptr;
        }
        default:
            return false;
    }
}

Outcome parse(const std::string &line, bool checkOnly, bool *kept) {
    eventRec rec{};
    eventParseCtx ctx{};
    ctx.badHeadTexts = 1;
    ctx.checkOnly = checkOnly;
    Outcome o{parseEventLineN_(line.data(), line.size(), &rec, &ctx, 1), ctx.errMsg};
    if (kept != nullptr) *kept = keptAnything(rec);
    freeLogRec(&rec);
    return o;
}

void expectSame(const std::string &line) {
    bool kept = false;
    Outcome read = parse(line, false, nullptr);
    Outcome judged = parse(line, true, &kept);
    EXPECT_EQ(judged.rc, read.rc) << line;
    EXPECT_EQ(judged.err, read.err) << line;
    EXPECT_FALSE(kept) << line;
}

TEST(BodyCheck, WholeLinesReadAndJudgeAlike) {
    std::vector<int> results;
    for (const char *line : kLines) {
        expectSame(line);
        results.push_back(parse(line, false, nullptr).rc);
    }
    // Good lines, and the two refusals the table holds on purpose.
    EXPECT_EQ(results, (std::vector<int>{0, 0, 0, 0, 35, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(BodyCheck, EveryCutAndEveryChangedCharacterAlike) {
    for (const char *text : kLines) {
        const std::string line = text;
        for (size_t n = 0; n < line.size(); n++) expectSame(line.substr(0, n));
        for (size_t i = 0; i < line.size(); i++) {
            for (char c : {'"', ' ', 'x', '-', '9', '*', '\0'}) {
                if (line[i] == c) continue;
                std::string changed = line;
                changed[i] = c;
                expectSame(changed);
            }
        }
    }
}

// The bounds of a host list's expansion, by count and by bytes, judged as
// the reader reads.
TEST(BodyCheck, HostListBoundsJudgedAlike) {
    const std::string head = "\"JOB_START\" \"7.0\" 9 123 4 1 1 1.0 ";
    const std::string tail = " \"\" \"\" 0 \"\" 0 \"\" 0";
    for (const std::string &hosts : std::vector<std::string>{
             "1 \"1048576*" + std::string(1000, 'n') + "\"",
             "2 \"h\" \"65536*" + std::string(1023, 'n') + "\"", "1 \"65536*" + std::string(1023, 'n') + "\"",
             "2 \"1048575*h\" \"h\"", "3 \"1048575*h\" \"h\" \"h\""})
        expectSame(head + hosts + tail);
}

}  // namespace
