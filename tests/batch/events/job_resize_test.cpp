// The resize record bodies: the writers' text read back with host lists
// and affinity, the version gates, the zero host counts that are logged,
// the copies, and the refusals with their columns.
#include "batch/events/job_resize.h"

#include <gtest/gtest.h>

#include <string>

#include "batch/events/event_release.h"
#include "tests/batch/events/body_text.h"
#include "tests/batch/events/parsed_line.h"
#include "tests/support/log_record.h"

namespace {

using evtest::Parsed;
using evtest::writtenBy;

// The text holds no double quote, so it can stand between quotes in a body without any doubling.
// Since the round-trip test compares whole bodies, it has to be spelled just as the writer gives
// it back, down to the two decimals of 512.00.
const char kAffinity[] = "{c;1;[512.00;hostB(0;/0/0/0:c:o:1;)]}";

// Puts the quoted type, the quoted version and the event time 5 before a body. One trailing line
// end is dropped, so a writer's output and a hand-written body can both be passed. The body must
// not be empty, because back() is taken from it.
std::string lineOf(const char *name, const char *ver, const std::string &body) {
    std::string b = body.back() == '\n' ? body.substr(0, body.size() - 1) : body;
    return std::string("\"") + name + "\" \"" + ver + "\" 5" + b;
}

// Writes a parsed record's body with the writer of its type.
std::string rewritten(const eventRec &rec) {
    // The record type picks both the member of the log and the writer that fits it, so a new
    // resize record needs a case here. A type without one gives an empty string, which no expected
    // body equals, so a wrongly recognised line fails the comparison.
    const eventLog &b = rec.eventLog;
    switch (rec.type) {
        case EVENT_JOB_RESIZE_NOTIFY_START:
            return writtenBy(writeJobResizeNotifyStart, b.jobResizeNotifyStartLog);
        case EVENT_JOB_RESIZE_NOTIFY_ACCEPT:
            return writtenBy(writeJobResizeNotifyAccept, b.jobResizeNotifyAcceptLog);
        case EVENT_JOB_RESIZE_NOTIFY_DONE:
            return writtenBy(writeJobResizeNotifyDone, b.jobResizeNotifyDoneLog);
        case EVENT_JOB_RESIZE_RELEASE:
            return writtenBy(writeJobResizeRelease, b.jobResizeReleaseLog);
        case EVENT_JOB_RESIZE_CANCEL:
            return writtenBy(writeJobResizeCancel, b.jobResizeCancelLog);
        case EVENT_JOB_RESIZE:
            return writtenBy(writeJobResize, b.jobResizeLog);
        default:
            return "";
    }
}

// Every body read at the current version is written back as it was read,
// and so is its copy after the source has been released.
TEST(JobResize, ReadWrittenAndCopied) {
    // The bodies are spelled exactly as the writers print them, without the line end. A quote
    // inside a name is doubled, so "h""2" stands for the host h"2, and an absent affinity is an
    // empty quoted text. Compressed host entries are kept out, as they would come back expanded
    // and the texts would differ.
    const struct {
        const char *name;
        std::string body;
    } cases[] = {
        {"JOB_RESIZE_NOTIFY_START", " 1234 5 7 2 \"h1\" \"h\"\"2\" 3 21"},
        {"JOB_RESIZE_NOTIFY_ACCEPT", " 1234 5 7 4242 4240 0 21"},
        {"JOB_RESIZE_NOTIFY_DONE", " 1234 5 7 1 21"},
        {"JOB_RESIZE_RELEASE", " 1234 5 8 2 1000 \"alice\" \"/bin/n\" 2 \"hostB\" \"hostC\" \"" +
                                   std::string(kAffinity) + "\" 22"},
        {"JOB_RESIZE_RELEASE", " 1234 0 8 2 1000 \"\" \"\" 1 \"hostB\" \"\" 22"},
        {"JOB_RESIZE_CANCEL", " 1234 5 1000 \"\" 23"},
        {"JOB_RESIZE", " 1234 5 1700000000 1000 \"alice\" 1 -5 1700000100 2 \"hA\" \"hB\" 1 \"hB\" \"" +
                           std::string(kAffinity) + "\""},
        {"JOB_RESIZE", " 1234 5 1700000000 1000 \"alice\" 1 0 0 1 \"hA\" 1 \"hA\" \"\""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name + c.body);
        // Made on the heap so that the source can be destroyed before its copy is used. A copy
        // that shared a string or a host list with the source would then be writing from released
        // memory.
        auto *p = new Parsed(lineOf(c.name, "9.11", c.body));
        ASSERT_EQ(p->rc, 0) << p->ctx.errMsg;
        EXPECT_EQ(rewritten(p->rec), c.body + "\n");
        eventRec copy{};
        ASSERT_EQ(cpEventRecord(&copy, &p->rec), 0);
        delete p;
        // The second comparison runs when only the copy is left, so each string and list it prints
        // has to belong to the copy.
        EXPECT_EQ(rewritten(copy), c.body + "\n");
        // No Parsed object owns the copy, so its contents are released by hand.
        freeLogRec(&copy);
    }
}

// Looks at single fields, which a round trip alone can't vouch for: two fields swapped by both
// reader and writer would still give the same text. The negative times -2 and -5 show that times
// are read as signed numbers.
TEST(JobResize, FieldsAndTimes) {
    Parsed r(lineOf("JOB_RESIZE", "9.11",
                    " 1234 5 -2 1000 \"alice\" 1 -5 1700000100 2 \"hA\" \"hB\" 1 \"hB\" \"" + std::string(kAffinity) +
                        "\""));
    ASSERT_EQ(r.rc, 0) << r.ctx.errMsg;
    const jobResizeLog &b = r.rec.eventLog.jobResizeLog;
    EXPECT_EQ(b.startTime, -2);
    EXPECT_EQ(b.lastResizeStartTime, -5);
    EXPECT_EQ(b.lastResizeFinishTime, 1700000100);
    EXPECT_STREQ(b.userName, "alice");
    ASSERT_EQ(b.numExecHosts, 2);
    EXPECT_STREQ(b.execHosts[1], "hB");
    ASSERT_NE(b.affinity, nullptr);
    // The affinity is kept as a parsed structure and not as text; hostB comes from inside the
    // bracketed part of kAffinity.
    EXPECT_STREQ(b.affinity->resReqs[0]->hosts[0].hostName, "hostB");

    // A time beyond 32 bits is written as its low 32 bits.
    jobResizeLog w{};
    // 2^32 + 5 has 5 as its low 32 bits, so the third number of the expected body is 5.
    w.startTime = (int64_t{1} << 32) + 5;
    w.numExecHosts = 1;
    // One local array serves as both host lists. The record only borrows it, so it must not be
    // handed to a release routine.
    char *hosts[] = {const_cast<char *>("hA")};
    w.execHosts = hosts;
    w.numResizeHosts = 1;
    w.resizeHosts = hosts;
    strcpy(w.userName, "u");
    // The affinity was left null by the zero initialisation and is written as an empty quoted
    // text, which keeps the field in its place.
    EXPECT_EQ(writtenBy(writeJobResize, w), " 0 0 5 0 \"u\" 0 0 0 1 \"hA\" 1 \"hA\" \"\"\n");
    EXPECT_EQ(evtest::writtenToFullDevice(writeJobResize, w), 54);
    // With a negative count the writer stops before the count itself. What was already printed
    // stays, and neither the lists nor the line end follow.
    w.numExecHosts = -1;
    EXPECT_EQ(writtenBy(writeJobResize, w), " 0 0 5 0 \"u\" 0 0 0");

    // A compressed list comes back as one entry per slot.
    Parsed s(lineOf("JOB_RESIZE_NOTIFY_START", "9.11", " 1 0 7 2 \"3*h1\" \"h2\" 0 1"));
    ASSERT_EQ(s.rc, 0) << s.ctx.errMsg;
    // The count in the line is the number of quoted entries, here 2, while the count in the record
    // is the number of slots: three for h1 and one for h2. Indexes 0 to 2 are therefore h1 and
    // index 3 is h2.
    ASSERT_EQ(s.rec.eventLog.jobResizeNotifyStartLog.numResizeHosts, 4);
    EXPECT_STREQ(s.rec.eventLog.jobResizeNotifyStartLog.resizeHosts[2], "h1");
    EXPECT_STREQ(s.rec.eventLog.jobResizeNotifyStartLog.resizeHosts[3], "h2");
}

// Checks that a field newer than the line's version gets its default instead of being read, even
// when the text for it is there.
TEST(JobResize, VersionGates) {
    // The same body, with all its fields, is used for the three versions. At 9.0 both trailing
    // numbers are left unread, at 9.1 the flags 3 are taken, and only at 9.11 is 21 taken as the
    // status number.
    const std::string start = " 1234 0 7 1 \"h1\" 3 21";
    struct Case {
        const char *ver;
        int flags, next;
    } cases[] = {{"9.0", 0, -1}, {"9.1", 3, -1}, {"9.11", 3, 21}};
    for (const Case &c : cases) {
        Parsed p(lineOf("JOB_RESIZE_NOTIFY_START", c.ver, start));
        ASSERT_EQ(p.rc, 0) << c.ver << p.ctx.errMsg;
        EXPECT_EQ(p.rec.eventLog.jobResizeNotifyStartLog.flags, c.flags) << c.ver;
        EXPECT_EQ(p.rec.eventLog.jobResizeNotifyStartLog.nextStatusNo, c.next) << c.ver;
    }
    for (const char *name : {"JOB_RESIZE_NOTIFY_ACCEPT", "JOB_RESIZE_NOTIFY_DONE", "JOB_RESIZE_CANCEL"}) {
        // These bodies end before the status number, which a 9.1 line doesn't have. The order for
        // JOB_RESIZE_NOTIFY_ACCEPT is job, index, notify id, process id, process group and status.
        const std::string body = std::string(name) == "JOB_RESIZE_CANCEL" ? " 1 0 5 \"u\""
                                 : std::string(name) == "JOB_RESIZE_NOTIFY_DONE" ? " 1 0 7 2"
                                                                                 : " 1 0 7 4 4 2";
        Parsed p(lineOf(name, "9.1", body));
        ASSERT_EQ(p.rc, 0) << name << p.ctx.errMsg;
        // The missing status number is -1 in the record, and the writer prints it although the
        // line it came from had none, so " -1" is added to the body.
        EXPECT_EQ(rewritten(p.rec), body + " -1\n") << name;
    }
    // Release and resize records before 9.11 carry no affinity text.
    Parsed rel(lineOf("JOB_RESIZE_RELEASE", "9.1", " 1 0 8 2 1000 \"u\" \"\" 1 \"h1\""));
    ASSERT_EQ(rel.rc, 0) << rel.ctx.errMsg;
    EXPECT_EQ(rel.rec.eventLog.jobResizeReleaseLog.affinity, nullptr);
    EXPECT_EQ(rel.rec.eventLog.jobResizeReleaseLog.nextStatusNo, -1);
    Parsed rsz(lineOf("JOB_RESIZE", "9.1", " 1 0 5 1000 \"u\" 1 0 0 1 \"h1\" 1 \"h1\""));
    ASSERT_EQ(rsz.rc, 0) << rsz.ctx.errMsg;
    EXPECT_EQ(rsz.rec.eventLog.jobResizeLog.affinity, nullptr);
}

// A zero count fails with 46, but the message keeps only the record type and time, with no offset.
// The reason is found in the system log alone, which names the job as 1234[5] when its index is
// not zero and as plain 1234 when it is.
TEST(JobResize, ZeroHostCountsAreLogged) {
    const struct {
        std::string line;
        const char *logged;
        const char *errMsg;
    } cases[] = {
        {lineOf("JOB_RESIZE_NOTIFY_START", "9.11", " 1234 0 7 0 3 21"),
         "readJobResizeNotifyStart: The numResizeHosts for JOB_RESIZE_NOTIFY_START is zero for job <1234>",
         "JOB_RESIZE_NOTIFY_START 5"},
        {lineOf("JOB_RESIZE_RELEASE", "9.11", " 1234 0 8 2 1000 \"u\" \"\" 0 \"\" 1"),
         "readJobResizeRelease: The numResizeHosts for JOB_RESIZE_RELEASE is zero for job <1234>",
         "JOB_RESIZE_RELEASE 5"},
        {lineOf("JOB_RESIZE", "9.11", " 1234 5 1 1000 \"u\" 1 0 0 0 1 \"h\" \"\""),
         "readJobResize: The number of execution hosts is zero for job <1234[5]>", "JOB_RESIZE 5"},
        {lineOf("JOB_RESIZE", "9.11", " 1234 0 1 1000 \"u\" 1 0 0 0 1 \"h\" \"\""),
         "readJobResize: The number of execution hosts is zero for job <1234>", "JOB_RESIZE 5"},
        {lineOf("JOB_RESIZE", "9.11", " 1234 0 1 1000 \"u\" 1 0 0 1 \"h\" 0 \"\""),
         "readJobResize: The numResizeHosts for JOB_RESIZE is zero for job <1234>", "JOB_RESIZE 5"},
    };
    for (const auto &c : cases) {
        // The recorder has to exist before the line is parsed, because parsing happens while
        // Parsed is constructed. Making one per case keeps the entries of one line apart from
        // those of the next.
        vqtest::SyslogRecorder log;
        Parsed p(c.line);
        EXPECT_EQ(p.rc, 46) << c.line;
        EXPECT_STREQ(p.ctx.errMsg, c.errMsg) << c.line;
        EXPECT_TRUE(log.has(c.logged)) << c.logged;
    }
}

// In offset[column:count] the column is where a group of fields begins and the count is how many
// fields were read together. A short group is therefore told at its first field: " 1 0 7" of
// JOB_RESIZE_NOTIFY_START gives [36:4], although only the fourth number is absent.
TEST(JobResize, Refusals) {
    // Where a line has ended, a string is told at the line's 0-based end
    // and a number at the column past it.
    const std::string start = "\"JOB_RESIZE_NOTIFY_START\" \"9.11\" 5";    // body in column 36
    const std::string accept = "\"JOB_RESIZE_NOTIFY_ACCEPT\" \"9.11\" 5";  // body in column 37
    const std::string done = "\"JOB_RESIZE_NOTIFY_DONE\" \"9.11\" 5";      // body in column 35
    const std::string rel = "\"JOB_RESIZE_RELEASE\" \"9.11\" 5";           // body in column 31
    const std::string cancel = "\"JOB_RESIZE_CANCEL\" \"9.11\" 5";         // body in column 30
    const std::string resize = "\"JOB_RESIZE\" \"9.11\" 5";                // body in column 23
    // 59 characters are the longest user name taken and 60 are refused. An empty name is refused
    // too, and both are told at the field after the name, since the name has been read by then.
    const std::string u59(59, 'u'), u60(60, 'u');
    // Host counts fail in different ways: a negative one gives 55 without an offset, and
    // 2000000000 gives 46 at the first entry, as the line can't hold that many. A list entry
    // missing at the line end is told one past the length: the 50 characters of the line
    // announcing three hosts and giving two lead to 51.
    evtest::expectRefusals({
        {start + " 1 0 7", 46, "JOB_RESIZE_NOTIFY_START 5 offset[36:4]: jodId idx notifyId numResizeHosts"},
        {start + " 1 0 7 3 \"a\" \"b\"", 46, "JOB_RESIZE_NOTIFY_START 5 offset[51:1]: resizeHosts[2]"},
        {start + " 1 0 7 -1 \"a\"", 55, "JOB_RESIZE_NOTIFY_START 5"},
        {start + " 1 0 7 1 \"a\" x", 46, "JOB_RESIZE_NOTIFY_START 5 offset[48:1]: flags"},
        {start + " 1 0 7 1 \"a\" 0", 46, "JOB_RESIZE_NOTIFY_START 5 offset[49:1] nextStatusNo"},
        {start + " 1 0 7 2000000000 \"a\"", 46, "JOB_RESIZE_NOTIFY_START 5 offset[53:1]: resizeHosts[0]"},
        {accept + " 1 0 7 4 4", 46,
         "JOB_RESIZE_NOTIFY_ACCEPT 5 offset[37:6]: jodId idx notifyId, resizeNotifyCmdPid "
         "resizeNotifyCmdPGid status"},
        {done + " 1 0 7 2", 46, "JOB_RESIZE_NOTIFY_DONE 5 offset[42:1] nextStatusNo"},
        {done + " 1 0 7", 46, "JOB_RESIZE_NOTIFY_DONE 5 offset[35:4]: jodId idx notifyId status"},
        {rel + " 1 0 8 2", 46, "JOB_RESIZE_RELEASE 5 offset[31:5]: jodId idx reqId options userId"},
        {rel + " 1 0 8 2 5", 46, "JOB_RESIZE_RELEASE 5 offset[39:1]: userName"},
        {rel + " 1 0 8 2 5 \"u\" x", 46, "JOB_RESIZE_RELEASE 5 offset[45:1]: resizeNotifyCmd"},
        {rel + " 1 0 8 2 5 \"u\" \"\" x", 46, "JOB_RESIZE_RELEASE 5 offset[48:1]: numResizeHosts"},
        {rel + " 1 0 8 2 5 \"u\" \"\" 1 \"h\"", 46, "JOB_RESIZE_RELEASE 5 offset[52:1]: affinity"},
        {rel + " 1 0 8 2 5 \"u\" \"\" 1 \"h\" \"\"", 46, "JOB_RESIZE_RELEASE 5 offset[56:1] nextStatusNo"},
        // An affinity text that does not parse is logged by the parser only.
        {rel + " 1 0 8 2 5 \"u\" \"\" 1 \"h\" \"{x\" 1", 46, "JOB_RESIZE_RELEASE 5"},
        {cancel + " 1 0", 46, "JOB_RESIZE_CANCEL 5 offset[30:3]: jodId idx userId"},
        {cancel + " 1 0 5 \"u\" x", 46, "JOB_RESIZE_CANCEL 5 offset[40:1] nextStatusNo"},
        {resize + " 1 0 5", 46, "JOB_RESIZE 5 offset[23:4]: jodId idx startTime userId"},
        {resize + " 1 0 5 1 \"\" 1 0 0 1 \"h\" 1 \"h\" \"\"", 46, "JOB_RESIZE 5 offset[34:1]: userName"},
        {resize + " 1 0 5 1 \"" + u60 + "\" 1 0 0 1 \"h\" 1 \"h\" \"\"", 46, "JOB_RESIZE 5 offset[94:1]: userName"},
        {resize + " 1 0 5 1 \"u\" 1 0 0", 46,
         "JOB_RESIZE 5 offset[35:4]: resizeType lastResizeStartTime lastResizeFinishTime numExecHosts"},
        {resize + " 1 0 5 1 \"u\" 1 0 0 2 \"h\"", 46, "JOB_RESIZE 5 offset[46:1]: execHosts[1]"},
        {resize + " 1 0 5 1 \"u\" 1 0 0 1 \"h\" x", 46, "JOB_RESIZE 5 offset[47:1]: numResizeHosts"},
        {resize + " 1 0 5 1 \"u\" 1 0 0 1 \"h\" -1 \"h\"", 55, "JOB_RESIZE 5"},
        {resize + " 1 0 5 1 \"u\" 1 0 0 1 \"h\" 1 \"h\"", 46, "JOB_RESIZE 5 offset[51:1]: affinity"},
    });
    Parsed longest(resize + " 1 0 5 1 \"" + u59 + "\" 1 0 0 1 \"h\" 1 \"h\" \"\"");
    ASSERT_EQ(longest.rc, 0) << longest.ctx.errMsg;
    EXPECT_EQ(std::string(longest.rec.eventLog.jobResizeLog.userName), u59);
    // The names read before a failure stay, counted, and are released.
    Parsed part(start + " 1 0 7 3 \"a\" \"b\"");
    // Three hosts were announced and two were read, so the count is lowered to 2. A release that
    // goes by the count then meets only names that were really stored.
    ASSERT_EQ(part.rec.eventLog.jobResizeNotifyStartLog.numResizeHosts, 2);
    EXPECT_STREQ(part.rec.eventLog.jobResizeNotifyStartLog.resizeHosts[1], "b");
}

}  // namespace
