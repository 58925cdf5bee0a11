// Decoding the job-information stream: 100,000 job records of a version-27
// master turned into job entries, against reading the same bytes with the
// XDR primitives alone (the same int and string calls over the same fields,
// without building entries).
#include <benchmark/benchmark.h>

#include <rpc/xdr.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "batch/core/job_read.h"
#include "tests/batch/jobmsg/jobinfo_wire.h"

namespace {

constexpr int kRecords = 100000;

// A record as a busy cluster sends it: a parallel job on four hosts with
// its reasons, thresholds, run hosts and texts.
vqtest::Bytes realisticRecord(int i) {
    jmtest::JobRec r;
    r.jobNum = static_cast<uint32_t>(1000 + i);
    r.user = "user" + std::to_string(i % 50);
    r.execHosts = {"node0017.cluster.example", "node0017.cluster.example", "node0018.cluster.example",
                   "node0019.cluster.example"};
    r.runHosts = r.execHosts;
    r.reasons = {1301 | (1 << 16), 1303 | (2 << 16), 1};
    r.nIdx = 12;
    r.loadIdxNames = {"gpu_util"};
    r.additionalInfo = "resize pending";
    r.queueKeyed = i % 10 == 0 ? "select[type==any] rusage[mem=100]" : "-";
    r.appKeyed = "-";
    r.combined = "select[type==any] order[r15s:pg] rusage[mem=100]";
    r.sub.command = "/home/user/jobs/run_simulation.sh --input data" + std::to_string(i) + ".in";
    r.sub.askedHosts = {"node0017.cluster.example", "node0018.cluster.example"};
    return jmtest::jobRecordWire(27, r);
}

// The primitive calls a decode makes: an int word (0) or a string (1).
std::vector<char> gShape;
using XdrOps = std::remove_const_t<std::remove_pointer_t<decltype(XDR::x_ops)>>;
const XdrOps *gMemOps = nullptr;
XdrOps gRecOps;

bool_t recGetLong(XDR *x, long *v) {
    gShape.push_back(0);
    return gMemOps->x_getlong(x, v);
}
bool_t recGetBytes(XDR *x, char *p, u_int n) {
    // A string: its length word came just before.
    if (!gShape.empty()) gShape.back() = 1;
    return gMemOps->x_getbytes(x, p, n);
}

// Records the primitive calls of one decode of the record.
void recordShape(vqtest::Bytes rec) {
    VQDHeader hdr{};
    hdr.version = 27;
    hdr.length = static_cast<uint32_t>(rec.size());
    XDR x;
    xdrmem_create(&x, reinterpret_cast<char *>(rec.data()), static_cast<u_int>(rec.size()), XDR_DECODE);
    gMemOps = x.x_ops;
    gRecOps = *x.x_ops;
    gRecOps.x_getlong = recGetLong;
    gRecOps.x_getbytes = recGetBytes;
    x.x_ops = &gRecOps;
    gShape.clear();
    jobInfoReply r{};
    submitReq sub{};
    char user[JOBINFO_USER_LEN];
    allocSubmitReqBuffers_(&sub);
    r.subReq = &sub;
    r.user = user;
    xdr_jobInfoReply(&x, &r, &hdr);
    jobInfoReplyRelease_(&r);
    freeSubmitReqTransfers_(&sub);
    freeSubmitReqBuffers_(&sub);
}

std::vector<vqtest::Bytes> &records() {
    static std::vector<vqtest::Bytes> recs;
    if (recs.empty()) {
        for (int i = 0; i < kRecords; i++) recs.push_back(realisticRecord(i));
        recordShape(recs[1]);
    }
    return recs;
}

void BM_DecodeIntoEntries(benchmark::State &state) {
    auto &recs = records();
    jobReadResetCaches_();
    for (auto _ : state) {
        for (auto &rec : recs) {
            VQDHeader hdr{};
            hdr.version = 27;
            bool ok = false;
            jobInfoEnt *e = jobReadDecode_(reinterpret_cast<char *>(rec.data()),
                                           static_cast<u_int>(rec.size()), &hdr, nullptr, &ok);
            if (e == nullptr) {
                state.SkipWithError("a record did not decode");
                return;
            }
            benchmark::DoNotOptimize(e);
        }
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
    free4readjobinfo();
}

void BM_PrimitivesOnly(benchmark::State &state) {
    auto &recs = records();
    const std::vector<char> shape = gShape;
    state.counters["calls"] = static_cast<double>(shape.size());
    for (auto _ : state) {
        for (auto &rec : recs) {
            XDR x;
            xdrmem_create(&x, reinterpret_cast<char *>(rec.data()), static_cast<u_int>(rec.size()),
                          XDR_DECODE);
            int word = 0;
            for (char kind : shape) {
                if (kind == 0) {
                    if (!xdr_int(&x, &word)) break;
                    continue;
                }
                char *text = nullptr;
                if (!xdr_string(&x, &text, ~0u)) break;
                benchmark::DoNotOptimize(text);
                free(text);
            }
            xdr_destroy(&x);
        }
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

BENCHMARK(BM_DecodeIntoEntries)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrimitivesOnly)->Unit(benchmark::kMillisecond);

}  // namespace
