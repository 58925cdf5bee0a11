// Job-array index expressions of job names, and the deep copy and release of
// submission records.
#include "batch/extras/job_rec_copy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "batch/core/job_read.h"
#include "batch/core/submit_ext.h"
#include "batch/core/vx_info.h"
#include "tests/batch/jobmsg/codec_run.h"
#include "tests/batch/jobmsg/jobinfo_wire.h"
#include "tests/support/xdr_bytes.h"

namespace {

// Adds up how many indexes a list stands for, taking both ends of a range as included. The integer
// division drops a partial last step: 1-10:3 gives 9 / 3 + 1 = 4 (1, 4, 7, 10), and 1-9:3 would
// give 8 / 3 + 1 = 3. The step must not be 0; a null list counts as 0.
int elements(const idxList *l) {
    int n = 0;
    for (; l != nullptr; l = l->next) n += (l->end - l->start) / l->step + 1;
    return n;
}

// The limit column is the value after `%` when the name has one, otherwise the number of elements:
// 2 for `job[1-10]%2`, 4 for `job[1-10:3]`. A missing list alone does not mean failure: `job` and
// `dir/a[1/job` give null with error 0, so callers have to look at the error too.
TEST(JobArrayIndex, Table) {
    const struct {
        const char *name;
        int max;
        bool list;
        int err;
        int elements;
        int limit;
    } cases[] = {
        {"job[1-10:3]", 1000, true, 0, 4, 4},
        {"job[1-10]", 1000, true, 0, 10, 10},
        {"job[1-10]%2", 1000, true, 0, 10, 2},
        {"job", 1000, false, 0, 0, -7},
        {"job[1-]", 1000, false, 294, 0, -7},
        {"dir/a[1/job", 1000, false, 0, 0, -7},
        {"job[1-10]", 5, false, 135, 0, 10},
        {"job[x]", 1000, false, 42, 0, 2147483647},
        {"job[1-2\xe9]", 1000, false, 134, 0, -7},
        // Wide ranges: counted without wrapping, so the maximum still holds.
        {"job[1-2000000000,1-2000000000]", 1000, false, 135, 0, 2147483647},
    };
    for (const auto &c : cases) {
        // Both start at values the parser is not expected to produce, so the checks show whether
        // it wrote them. An expected limit of -7 means it was left alone, as for `job[1-]`,
        // whereas `job[x]` fails with the limit already at 2147483647, and `job[1-10]` against a
        // maximum of 5 fails with the limit already at 10.
        int err = -1, limit = -7;
        idxList *l = my_parseJobArrayIndex(c.name, &err, &limit, c.max);
        EXPECT_EQ(l != nullptr, c.list) << c.name;
        EXPECT_EQ(err, c.err) << c.name;
        EXPECT_EQ(limit, c.limit) << c.name;
        if (l != nullptr) {
            EXPECT_EQ(elements(l), c.elements) << c.name;
        }
        // Runs for the refused names as well, so the release has to accept a null list.
        freeIdxList(l);
    }
    // The range is stored as written, with its step, not expanded into four entries.
    int err = -1, limit = 0;
    idxList *l = my_parseJobArrayIndex("job[1-10:3]", &err, &limit, 1000);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->start, 1);
    EXPECT_EQ(l->end, 10);
    EXPECT_EQ(l->step, 3);
    freeIdxList(l);
}

