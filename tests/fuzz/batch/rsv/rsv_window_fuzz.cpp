// Drives reservation texts from users and from the master's replies: the
// command option text, and recurring time windows booked into and out of a
// weekly planner (which must come back to all zeros), with their durations
// and instances.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "batch/rsv/rsv_exec_cmd.h"
#include "batch/rsv/rsv_instance.h"
#include "batch/rsv/rsv_planner.h"
#include "batch/rsv/rsv_time.h"
#include "tests/fuzz/fuzz_quiet_log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool ready = false;
    if (!ready) {
        setenv("TZ", "UTC", 1);
        fuzzlog::quietSyslog();
        ready = true;
    }
    std::string text(reinterpret_cast<const char *>(data), size);
    text.resize(strlen(text.c_str()));

    rsvExecCmd *cmd = nullptr;
    if (vqb_parseRsvExecOption(text.c_str(), &cmd) == 0 && cmd != nullptr) {
        rsvExecCmd *copy = vqb_dupRsvExecCmd(cmd);
        vqb_freeRsvExecCmd(&copy);
        vqb_freeRsvExecCmd(&cmd);
    }

    // Epoch texts are left to the week walk; recurring forms only here.
    if (text.find_first_of(":") == std::string::npos) return 0;
    tmDay week[2];
    Rsv_getWeek(1704700800, week);  // the week of Sunday 7 January 2024
    for (const tmDay *w : {static_cast<const tmDay *>(nullptr), static_cast<const tmDay *>(week)}) {
        ResPlanner *p = ResPlanner_new("host", w);
        if (ResPlanner_applyWindow(p, text.c_str(), Rsv_bookSlot, 3, nullptr) == 0) {
            ResPlanner_applyWindow(p, text.c_str(), Rsv_unbookSlot, 3, nullptr);
            for (int d = 0; d < RSV_DAYS; d++)
                for (int i = 0; i < RSV_INTERVALS; i++)
                    if (p->slots[d][i] != 0) abort();
        }
        ResPlanner_free(p);
    }
    RsvTimeWindow_getDuration(text.c_str());
    time_t b = 0, e = 0;
    if (strchr(text.c_str(), '-') != nullptr)
        RsvTimeWindow_getCurrentInstance(text.c_str(), nullptr, 1704880800, &b, &e);
    return 0;
}
