#include "batch/submit/extsched_check.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>

#include "base/conf/env_file.h"

char extStrError[512];

int extSyntaxChk(const char *text, int mode) {
    (void)text;
    (void)mode;
    extStrError[0] = '\0';
    confParamEnt table[] = {{"VQD_ENABLE_EXTSCHEDULER", nullptr}, {nullptr, nullptr}};
    vq_readconfenv(table, nullptr);
    const bool enabled = table[0].paramValue != nullptr && strcasecmp(table[0].paramValue, "y") == 0;
    free(table[0].paramValue);
    if (!enabled) {
        snprintf(extStrError, sizeof extStrError, "     %s: VQD_ENABLE_EXTSCHEDULER not enabled in vqd.conf.",
                 "extSyntaxChk");
        return -1;
    }
    return 0;
}