// Source texts are literals and its arrays live on the stack. A copy that kept one of these
// pointers would hand it to free in the release below, which makes the release part of the
// deep-copy check.
TEST(SubmitCopy, DeepCopyAndRelease) {
    submit src;
    initSubmit(&src);
    src.options = 5;
    src.jobName = const_cast<char *>("j");
    char *hosts[] = {const_cast<char *>("h1"), const_cast<char *>("h2")};
    src.numAskedHosts = 2;
    src.askedHosts = hosts;
    xferFile xf[] = {{const_cast<char *>("a"), nullptr, 1}};
    src.nxf = 1;
    src.xf = xf;
    armCorrelator corr{};
    corr.bytes[1] = 4;  // a length below 256: the first byte is 0
    corr.bytes[2] = 'x';
    src.correlator = &corr;
    // This member, outdir, fid and askedClusters get non-empty values here so that the zero and
    // null checks after the copy prove that copySubmit leaves them out. With an empty source those
    // checks would pass either way.
    src.options4 = 0x40;
    src.outdir = const_cast<char *>("/out");
    src.fid = const_cast<char *>("f");
    char *clusters[] = {const_cast<char *>("c")};
    src.numAskedClusters = 1;
    src.askedClusters = clusters;
    src.network = nullptr;
    src.vcTmpls = nullptr;
    submit_ext *ext = nullptr;
    add_pair2submit_ext(&ext, 7, "v");
    src.submitExt = ext;

    submit dst{};
    char keep[] = "keep";
    // The source has null here, and the copy would turn a null text into "" if it handled this
    // member. Finding the same pointer afterwards shows that the destination's value is not
    // touched.
    dst.vcTmpls = keep;
    copySubmit(&dst, &src);
    EXPECT_EQ(dst.options, 5u);
    EXPECT_STREQ(dst.jobName, "j");
    EXPECT_NE(dst.jobName, src.jobName);
    EXPECT_STREQ(dst.queue, "");  // a null source becomes ""
    ASSERT_EQ(dst.numAskedHosts, 2);
    EXPECT_STREQ(dst.askedHosts[1], "h2");
    ASSERT_NE(dst.xf, nullptr);
    EXPECT_STREQ(dst.xf[0].execFn, "");
    ASSERT_NE(dst.correlator, nullptr);
    // Compares the full size of the record. Byte 0 is 0, so a copy made with string functions
    // would stop there and lose the 4 and the 'x' behind it.
    EXPECT_EQ(memcmp(dst.correlator, &corr, sizeof corr), 0);
    EXPECT_STREQ(dst.network, "");
    EXPECT_EQ(dst.vcTmpls, keep);
    EXPECT_EQ(dst.options4, 0u);
    EXPECT_EQ(dst.outdir, nullptr);
    EXPECT_EQ(dst.fid, nullptr);
    EXPECT_EQ(dst.askedClusters, nullptr);
    // The extension is looked up by its key in the copy, and ext is released separately at the
    // end, so the two must not share storage.
    ASSERT_NE(dst.submitExt, nullptr);
    EXPECT_STREQ(get_pairFromSubmit_ext(dst.submitExt, 7), "v");

    // keep is a stack array, so the member is cleared first to keep it out of the release.
    dst.vcTmpls = nullptr;
    // Unlike freeSubmit, this release also takes the network text, which is why network is null
    // afterwards. It suits only a record whose network text came from copySubmit or is null.
    freeSubmitCopy_(&dst);
    EXPECT_EQ(dst.jobName, nullptr);
    EXPECT_EQ(dst.askedHosts, nullptr);
    EXPECT_EQ(dst.numAskedHosts, 0);
    EXPECT_EQ(dst.xf, nullptr);
    EXPECT_EQ(dst.correlator, nullptr);
    EXPECT_EQ(dst.submitExt, nullptr);
    EXPECT_EQ(dst.network, nullptr);
    freeSubmit(&dst);  // a second release frees nothing
    freeSubmitExt(&ext);
}

// A count of 0, a negative count or a null source gives null instead of an empty allocation, so
// callers can store the result without a special case. A null text inside a valid array still
// becomes "".
TEST(ArrayHelpers, NullForNothing) {
    int32_t ints[] = {1, 2};
    EXPECT_EQ(copyIntArray(0, ints), nullptr);
    EXPECT_EQ(copyIntArray(2, nullptr), nullptr);
    int32_t *c = copyIntArray(2, ints);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c[1], 2);
    free(c);
    char *texts[] = {nullptr, const_cast<char *>("t")};
    char **s = copyStringArray(2, texts);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s[0], "");
    EXPECT_STREQ(s[1], "t");
    // The "" made from the null entry is an allocation of its own and is freed like the others,
    // before the array that holds it.
    free(s[0]);
    free(s[1]);
    free(s);
    EXPECT_EQ(copyXF(-1, nullptr), nullptr);
}

