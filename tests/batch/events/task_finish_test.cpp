// The TASK_FINISH record body: the job part of the JOB_FINISH line through
// the application profile and the task fields, by version; the empty queue
// and the long reservation id it allows; and the refusals of the task part.
#include "batch/events/task_finish.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/batch/events/body_text.h"
#include "tests/batch/events/parsed_line.h"

namespace {

using evtest::Parsed;

// Checks TASK_FINISH lines put together from pieces of text, each tagged with a record version.
// bodyOf joins the pieces a version carries, Read puts the record head in front and parses the
// result, and the tests compare the fields, the text written back and the error texts. All of them
// draw on the one table kGroups, so a changed value there has to be followed in the expectations.
struct Group {
    double from;  // the first record version that carries the group
    const char *text;
};

// The order is the field order of the line. The task fields must stay last, at index 12, because
// the Refusals test cuts them off by that index. Numbers are spelled as the writer prints them,
// since the newest body is compared character by character.
const Group kGroups[] = {
    {0, " 101 500 0 2 1700000000 1700000010 0 1700000020"},
    {0, " \"alice\" \"\" \"select[mem>1]\" \"\" \"pre\" \"hostA\" \"/home/alice\" \"\" \"out\" \"\" \"/tmp/j\""},
    {0, " 1 \"hostC\""},
    {0, " 2 \"hostB\" \"hostB\""},
    {0, " 64 1.0 \"myjob\" \"sleep \"\"10\"\"\""},
    {0, " 1.500000 0.250000 100 0 0 0 0 0 0 0 0 0 -1 -1 -1 -1 -1 -1 -1"},
    {2.2, " \"me\" \"proj\" 9"},
    {3.0, " 4 \"/bin/sh\" \"ev\" 3 1024 2048"},
    {4.0, " \"in.spool\" \"cmd.spool\""},
    {5.0, " \"rsv1\""},
    {6.0, " \"sla1\" 8 \"more\" 5 \"warn\" 30 \"saap\" \"lic\""},
    {7.0, " \"app1\""},
    {7.0, " 11 2 \"t \"\"one\"\"\" 16 3"},
};

std::string bodyOf(double ver) {
    std::string body;
    // The small margin lets an equal version count as reached despite rounding. Version 2.1 takes
    // the first six groups, 5.0 the first ten, 7.0 all thirteen.
    for (const Group &g : kGroups)
        if (g.from <= ver + 1e-9) body += g.text;
    return body;
}

struct Read : Parsed {
    explicit Read(const char *ver, const std::string &body)
        : Parsed(std::string("\"TASK_FINISH\" \"") + ver + "\" 1700000100" + body) {}
    // The reference points into the record, which is released with this object.
    const taskFinishLog &t() const { return rec.eventLog.taskFinishLog; }
};

TEST(TaskFinish, NewestLineReadsAndWritesBackExactly) {
    const std::string body = bodyOf(9.11);
    Read r("9.11", body);
    ASSERT_EQ(r.rc, 0) << r.ctx.errMsg;
    const jobFinishLog &b = r.t().jobLog;
    EXPECT_EQ(b.jobId, 101);
    // The end time is not in the body; it is the event time from the record head.
    EXPECT_EQ(b.endTime, 1700000100);
    EXPECT_STREQ(b.queue, "");
    ASSERT_EQ(b.numExHosts, 2);
    EXPECT_STREQ(b.command, "sleep \"10\"");
    // The first two usage values added: 1.5 + 0.25.
    EXPECT_FLOAT_EQ(b.cpuTime, 1.75f);
    EXPECT_STREQ(b.rsvId, "rsv1");
    EXPECT_STREQ(b.app, "app1");
    EXPECT_EQ(b.postExecCmd, nullptr);  // past the job part
    EXPECT_EQ(r.t().taskId, 11);
    EXPECT_EQ(r.t().taskIdx, 2);
    EXPECT_STREQ(r.t().taskName, "t \"one\"");
    EXPECT_EQ(r.t().taskOptions, 16);
    EXPECT_EQ(r.t().taskExitReason, 3);
    EXPECT_EQ(evtest::writtenBy(writeTaskFinish, r.t()), body + "\n");
    EXPECT_EQ(evtest::writtenToFullDevice(writeTaskFinish, r.t()), 54);

    // JOB_FINISH refuses the empty queue this record accepts.
    Parsed job("\"JOB_FINISH\" \"9.11\" 1700000100" + body);
    // The queue is read and then refused, so the column is the one past it: 30 characters of head,
    // 47 of numbers, 8 for the user name and 3 for the empty queue make 88, then a blank, and the
    // next field opens in column 90.
    EXPECT_EQ(job.rc, 46);
    EXPECT_STREQ(job.ctx.errMsg, "JOB_FINISH 1700000100 offset[90:1]: queue");
}

TEST(TaskFinish, VersionGates) {
    // Both spellings of a version must agree: the parser goes by ver, while bodyOf picks the
    // groups by num.
    const struct {
        const char *ver;
        double num;
    } versions[] = {{"2.1", 2.1}, {"3.0", 3.0}, {"5.0", 5.0}, {"6.0", 6.0}, {"7.0", 7.0}, {"9.11", 9.11}};
    for (const auto &v : versions) {
        SCOPED_TRACE(v.ver);
        // Text after the fields a version carries is not looked at.
        Read r(v.ver, bodyOf(v.num) + " \"ignored\"");
        ASSERT_EQ(r.rc, 0) << r.ctx.errMsg;
        const jobFinishLog &b = r.t().jobLog;
        // A field the version lacks still has a defined value: job strings are empty, the warning
        // period is -1 and the task numbers are 0, but the task name stays null.
        EXPECT_STREQ(b.mailUser, v.num >= 2.2 ? "me" : "");
        EXPECT_EQ(b.maxNumProcessors, v.num >= 3.0 ? 4 : 2);
        EXPECT_STREQ(b.rsvId, v.num >= 5.0 ? "rsv1" : "");
        EXPECT_EQ(b.warningTimePeriod, v.num >= 6.0 ? 30 : -1);
        EXPECT_STREQ(b.licenseProject, v.num >= 6.0 ? "lic" : "");
        EXPECT_STREQ(b.app, v.num >= 7.0 ? "app1" : "");
        EXPECT_EQ(r.t().taskId, v.num >= 7.0 ? 11 : 0);
        EXPECT_EQ(r.t().taskExitReason, v.num >= 7.0 ? 3 : 0);
        if (v.num >= 7.0)
            EXPECT_STREQ(r.t().taskName, "t \"one\"");
        else
            EXPECT_EQ(r.t().taskName, nullptr);
    }
}

TEST(TaskFinish, LongReservationIdAndEmptyTaskName) {
    Read r("9.11", bodyOf(9.11));
    ASSERT_EQ(r.rc, 0) << r.ctx.errMsg;
    taskFinishLog t = r.t();  // shares the strings; only written
    const std::string id(130, 'r');
    t.jobLog.rsvId = const_cast<char *>(id.c_str());
    t.taskName = nullptr;
    const std::string text = evtest::writtenBy(writeTaskFinish, t);
    EXPECT_NE(text.find(" \"cmd.spool\" \"" + id + "\" \"sla1\""), std::string::npos);
    // The null name is written as an empty string, and these 14 characters include the line end.
    // Reading it back gives an empty string, not null.
    EXPECT_EQ(text.substr(text.size() - 14), " 11 2 \"\" 16 3\n");
    Read back("9.11", text.substr(0, text.size() - 1));
    ASSERT_EQ(back.rc, 0) << back.ctx.errMsg;
    EXPECT_EQ(std::string(back.t().jobLog.rsvId), id);
    EXPECT_STREQ(back.t().taskName, "");
}

TEST(TaskFinish, Refusals) {
    const std::string job = bodyOf(7.0).substr(0, bodyOf(7.0).size() - strlen(kGroups[12].text));
    const std::string head = "\"TASK_FINISH\" \"7.0\" 1700000100";
    const std::string afterIdx = head + job + " 11 2";
    const std::string onlyId = head + job + " 11";
    // The brackets hold the column and the number of fields read together. With only the id
    // present, the pair taskId taskIdx is told at the 1-based column where 11 starts, size - 1; a
    // line that ends before the name is told at its length.
    evtest::expectRefusalTexts({
        {afterIdx, 46, "TASK_FINISH 1700000100 offset[" + std::to_string(afterIdx.size()) + ":1]: taskName"},
        {onlyId, 46,
         "TASK_FINISH 1700000100 offset[" + std::to_string(onlyId.size() - 1) + ":2]: taskId taskIdx"},
        {afterIdx + " \"t\" 1", 46,
         "TASK_FINISH 1700000100 offset[" + std::to_string(afterIdx.size() + 6) +
             ":2]: taskOptions taskExitReason"},
        {afterIdx + " t", 46, "TASK_FINISH 1700000100 offset[" + std::to_string(afterIdx.size() + 2) + ":1]: taskName"},
        {head + " 101 500 0 2 1700000000 1700000010 0 1700000020 \"\"", 46,
         "TASK_FINISH 1700000100 offset[81:1]: userName"},
    });
}

}  // namespace
