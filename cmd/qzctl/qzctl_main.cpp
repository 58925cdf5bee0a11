// qzctl: the administration program of the batch system. Run with a
// sub-command it executes that one and exits with its status; without one it
// prompts for sub-commands on standard input.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "base/runtime/i18n.h"
#include "base/runtime/option_scanner.h"
#include "base/runtime/std_fds.h"
#include "base/runtime/str_util.h"
#include "base/runtime/twobyte.h"
#include "batch/core/batch_errno.h"
#include "batch/core/vqb_init.h"
#include "cmd/qzctl/admin_shell.h"
#include "cmd/qzctl/startup_cmd.h"
#include "cmd/support/stdout_check.h"

namespace {

// Each line is read whole, whatever its length, and split as one command.
[[noreturn]] void promptLoop() {
    char *line = nullptr;
    size_t room = 0;
    for (;;) {
        fputs("qzctl>", stdout);
        fflush(stdout);
        if (getline(&line, &room, stdin) < 0) {
            free(line);
            fputs("\n", stdout);
            exit(255);
        }
        parseAndDo(line, doAdminCmd);
    }
}

}  // namespace

int main(int argc, char **argv) {
    // A standard descriptor closed at start would be taken by the next
    // file or pipe made; without /dev/null there is nowhere to say so.
    if (stdFdsOpen_() != 0) _exit(255);
    // The prompt loop prints; a one-shot sub-command says below what its job
    // is. An alias name asks for a change.
    stdoutCheckAtExit(argv[0], true);
    // This program's requests go straight to the master batch daemon, never
    // through the job query broker.
    putEnv("JR_NTRIES", "0");
    vq_checkOptionV(argc, argv);
    vq_convertInput(argc, argv);
    _i18n_init(1);

    if (vqb_init(argv[0]) < 0) {
        vqb_perror("vqb_init");
        exit(255);
    }

    // A set-user-ID install keeps its raised id only as the saved id: every
    // sub-command runs with the invoker's rights, and hstartup takes the
    // raised one back for its own checks.
    if (lowerToInvoker_() < 0) {
        perror("seteuid");
        exit(255);
    }

    adminAliasCmd(argc, argv);

    int c;
    while ((c = getopt(argc, argv, "+Vh")) != -1) {
        if (c == 'V') adminPrintVersion(argv[0]);
        cmdsUsage("qzctl", adminCmdTable.names, adminCmdDescs());
    }

    if (optind >= argc) promptLoop();

    if (adminCmdIndex(argv[optind], adminCmdTable.names) < 0) {
        fprintf(stderr, _i18n_msg_get(vq_catd, ADMIN_NL_SETN, 2552, "Invalid command <%s> \n"), argv[optind]);
        cmdsUsage("qzctl", adminCmdTable.names, adminCmdDescs());
    }
    optind++;
    stdoutCheckPrints(adminCmdPrints(argc, argv));
    int status = doAdminCmd(argc, argv);
    _i18n_end(vq_catd);
    exit(status);
}