TEST(SmallRecords, CopiesOwnTheirListsAndReleasesNullThem) {
    pidInfo pids[] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    int32_t groups[] = {9};
    jRusage ru{10, 20, 30, 40, 2, pids, 1, groups, 3};
    jRusage copy{};
    copyJRusage(&copy, &ru);
    ASSERT_NE(copy.pidInfo, nullptr);
    EXPECT_NE(copy.pidInfo, pids);
    EXPECT_EQ(copy.pidInfo[1].pgid, 7);
    EXPECT_EQ(copy.pgid[0], 9);
    EXPECT_EQ(copy.nthreads, 3);
    // Drops the lists and zeroes their counts, but plain values such as mem keep what they had, so
    // a released record is not a blank one.
    freeJRusage(&copy);
    EXPECT_EQ(copy.pidInfo, nullptr);
    EXPECT_EQ(copy.npids, 0);
    EXPECT_EQ(copy.npgids, 0);
    EXPECT_EQ(copy.mem, 10);

    float values[] = {1.5f, 2.5f};
    reserveItem items[] = {{const_cast<char *>("slots"), 2, values, 1}, {nullptr, 0, nullptr, 0}};
    reserveItem *ri = copyReserveItemArray(2, items);
    ASSERT_NE(ri, nullptr);
    EXPECT_STREQ(ri[0].resName, "slots");
    EXPECT_EQ(ri[0].values[1], 2.5f);
    EXPECT_STREQ(ri[1].resName, "");
    EXPECT_EQ(ri[1].values, nullptr);
    // Releases what an item holds, not the item itself. The items sit in one block, which the
    // caller frees once afterwards.
    for (int i = 0; i < 2; i++) freeReserveItem(&ri[i]);
    EXPECT_EQ(ri[0].resName, nullptr);
    free(ri);

    jobExternalMsgReply m{};
    m.msgIdx = 2;
    m.desc = const_cast<char *>("d");
    // A null entry stays null in the copy and keeps its place, so the copied array has the same
    // count and positions as the source. Code walking it has to test the entries.
    jobExternalMsgReply *msgs[] = {&m, nullptr};
    jobExternalMsgReply **mc = copyExternalMsgReply(2, msgs);
    ASSERT_NE(mc, nullptr);
    ASSERT_NE(mc[0], nullptr);
    EXPECT_EQ(mc[0]->msgIdx, 2);
    EXPECT_STREQ(mc[0]->userName, "");
    EXPECT_EQ(mc[1], nullptr);
    // Three levels are released in order: the texts of the message, the message, then the array of
    // pointers. The record is still readable after the first step, as the next check needs.
    freeJobExternalMsgReply(mc[0]);
    EXPECT_EQ(mc[0]->desc, nullptr);
    free(mc[0]);
    free(mc);

    lenData block{3, static_cast<char *>(malloc(3))};
    // Only the pointer is reset; the length still says 3. Whether there is data has to be judged
    // by the pointer.
    freeLenData(&block);
    EXPECT_EQ(block.data, nullptr);
    EXPECT_EQ(block.len, 3);
}


// ---- Job information entries ----

