// The JOB_CHUNK record body: member ids beyond 32 bits, the version gate of
// the status number, compressed host lists, the counts a line cannot hold
// and the refusals.
#include "batch/events/job_chunk.h"

#include <gtest/gtest.h>

#include <string>

#include "batch/events/host_list.h"
#include "tests/batch/events/body_text.h"
#include "tests/batch/events/parsed_line.h"

namespace {

using evtest::Parsed;

// The reference from b() points into this object's own record, so it must not outlive the Read it
// came from.
struct Read : Parsed {
    using Parsed::Parsed;
    const jobChunkLog &b() const { return rec.eventLog.jobChunkLog; }
};

// Turns a written body into a line for the reader. The last character is dropped because the
// writer ends a body with a newline; the body's leading space parts it from the event time 5.
std::string lineOf(const char *ver, const std::string &body) {
    return std::string("\"JOB_CHUNK\" \"") + ver + "\" 5" + body.substr(0, body.size() - 1);
}

TEST(JobChunk, WrittenAndReadBack) {
    // The second id is 2^32 + 1 and would come back as 1 if cut to 32 bits; the third does not fit
    // a signed 32-bit number.
    int64_t ids[] = {1, 4294967297LL, 3000000000LL};
    char *hosts[] = {const_cast<char *>("hA"), const_cast<char *>("hB")};
    jobChunkLog b{3, ids, 2, hosts, 7};
    const std::string text = evtest::writtenBy(writeJobChunk, b);
    EXPECT_EQ(text, " 3 1 4294967297 3000000000 2 \"hA\" \"hB\" 7\n");
    for (const char *ver : {"9.11", "9.1"}) {
        Read r(lineOf(ver, text));
        ASSERT_EQ(r.rc, 0) << r.ctx.errMsg;
        ASSERT_EQ(r.b().memSize, 3);
        EXPECT_EQ(r.b().memJobId[1], 4294967297LL);
        EXPECT_EQ(r.b().memJobId[2], 3000000000LL);
        ASSERT_EQ(r.b().numExHosts, 2);
        EXPECT_STREQ(r.b().execHosts[1], "hB");
        // The same text is read under both versions. A 9.1 record does not carry the status
        // number, so the 7 at the end of the line is ignored and the field gets -1.
        EXPECT_EQ(r.b().nextStatusNo, std::string(ver) == "9.11" ? 7 : -1);
        if (std::string(ver) == "9.11") {
            EXPECT_EQ(evtest::writtenBy(writeJobChunk, r.b()), text);
        }
    }
    EXPECT_EQ(evtest::writtenToFullDevice(writeJobChunk, b), 54);

    // Counts of zero go with null arrays in both directions: the writer does not need the
    // pointers, and the reader leaves them null.
    jobChunkLog none{0, nullptr, 0, nullptr, -1};
    EXPECT_EQ(evtest::writtenBy(writeJobChunk, none), " 0 0 -1\n");
    Read r(lineOf("9.11", " 0 0 -1\n"));
    ASSERT_EQ(r.rc, 0) << r.ctx.errMsg;
    EXPECT_EQ(r.b().memJobId, nullptr);
    EXPECT_EQ(r.b().execHosts, nullptr);
}

TEST(JobChunk, CompressedHostsComeBackAsSlots) {
    setVqdHpcExtension(2);
    char *hosts[] = {const_cast<char *>("hA"), const_cast<char *>("hA"), const_cast<char *>("hA")};
    jobChunkLog b{0, nullptr, 3, hosts, 1};
    const std::string text = evtest::writtenBy(writeJobChunk, b);
    // The count in the line is that of the entries after compression, here 1, while the reader
    // gives back the 3 slots.
    EXPECT_EQ(text, " 0 1 \"3*hA\" 1\n");
    Read r(lineOf("9.11", text));
    ASSERT_EQ(r.rc, 0) << r.ctx.errMsg;
    ASSERT_EQ(r.b().numExHosts, 3);
    EXPECT_STREQ(r.b().execHosts[2], "hA");
    // The setting belongs to no record, so it is put back for the tests that run after this one.
    setVqdHpcExtension(0);
}

TEST(JobChunk, NegativeHostCountIsNotWritten) {
    int64_t ids[] = {5};
    jobChunkLog b{1, ids, -1, nullptr, 0};
    int rc = 0;
    // The member ids are already in the stream when the host count is refused, so a result of 54
    // can leave a partial line behind.
    EXPECT_EQ(evtest::writtenBy(writeJobChunk, b, &rc), " 1 5");
    EXPECT_EQ(rc, 54);
}

TEST(JobChunk, Refusals) {
    const std::string head = "\"JOB_CHUNK\" \"9.11\" 5";  // the body starts in column 22
    // Columns count from 1, and a missing number or host is placed just behind the line: in " 3 11
    // 12" the ids stand in columns 24 and 27, so memJobId[2] is told at 29. A negative count gives
    // 55 and no offset text.
    evtest::expectRefusals({
        {head + " x", 46, "JOB_CHUNK 5 offset[22:1]: memSize"},
        {head + " 3 11 12", 46, "JOB_CHUNK 5 offset[29:1]: memJobId[2]"},
        // Ids of one digit: the array is made for what the line can hold.
        {head + " 3 1 2", 46, "JOB_CHUNK 5 offset[27:1]: memJobId[2]"},
        {head + " 999999999999 1 2", 46, "JOB_CHUNK 5 offset[38:1]: memJobId[2]"},
        {head + " -1 0 -1", 55, "JOB_CHUNK 5"},
        {head + " 1 7", 46, "JOB_CHUNK 5 offset[25:1]: numExHosts"},
        {head + " 1 7 2 \"hA\"", 46, "JOB_CHUNK 5 offset[32:1]: execHosts[1]"},
        {head + " 1 7 -2 \"hA\"", 55, "JOB_CHUNK 5"},
        {head + " 1 7 9999999999 \"hA\"", 46, "JOB_CHUNK 5 offset[37:1]: execHosts[0]"},
        {head + " 1 7 1 \"hA\" x", 46, "JOB_CHUNK 5 offset[33:1] nextStatusNo"},
    });
    // What was read stays, counted as read, and is released with the record.
    Read r(head + " 3 11 12");
    ASSERT_EQ(r.b().memSize, 2);
    EXPECT_EQ(r.b().memJobId[1], 12);
    Read h(head + " 1 7 2 \"hA\"");
    ASSERT_EQ(h.b().numExHosts, 1);
    EXPECT_STREQ(h.b().execHosts[0], "hA");
}

}  // namespace
