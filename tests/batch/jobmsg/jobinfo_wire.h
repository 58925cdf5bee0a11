// A job record of the job-information stream written out by hand from its
// field table, at the protocol version a master of that version sends.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/batch/jobmsg/submit_wire.h"
#include "tests/support/xdr_bytes.h"

namespace jmtest {

// What a test sets in a record; the rest travels as zeros or empty texts.
struct JobRec {
    // The defaults are small, mostly distinct numbers, so a field read from the wrong place is
    // likely to show up as a wrong value in a test.
    uint32_t jobNum = 101, arrayIdx = 0, status = 4;
    std::string user = "ann";
    std::vector<int32_t> reasons;
    std::vector<std::string> execHosts = {"hostA"};
    std::vector<std::string> runHosts;
    std::vector<std::string> loadIdxNames;
    uint32_t nIdx = 2;
    Fields sub;  // the submission request
    int32_t mem = 100, utime = 5;
    std::string additionalInfo = "", appKeyed = "", queueKeyed = "", combined = "";
    int32_t exitInfo = 3;
    // The array travels in two parts: entries 0 to 7 near the front from version 5, entries 8 to
    // 13 much later from version 19. A version 18 record therefore never carries the 8 to 13
    // stored here.
    int32_t counters[14] = {1, 0, 0, 1, 0, 0, 0, 0, 8, 9, 10, 11, 12, 13};
    uint32_t dstLow = 0xffffffff, dstHigh = 0;
    bool vx = false;
    uint32_t jobType = 1;
};

// The gates add up: a record at version v holds each block whose gate is at most v, in the order
// written here. That order is the wire order and not strictly by version, so a new field must go
// in at its place in the stream.
inline Bytes jobRecordWire(unsigned v, const JobRec &r) {
    Wire w;
    if (v >= 5) {
        w.w(r.jobType).s("a1").s("a2");
        for (int i = 0; i < 8; i++) w.w(static_cast<uint32_t>(r.counters[i]));
    }
    w.w(r.jobNum).w(r.status).w(0).w(0).w(1000).w(0).f(1.5f);
    // The counts for hosts, load indices and reasons go out ahead of the lists they measure, with
    // one more word and the user name in between.
    w.w(static_cast<uint32_t>(r.execHosts.size()))
        .w(r.nIdx)
        .w(static_cast<uint32_t>(r.reasons.size()))
        .w(500)
        .s(r.user);
    // Each index sends a pair of floats; with nIdx 2 the stream holds 0, 0.5, 1, 1.5.
    for (uint32_t i = 0; i < r.nIdx; i++) w.f(static_cast<float>(i)).f(static_cast<float>(i) + 0.5f);
    for (int32_t reason : r.reasons) w.w(static_cast<uint32_t>(reason));
    for (const std::string &h : r.execHosts) w.s(h);
    w.elem(submitWire(v, r.sub));
    if (v >= 3) w.w(0).w(500).s("/home/ann").s("/tmp").s("ann");
    if (v >= 4) w.w(900).w(4242);
    w.w(0);                                                                                   // auxTime3
    w.w(static_cast<uint32_t>(r.mem)).w(0).w(static_cast<uint32_t>(r.utime)).w(0).w(0).w(0);  // runRusage
    if (v >= 5) w.w(0).w(0).w(0).w(0);
    if (v >= 6) w.w(0);
    if (v >= 8) w.w(50).w(0).w(r.arrayIdx);  // priority, no messages, array index
    if (v >= 11) w.w(0);
    if (v >= 12) w.s("");
    if (v >= 13) w.w(0).f(0.5f).w(0).s(r.additionalInfo);
    if (v >= 14) w.s("");
    if (v >= 15) {
        w.w(0).w(static_cast<uint32_t>(r.loadIdxNames.size()));
        for (const std::string &n : r.loadIdxNames) w.s(n);
    }
    if (v >= 18) w.f(0).f(0).f(0);
    if (v >= 19)
        for (int i = 8; i < 14; i++) w.w(static_cast<uint32_t>(r.counters[i]));
    if (v >= 21) {
        w.w(0).w(0);  // auxInt5, no reserved resources
        w.w(1).w(2).w(0).w(0).w(static_cast<uint32_t>(r.runHosts.size()));
        for (const std::string &h : r.runHosts) w.s(h);
    }
    if (v >= 22) w.s("saap");
    if (v >= 23) w.w(static_cast<uint32_t>(r.exitInfo));
    if (v >= 24) w.w(0);
    if (v >= 26) w.w(10).w(20).w(0).s("").s(r.appKeyed).s(r.queueKeyed).s(r.combined).s("");
    if (v >= 26) w.w(0).w(r.dstLow).w(0).w(r.dstHigh);
    if (v >= 26) w.s("");
    // This version 25 block stands between version 26 blocks. At version 25 the flag follows
    // straight after the version 24 word; at 26 it follows the texts and number pairs above.
    if (v >= 25) {
        w.w(r.vx ? 1 : 0);
        // The details follow only a flag of 1; with 0 the next block starts at once.
        if (r.vx) w.w(1).w(10).w(20).w(1).w(0).s("r1").s("vm1");
    }
    if (v >= 26) w.s("/out").w(0).w(0);
    if (v >= 27) w.w(0).w(0);
    return w.b;
}

}  // namespace jmtest