TEST(JobInfoEntCopy, DeepCopyLeavesTheQueryStreamsMembersAndReleasesWhole) {
    // The source is built from literals and arrays of the test: the copy must
    // own everything it holds, so releasing it frees nothing of these.
    jobInfoEnt src{};
    // Needs more than 32 bits: 3 * 4294967296 + 42 = 12884901930. A copy that passed through a
    // 32-bit integer would arrive as 42.
    src.jobId = (int64_t{3} << 32) | 42;
    src.user = const_cast<char *>("ann");
    int32_t reasons[] = {7, 8};
    src.reasonTb = reasons;
    src.numReasons = 2;
    src.cwd = nullptr;  // becomes ""
    char *exec[] = {const_cast<char *>("h1"), const_cast<char *>("h2")};
    src.execHosts = exec;
    src.numExHosts = 2;
    float sched[] = {1.0f, 2.0f}, stop[] = {3.0f, 4.0f};
    src.nIdx = 2;
    src.loadSched = sched;
    src.loadStop = stop;
    src.submit.jobName = const_cast<char *>("job");
    src.submit.network = const_cast<char *>("type=sn_all");
    jobExternalMsgReply m{};
    m.desc = const_cast<char *>("note");
    jobExternalMsgReply *msgs[] = {&m};
    src.externalMsg = msgs;
    src.numExternalMsg = 1;
    char *idx[] = {const_cast<char *>("gpu")};
    src.loadIdxNames = idx;
    src.numLoadIdxNames = 1;
    float values[] = {2.0f};
    reserveItem items[] = {{const_cast<char *>("slots"), 1, values, 0}};
    src.reserveItems = items;
    src.numReserveItem = 1;
    char *run[] = {const_cast<char *>("h1")};
    src.runHosts = run;
    src.numRunHosts = 1;
    src.runHostsTime = 99;
    // From here on most members are given values that the copy is expected to drop, so zero or
    // null in the copy means something. effectiveResReq and outdir are the exceptions: both are
    // copied.
    src.maxMem = 5;
    src.avgMem = 6;
    src.forceRunTime = 7;
    src.forceRunUser = const_cast<char *>("admin");
    src.srcCluster = const_cast<char *>("east");
    src.effectiveResReq = const_cast<char *>("select[mem>1]");
    vxInfo vx{};
    src.vxInfoPtr = &vx;
    src.outdir = const_cast<char *>("/out");
    src.provState = 2;
    src.subcwd = const_cast<char *>("/work");
    networkAlloc nets[] = {{const_cast<char *>("n1"), 1}};
    src.networkAllocs = nets;
    src.numNetworkAlloc = 1;

    jobInfoEnt *c = copyJobInfoEnt(&src);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->jobId, src.jobId);
    EXPECT_STREQ(c->user, "ann");
    EXPECT_NE(c->user, src.user);
    ASSERT_NE(c->reasonTb, nullptr);
    EXPECT_NE(c->reasonTb, reasons);
    EXPECT_EQ(c->reasonTb[1], 8);
    EXPECT_STREQ(c->cwd, "");
    ASSERT_EQ(c->numExHosts, 2);
    EXPECT_STREQ(c->execHosts[1], "h2");
    EXPECT_EQ(c->loadStop[1], 4.0f);
    EXPECT_STREQ(c->submit.jobName, "job");
    EXPECT_STREQ(c->submit.network, "type=sn_all");
    EXPECT_NE(c->submit.network, src.submit.network);
    ASSERT_EQ(c->numExternalMsg, 1);
    EXPECT_STREQ(c->externalMsg[0]->desc, "note");
    EXPECT_STREQ(c->loadIdxNames[0], "gpu");
    EXPECT_EQ(c->reserveItems[0].values[0], 2.0f);
    EXPECT_STREQ(c->runHosts[0], "h1");
    EXPECT_EQ(c->runHostsTime, 99);
    EXPECT_STREQ(c->effectiveResReq, "select[mem>1]");
    EXPECT_STREQ(c->outdir, "/out");
    // What the query stream owns or only points at, and the later values,
    // are not copied.
    EXPECT_EQ(c->maxMem, 0);
    EXPECT_EQ(c->avgMem, 0);
    EXPECT_EQ(c->forceRunTime, 0);
    EXPECT_EQ(c->forceRunUser, nullptr);
    EXPECT_EQ(c->srcCluster, nullptr);
    EXPECT_EQ(c->vxInfoPtr, nullptr);
    EXPECT_EQ(c->provState, 0);
    EXPECT_EQ(c->subcwd, nullptr);
    EXPECT_EQ(c->networkAllocs, nullptr);

    // The release leaves the submission's network text; the copy's owner
    // frees it (ASan: no leak, no double free).
    char *network = c->submit.network;
    // The record's contents go, but the block itself stays, so the members can still be read
    // below. The caller frees it with free(c) once the checks are done.
    freeJobInfoEnt(c);
    EXPECT_EQ(c->submit.network, network);
    // Picks up the network text that freeJobInfoEnt left and nulls the member. Without this call
    // the text would leak.
    freeSubmitCopy_(&c->submit);
    EXPECT_EQ(c->user, nullptr);
    EXPECT_EQ(c->reasonTb, nullptr);
    EXPECT_EQ(c->execHosts, nullptr);
    EXPECT_EQ(c->numExHosts, 0);
    EXPECT_EQ(c->externalMsg, nullptr);
    EXPECT_EQ(c->numExternalMsg, 0);
    EXPECT_EQ(c->submit.network, nullptr);
    EXPECT_EQ(c->runHosts, nullptr);
    freeJobInfoEnt(c);  // a second release frees nothing
    free(c);
    freeJobInfoEnt(nullptr);
    EXPECT_EQ(copyJobInfoEnt(nullptr), nullptr);

    // A network text no copy made is never freed by the release.
    submit borrowed{};
    char text[] = "type=x";
    borrowed.network = text;
    freeSubmit(&borrowed);
    EXPECT_STREQ(text, "type=x");
}

