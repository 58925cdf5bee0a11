// Feeds arbitrary values to the job-control parsers of a queue: JOB_CONTROLS,
// TERMINATE_WHEN and the warning action and time. Stored actions must stay
// within their length limit, only the four suspend reasons may be marked,
// and a warning time is -1 or positive.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "batchconf/paramsqueues/job_controls.h"
#include "batchconf/paramsqueues/queue_record.h"
#include "tests/fuzz/fuzz_quiet_log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzlog::quietSyslog();
    std::string text(reinterpret_cast<const char *>(data), size);
    text = text.c_str();
    queueInfoEnt q;
    initQueueRecord(&q);
    int line = 1;
    std::string v = text;
    parseSigActCmd(&q, v.data(), "fuzz", &line, "in section Queue ending");
    for (const char *a : {q.suspendActCmd, q.resumeActCmd, q.terminateActCmd})
        if (a && strlen(a) > JOB_CONTROL_TEXT_MAX) abort();
    v = text;
    terminateWhen(&q, v.data(), "fuzz", &line, "in section Queue ending");
    for (int i = 0; i < QUEUE_SIGMAP_COUNT; i++)
        if (q.sigMap[i] != 0 && !(i >= 4 && i <= 7 && q.sigMap[i] == SIGMAP_TERMINATE)) abort();
    v = text;
    parseWarnActCmd(&q, v.data(), "fuzz", &line, "");
    v = text;
    int seconds = parseWarningPeriod(v.data());
    if (v != text || !(seconds == -1 || seconds > 0)) abort();
    freeQueueRecord(&q);
    return 0;
}
