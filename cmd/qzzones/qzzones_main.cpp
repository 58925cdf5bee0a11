// qzzones: lists the batch system's host partitions, all or those named,
// with their hosts and the fair-share accounts of their users and groups.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "base/runtime/i18n.h"
#include "base/runtime/option_scanner.h"
#include "base/runtime/std_fds.h"
#include "base/runtime/twobyte.h"
#include "batch/core/batch_errno.h"
#include "batch/core/vqb_init.h"
#include "cmd/qzzones/hostpart_print.h"
#include "cmd/qzzones/hostpart_query.h"
#include "cmd/support/column_print.h"
#include "cmd/support/stdout_check.h"
#include "cmd/support/version.h"

namespace {

[[noreturn]] void usage(const char *prog) {
    fprintf(stderr, "%s: %s [-h] [-V] [-r] [host_partition_name ...]\n", _i18n_msg_get(vq_catd, 33, 5000, "Usage"),
            prog);
    exit(255);
}

}  // namespace

int main(int argc, char **argv) {
    // A standard descriptor closed at start would be taken by the next
    // file or pipe made; without /dev/null there is nowhere to say so.
    if (stdFdsOpen_() != 0) _exit(255);
    stdoutCheckAtExit(argv[0], true);
    vq_checkOptionV(argc, argv);
    vq_convertInput(argc, argv);
    _i18n_init(1);
    if (vqb_init(argv[0]) < 0) {
        vqb_perror("vqb_init");
        exit(255);
    }
    int recursive = 0;
    int c;
    while ((c = getopt(argc, argv, "Vhr")) != -1) {
        switch (c) {
            case 'V':
                cmdPrintVersion(argv[0]);
            case 'r':
                recursive = 1;
                break;
            default:
                usage(argv[0]);
        }
    }
    char **names = nullptr;
    int all = 0;
    int numNames = getNames(argc, argv, optind, &names, &all, "hostP");
    hostPartInfoEnt *parts = vqb_hostpartinfo(numNames > 0 ? names : nullptr, &numNames);
    if (parts == nullptr) {
        vqb_perror(nullptr);
        exit(255);
    }
    printHostPartitions(parts, numNames, recursive);
    _i18n_end(vq_catd);
    return 0;
}
