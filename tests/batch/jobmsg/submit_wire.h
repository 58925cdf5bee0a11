// The submission request's field table written out by hand, for the tests
// of the codecs that carry a submission request.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/xdr_bytes.h"

namespace jmtest {

using vqtest::Bytes;
using vqtest::Wire;

using Set = std::vector<std::pair<int, std::string>>;

// The values of a request as they travel (long values already "").
struct Fields {
    std::string queue = "normal", jobName = "j1", command = "sleep 1", inFile, cwd = "/home/u", chkpntDir,
                subHome = "/home/u", userGroup, fromHost = "hA", jobDescription, subcwd = "/sub";
    std::vector<std::string> askedHosts;
    std::vector<int32_t> limits = std::vector<int32_t>(12, -1);
    int32_t options3 = 0;
    Set set = {{24, ""}};
    std::vector<Bytes> xf;  // element bodies
    std::string jobGroup = "/grp", sla;
    uint32_t submitTime = 1000;
};

inline Bytes block(const std::string &data) {
    Wire w;
    w.w(static_cast<uint32_t>(data.size()));
    w.b.insert(w.b.end(), data.begin(), data.end());
    while (w.b.size() % 4 != 0) w.b.push_back(0);
    return w.b;
}

// The field table of the request, written out for one version. `both` is the
// version that decides the fields both sides code only from their version
// on (a decoder's view: the same as v; an encoder's: v is 27).
inline Bytes submitWire(unsigned v, const Fields &f, bool chkpntFirst = false, unsigned both = 0) {
    if (both == 0) both = v;
    Wire w;
    w.w(0x10).s(f.queue).s("").w(2).s(f.fromHost).s("").s(f.jobName).s(f.command).s("");
    w.s(f.inFile).s("").s("").s("pre").s("").w(static_cast<uint32_t>(f.askedHosts.size()));
    for (const auto &h : f.askedHosts) w.s(h);
    w.w(static_cast<uint32_t>(f.limits.size()));
    for (int32_t l : f.limits) w.w(static_cast<uint32_t>(l));
    w.w(f.submitTime).w(0).w(0).w(022).w(0).w(0).w(0);
    if (chkpntFirst)
        w.s(f.chkpntDir).s(f.subHome);
    else
        w.s(f.subHome).s(f.chkpntDir);
    w.s(f.cwd).w(static_cast<uint32_t>(f.xf.size()));
    for (const Bytes &e : f.xf) w.elem(e);
    w.w(0);  // AFS tokens
    if (v >= 3) w.s("mail").s("proj");
    if (v >= 4) w.w(0).w(4).s("").s("");
    if (v >= 5) w.s("").s(f.userGroup).s("").w(0);
    if (both >= 8) w.s("").s("");
    if (v >= 8) w.w(static_cast<uint32_t>(-1));
    if (v >= 11) w.s("rsv1");
    if (v >= 13) w.s(f.jobGroup).s(f.sla).s("").s("").w(static_cast<uint32_t>(-1));
    if (v >= 14) w.s("");
    if (both >= 17) w.add(block("#!/bin/sh\n"));
    if (v >= 17) w.w(static_cast<uint32_t>(f.options3)).s("app1");
    if (both >= 17) {
        w.w(static_cast<uint32_t>(f.set.size()));
        for (const auto &[id, text] : f.set) w.w(static_cast<uint32_t>(id)).s(text);
    }
    if (v >= 18) w.s("");
    if (v >= 19) w.s("post").w(60);
    if (v >= 20) w.s("3").w(0).w(0).w(5);
    if (v >= 21) w.s("notify");
    if (v >= 25) w.w(0x200);
    if (v >= 26) w.w(1).s("c1").s("flow");
    if (both >= 26) w.add(block(""));
    if (v >= 26) w.s(f.subcwd).s("/out").s("").s("");
    if (v >= 27) w.w(7).w(1).w(1).s("mpi");
    return w.b;
}

}  // namespace jmtest