TEST(SubmitCopy, ReleaseLeavesTheNetworkTextOfACopy) {
    submit src;
    initSubmit(&src);
    src.network = const_cast<char *>("type=sn_all");
    for (int round = 0; round < 2; round++) {
        submit dst{};
        copySubmit(&dst, &src);
        ASSERT_STREQ(dst.network, "type=sn_all");
        // The owner frees the copy's text itself, then releases the record:
        // nothing is freed twice, and a buffer the allocator hands back at
        // the same address is the caller's, not the release's.
        free(dst.network);
        // Taken as a number because the text is already freed: the address may be compared later
        // but not read through.
        const uintptr_t left = reinterpret_cast<uintptr_t>(dst.network);
        // "type=sn_all" takes 11 characters and a terminator, so this asks for the same 12 bytes
        // and may well get the block just freed.
        char *mine = static_cast<char *>(malloc(12));
        ASSERT_NE(mine, nullptr);
        snprintf(mine, 12, "mine");
        // Round 0 releases the record with the old address still in it, round 1 with a live buffer
        // of the caller. If freeSubmit freed the member, round 0 would be a double free and round
        // 1 would destroy `mine` before it is read below.
        if (round == 1) dst.network = mine;
        freeSubmit(&dst);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(dst.network), round == 0 ? left : reinterpret_cast<uintptr_t>(mine));
        EXPECT_STREQ(mine, "mine");
        free(mine);
    }
}

// ---- Wire records ----

TEST(WireRecordRelease, DecodedJobRecordGoesBackWhole) {
    // The request and the user buffer come from the heap, as a caller that
    // releases the record with freeJobInfoReply provides them.
    jmtest::JobRec in;
    in.reasons = {1, 2};
    in.runHosts = {"hostA", "hostB"};
    in.loadIdxNames = {"gpu"};
    in.vx = true;
    jobInfoReply r{};
    // The release frees the request together with the record, so it cannot be a local variable.
    // Its buffers have to be allocated before the decode, which writes into them.
    r.subReq = static_cast<submitReq *>(calloc(1, sizeof(submitReq)));
    ASSERT_NE(r.subReq, nullptr);
    ASSERT_EQ(allocSubmitReqBuffers_(r.subReq), 0);
    r.user = static_cast<char *>(calloc(JOBINFO_USER_LEN, 1));
    ASSERT_TRUE(jmtest::dec(xdr_jobInfoReply, &r, jmtest::jobRecordWire(27, in), 27));
    ASSERT_EQ(r.numReasons, 2);
    ASSERT_NE(r.vxInfoPtr, nullptr);
    // Saved because the release neither frees this block nor clears the member; the test frees it
    // through this pointer.
    vxInfo *vx = r.vxInfoPtr;

    // The reason table and thresholds are the library's shared buffers:
    // dropped from the record, not freed (ASan would report the double free
    // at the clean-up below).
    freeJobInfoReply(&r);
    EXPECT_EQ(r.subReq, nullptr);
    EXPECT_EQ(r.user, nullptr);
    EXPECT_EQ(r.reasonTb, nullptr);
    EXPECT_EQ(r.numReasons, 0);
    EXPECT_EQ(r.loadSched, nullptr);
    EXPECT_EQ(r.nIdx, 0);
    EXPECT_EQ(r.execHosts, nullptr);
    EXPECT_EQ(r.runHosts, nullptr);
    EXPECT_EQ(r.numRunHosts, 0);
    EXPECT_EQ(r.vxInfoPtr, vx);  // left to its owner
    freeVxInfo(vx);
    // vxInfoPtr still holds the address freed on the line above, so this second release passes
    // only because it does not follow that pointer.
    freeJobInfoReply(&r);
    freeJobInfoReply(nullptr);
    // Has to come last: it gives back the shared buffers that the record pointed into until its
    // release.
    jobInfoReplyCleanup_();
}

