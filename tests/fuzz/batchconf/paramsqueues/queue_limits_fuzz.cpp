// Feeds arbitrary values to the limit parsers of a queue: CPULIMIT and
// RUNLIMIT (split at the first newline) with a host-model table, PROCLIMIT,
// HOSTLIMIT_PER_JOB and the paired limits. Stored limits must stay in their
// ranges (times from 0 seconds) and keep minimum <= default <= maximum.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/hosts/kio_msg_host.h"
#include "batchconf/paramsqueues/paired_limits.h"
#include "batchconf/paramsqueues/queue_limits.h"
#include "batchconf/paramsqueues/queue_record.h"
#include "tests/fuzz/fuzz_quiet_log.h"

namespace {

// Built on the first call and shared by all later inputs; make_unique zeroes the fields not set
// here.
vqInfo *models() {
    static std::unique_ptr<vqInfo> info;
    if (!info) {
        info = std::make_unique<vqInfo>();
        strcpy(info->hostModels[0], "m2");
        info->cpuFactors[0] = 2.0f;
        strcpy(info->hostModels[1], "big");
        info->cpuFactors[1] = 1e6f;
        info->nModels = 2;
    }
    return info.get();
}

bool positive(int v) { return v >= 1 && v <= INT_MAX; }
bool seconds(int v) { return v >= 0 && v <= INT_MAX; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzlog::quietSyslog();
    if (size == 0) return 0;
    // Byte 7 selects entry 2, the option word 0x8.
    const int optionWords[] = {0, 0x4, 0x8, 0x4 | 0x1, 0x1};
    int options = optionWords[data[0] % 5];
    std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    text = text.c_str();
    size_t nl = text.find('\n');
    // Without a newline the whole text is the CPU limit and the run limit is empty; "10\n20" gives
    // "10" and "20".
    std::string cpu = text.substr(0, nl), run = nl == std::string::npos ? "" : text.substr(nl + 1);

    queueInfoEnt q;
    initQueueRecord(&q);
    // Every entry has the same key name, so only the position tells them apart: slot 6 carries the
    // CPU limit and slot 12 the run limit. The null key in slot 13 ends the table.
    std::vector<confKeyEnt> keys(14, confKeyEnt{"K", nullptr, -1});
    keys[13].key = nullptr;
    keys[6].val = cpu.data();
    keys[12].val = run.data();
    int line = 1;
    // These globals outlive a call, so they are reset to keep one input from influencing the next.
    maxHName = nullptr;
    maxFactor = 0.0f;
    parseCpuAndRunLimit(keys.data(), &q, "fuzz", &line, "fuzz", models(), options);
    for (int i : {0, 9}) {
        if (!seconds(q.limits[i]) || !seconds(q.defLimits[i])) abort();
        // INT_MAX stands for a limit that is not set, so the order is compared only when both
        // values are real ones.
        if (q.limits[i] != INT_MAX && q.defLimits[i] != INT_MAX && q.defLimits[i] > q.limits[i]) abort();
    }

    // The parser takes a writable buffer, so it gets its own copy and text stays intact for the
    // parsers below. The order is required only after a return of 1 with a maximum set: 2, 4, 8
    // passes, 4, 2, 8 aborts.
    std::string proc = text;
    if (parseProcLimit(proc.data(), &q, "fuzz", &line, "fuzz") == 1 && q.procLimit != INT_MAX &&
        !(1 <= q.minProcLimit && q.minProcLimit <= q.defProcLimit && q.defProcLimit <= q.procLimit))
        abort();
    std::string hosts = text;
    if (parseHostLimitPerJob(hosts.data(), &q, "fuzz", &line, "fuzz") == 1 && !positive(q.hostLimitPerJob))
        abort();
    // The return value is not looked at, so the order must hold whether or not the text was
    // accepted.
    parseDefMaxLimit(&q.defLimits[5], &q.limits[5], "fuzz", &line, "fuzz", 0, "MEMLIMIT", text.c_str());
    if (q.limits[5] != INT_MAX && q.defLimits[5] != INT_MAX && q.defLimits[5] > q.limits[5]) abort();
    freeQueueRecord(&q);
    return 0;
}
