#include "cmd/qzrevive/pack_sub.h"

#include <cstdio>

#include "batch/submit/sub_options.h"

int do_pack_sub(submit *req, int mode) {
    (void)req;
    (void)mode;
    fprintf(stderr, "%s: Pack files are not supported by this command. Job not submitted.\n",
            pFile != nullptr ? pFile : "");
    return -1;
}
