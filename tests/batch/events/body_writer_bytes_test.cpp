// Body writers checked against texts written by hand from their field
// tables: the short fixed bodies, a JOB_STATUS of a finished job without
// per-host usage, the start data without its line end, and the index
// ranges of JOB_SWITCH2.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "batch/events/event_record.h"
#include "tests/batch/events/body_text.h"

namespace {

// The whole text is compared, so a changed blank, quote or line end fails just as a wrong number
// does. In the second case a count of 0 with a null name list gives the bare 0.
TEST(BodyWriterBytes, FixedBodies) {
    EXPECT_EQ(evtest::writtenBy(writeJobRequeue, jobRequeueLog{1234, 5}), " 1234 5\n");
    EXPECT_EQ(evtest::writtenBy(writeLoadIndex, loadIndexLog{0, nullptr}), " 0\n");
    char a[] = "/a";
    EXPECT_EQ(evtest::writtenBy(writeGrpStatus, grpStatusLog{a, 1, 2}), " \"/a\" 1 2\n");

    // Fields not set below stay zero and still take their places in the expected line as 0.
    jobStatusLog st{};
    st.jobId = 7;
    st.jStatus = 64;
    st.cpuTime = 12.5f;
    st.endTime = 1700000000;
    st.numhRusage = -1;
    st.maskedJStatus = 64;
    st.nextStatusNo = 3;
    char empty[] = "";
    st.srcCluster = st.dstCluster = empty;
    EXPECT_EQ(evtest::writtenBy(writeJobStatus, st), " 7 64 0 0 12.5000 1700000000 0 0 0 0 0 0 0 \"\" 0 \"\" 0 64 3\n");
}

TEST(BodyWriterBytes, StartDataWithoutLineEnd) {
    char h[] = "h";
    char *hosts[] = {h};
    jobStartLog b{};
    b.jobId = 1;
    b.hostFactor = 2;
    b.numExHosts = 1;
    b.execHosts = hosts;
    b.nextStatusNo = 6;
    auto noEnd = [](FILE *fp, const jobStartLog *s) { return writeJobStartBody(fp, s, 0); };
    const std::string text = evtest::writtenBy(noEnd, b);
    // Seventeen characters: 14 up to and including the host count, then a blank, the opening quote
    // and h, so the cut falls before the name's closing quote.
    EXPECT_EQ(text.substr(0, 17), " 1 0 0 0 2.0 1 \"h");
    EXPECT_EQ(text.substr(text.size() - 7), " 0 \"\" 6") << "no affinity, then nextStatusNo and no line end";
    // Through writeJobStart the same body must differ only by the final line end, which ties the
    // two texts together.
    EXPECT_EQ(evtest::writtenBy(writeJobStart, b), text + "\n");
}

TEST(BodyWriterBytes, SwitchRanges) {
    int32_t starts[] = {1, 20}, ends[] = {10, 30}, steps[] = {1, 2};
    char s[] = "s", d[] = "d";
    jobSwitch2Log b{};
    b.userId = 1001;
    b.jobId = 4321;
    strcpy(b.queue, "q");
    strcpy(b.userName, "u");
    b.indexRangeCnt = 2;
    b.indexRangeStart = starts;
    b.indexRangeEnd = ends;
    b.indexRangeStep = steps;
    b.srcCluster = s;
    b.dstCluster = d;
    // After the count 2 the three arrays are interleaved: 1 10 1 is the first range's start, end
    // and step, 20 30 2 the second's.
    EXPECT_EQ(evtest::writtenBy(writeJobSwitch2, b),
              " 1001 4321 \"q\" \"u\" 2 1 10 1 20 30 2 \"s\" 0 \"d\" 0 0 0\n");
}

}  // namespace