TEST(WireRecordRelease, SubmissionRequestOwnsEveryText) {
    submitReq q{};
    ASSERT_EQ(allocSubmitReqBuffers_(&q), 0);
    // Texts and arrays are separate heap blocks, since the release frees the entries of a list and
    // then the list.
    q.queue = strdup("normal");
    q.jobName = strdup("j");
    q.numAskedHosts = 1;
    q.askedHosts = static_cast<char **>(calloc(1, sizeof(char *)));
    q.askedHosts[0] = strdup("h1");
    q.numAskedClusters = 1;
    q.askedClusters = static_cast<char **>(calloc(1, sizeof(char *)));
    q.askedClusters[0] = strdup("east");
    q.nxf = 1;
    q.xf = static_cast<xFile *>(calloc(1, sizeof(xFile)));
    q.xf[0].subFn = strdup("a");
    // One byte more than the length, so the four bytes are followed by a zero.
    q.jobFileData = {4, static_cast<char *>(calloc(5, 1))};
    q.userTgt = {2, static_cast<char *>(calloc(2, 1))};
    q.requeue.numReqValues = 2;
    q.requeue.reqValues = static_cast<requeueEStruct *>(calloc(2, sizeof(requeueEStruct)));
    add_pair2submit_ext(&q.submitExt, 5, "v");
    q.outdir = strdup("/out");
    freeSubmitReq(&q);  // ASan: nothing left over
    EXPECT_EQ(q.queue, nullptr);
    EXPECT_EQ(q.hostSpec, nullptr);  // one of the buffers
    EXPECT_EQ(q.askedHosts, nullptr);
    EXPECT_EQ(q.numAskedHosts, 0);
    EXPECT_EQ(q.numAskedClusters, 0);
    EXPECT_EQ(q.nxf, 0);
    EXPECT_EQ(q.jobFileData.data, nullptr);
    EXPECT_EQ(q.jobFileData.len, 4);
    EXPECT_EQ(q.requeue.reqValues, nullptr);
    EXPECT_EQ(q.requeue.numReqValues, 2);  // the count stays
    EXPECT_EQ(q.submitExt, nullptr);
    // Repeating the release works because the pointers are null, although jobFileData.len is still
    // 4 and numReqValues still 2. Neither count may be used on its own to walk the data.
    freeSubmitReq(&q);
    freeRequeue(nullptr);
}

TEST(WireRecordRelease, DecodedHeadAndReplyLeaveTheLibrarysBuffersUsable) {
    jobInfoHead h{};
    const vqtest::Bytes head =
        vqtest::Wire().w(2).w(1).w(7).w(8).s("hostA").w(0).w(3).w(1).s("east").w(2).s("r1").s("r2").b;
    ASSERT_TRUE(jmtest::dec(xdr_jobInfoHead, &h, head));
    // The arrays in h came from the decoder, so the release detaches them in a way that lets the
    // same header be decoded again.
    freeCompleteJobHead(&h);
    EXPECT_EQ(h.jobIds, nullptr);
    EXPECT_EQ(h.hostNames, nullptr);
    EXPECT_EQ(h.numHosts, 0);
    EXPECT_EQ(h.numNamedLists, 0);
    EXPECT_EQ(h.listNames, nullptr);
    // The next decode gets fresh buffers.
    ASSERT_TRUE(jmtest::dec(xdr_jobInfoHead, &h, head));
    EXPECT_STREQ(h.hostNames[0], "hostA");
    freeCompleteJobHead(&h);
    freeCompleteJobHead(nullptr);

    // A header of the caller's own.
    jobInfoHead own{};
    // The same call must also free arrays that did not come from the decoder. Here a release that
    // merely cleared the members would show up as a leak under ASan.
    own.numJobs = 1;
    own.jobIds = static_cast<int64_t *>(calloc(1, sizeof(int64_t)));
    own.numHosts = 1;
    own.hostNames = static_cast<char **>(calloc(1, sizeof(char *)));
    own.hostNames[0] = strdup("h");
    freeCompleteJobHead(&own);
    EXPECT_EQ(own.jobIds, nullptr);

    submitHbdReply decoded{};
    VQDHeader hdr = vqtest::header(27);
    ASSERT_TRUE(vqtest::decode(vqtest::Wire().w(1).w(0).s("q1").s("why").w(0).w(0).b,
                               [&](XDR *x) { return xdr_submitHbdReply(x, &decoded, &hdr); }));
    freeSubmitHbdReply(&decoded);  // the library's buffers are not freed
    EXPECT_EQ(decoded.queue, nullptr);
    EXPECT_EQ(decoded.errorText, nullptr);
    // Heap texts of the caller, in contrast to the decoded reply above: these are really freed,
    // through the same function.
    submitHbdReply own2{1, strdup("q"), 0, strdup("t")};
    freeSubmitHbdReply(&own2);
    EXPECT_EQ(own2.queue, nullptr);
}

}  // namespace
