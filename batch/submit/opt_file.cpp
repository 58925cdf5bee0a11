#include "batch/submit/opt_file.h"

#include <cstdio>

#include "base/runtime/option_scanner.h"

submit *parseOptFile_(const char *path, submit *req, char **errMsg) {
    (void)req;
    static const char kFmt[] = "%s: Option files are not supported";
    const char *name = path != nullptr ? path : "";
    if (errMsg != nullptr && *errMsg != nullptr)
        snprintf(*errMsg, MY_GETOPT_MSG_SIZE, kFmt, name);
    else
        fprintf(stderr, kFmt, name);
    return nullptr;
}
