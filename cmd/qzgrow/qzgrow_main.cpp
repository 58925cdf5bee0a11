// qzgrow: changes the allocation of a running resizable job. "release" gives
// back hosts or slots, "cancel" withdraws a pending resize request.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/runtime/i18n.h"
#include "base/runtime/option_scanner.h"
#include "base/runtime/std_fds.h"
#include "base/runtime/twobyte.h"
#include "batch/core/batch_errno.h"
#include "batch/core/vqb_init.h"
#include "cmd/qzgrow/release_hosts.h"
#include "cmd/qzgrow/resize_req.h"
#include "cmd/support/jobid_list.h"
#include "cmd/support/stdout_check.h"
#include "cmd/support/version.h"

namespace {

const int CMD_RELEASE = 127;
const int CMD_CANCEL = 128;
const int CMD_REQUEST = 129;

const int E_JOB_ID = 12;
const int E_BAD_ARG = 35;
const int E_NOMEM = 55;

// Longest notification command.
const size_t kNotifyCmdMax = 4095;

const char *msg(int set, int num, const char *text) { return _i18n_msg_get(vq_catd, set, num, text); }

void printUsage(const char *prog) {
    const char *pieces[] = {
        "\n%s release ",
        "\n\t[-c] [-rnc resize_notification_cmd | -rncn]",
        "\n\t\"all | all ~[num*]hostname [~[num*]hostname ...]\" job_id | \"job_id[index]\"",
        "\n\n%s release ",
        "\n\t[-c] [-rnc resize_notification_cmd | -rncn]",
        "\n\t\"[num*]hostname [[num*]hostname ...]\" job_id | \"job_id[index]\"",
        "\n\n%s cancel job_id | \"job_id[index]\"",
        "\n\n%s [-h] [-V]",
        "\n\n",
    };
    for (const char *piece : pieces) {
        if (strstr(piece, "%s") != nullptr) {
            fprintf(stderr, piece, prog);
        } else {
            fputs(piece, stderr);
        }
    }
}

[[noreturn]] void usageExit(const char *prog) {
    printUsage(prog);
    exit(255);
}

// Reports the batch error number and ends the command.
[[noreturn]] void printResizeError(const char *prog) {
    switch (vqberrno) {
        case E_JOB_ID:
            fprintf(stderr, "%s: %s\n", prog, msg(13, 5109, "Valid job ID required."));
            printUsage(prog);
            break;
        case E_BAD_ARG:
            vqb_perror(prog);
            printUsage(prog);
            break;
        case E_NOMEM:
            fprintf(stderr, "%s: %s\n", prog, msg(13, 5027, "Failed to allocate memory."));
            break;
        default:
            vqb_perror(prog);
            break;
    }
    exit(255);
}

int subCommand(const char *arg) {
    if (strncmp(arg, "release", 7) == 0) return CMD_RELEASE;
    if (strncmp(arg, "cancel", 6) == 0) return CMD_CANCEL;
    if (strncmp(arg, "request", 7) == 0) return CMD_REQUEST;
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    // A standard descriptor closed at start would be taken by the next
    // file or pipe made; without /dev/null there is nowhere to say so.
    if (stdFdsOpen_() != 0) _exit(255);
    const char *prog = argv[0];
    // A resize the master has taken stands whatever becomes of the line
    // that says so.
    stdoutCheckAtExit(prog, false);
    vq_checkOptionV(argc, argv);
    vq_convertInput(argc, argv);
    if (vqb_init(prog) < 0) {
        vqb_perror("vqb_init");
        exit(255);
    }
    jobResizeRelease release{};
    jobResizeRequest request{};

    if (argc < 2) usageExit(prog);
    int cmd = subCommand(argv[1]);
    if (cmd == 0) {
        if (strncmp(argv[1], "-h", 2) == 0) {
            printUsage(prog);
            exit(0);
        }
        if (strncmp(argv[1], "-V", 2) == 0) cmdPrintVersion(prog);
        fprintf(stderr, msg(8, 5108, "%s: incorrect sub-command or option <%s>.\n"), prog, argv[1]);
        usageExit(prog);
    }

    // Options, scanned over the words from the sub-command on (its word
    // stands for the program name in the scanner's complaints).
    int subArgc = argc - 1;
    char **subArgv = argv + 1;
    optind = 1;
    char *notifyCmd = nullptr;
    while (char *opt = my_getopt(subArgc, subArgv, "c|rncn|rnc:", nullptr)) {
        if (strcmp(opt, "c") == 0 || strcmp(opt, "rncn") == 0) {
            if (cmd != CMD_RELEASE) usageExit(prog);
            release.options |= opt[0] == 'c' ? RESIZE_RELEASE_C : RESIZE_RELEASE_NONOTIFY;
        } else if (strcmp(opt, "rnc") == 0) {
            if (strlen(optarg) > kNotifyCmdMax) {
                fprintf(stderr, msg(8, 460, "%s: Notification command is too long"), prog);
                exit(255);
            }
            if (cmd == CMD_CANCEL) {
                vqberrno = E_BAD_ARG;
                printResizeError(prog);
            }
            notifyCmd = optarg;
        } else {
            usageExit(prog);
        }
    }
    if (cmd == CMD_RELEASE) release.resizeNotifyCmd = notifyCmd;
    if (cmd == CMD_REQUEST) request.resizeNotifyCmd = notifyCmd;

    int next = optind;
    if (cmd == CMD_RELEASE) {
        if ((release.options & RESIZE_RELEASE_NONOTIFY) && notifyCmd != nullptr) {
            fprintf(stderr, msg(8, 5106, "%s: Option '-rnc' and '-rncn' cannot be used together.\n"), prog);
            exit(255);
        }
        if (subArgc - next != 2) {
            vqberrno = E_BAD_ARG;
            printResizeError(prog);
        }
        if (getReleaseHostsSlots(subArgv[next], &release) < 0) printResizeError(prog);
        next++;
    }
    vqberrno = E_JOB_ID;
    if (subArgc - next != 1) printResizeError(prog);

    // Only one identifier is wanted: counting to two tells enough.
    int64_t jobId = 0;
    int count = getJobIdCount(subArgv[next], &jobId, 2);
    if (count < 0) printResizeError(prog);
    if (count == 0) {
        fprintf(stderr, msg(8, 5101, "%s: Job id is required.\n"), prog);
        exit(255);
    }
    if (count > 1) {
        fprintf(stderr, msg(8, 5107, "%s: Only one job id can be specified.\n"), prog);
        exit(255);
    }
    int cc;
    if (cmd == CMD_RELEASE) {
        release.jobId = jobId;
        cc = vqb_resize_release(&release);
    } else if (cmd == CMD_CANCEL) {
        cc = vqb_resize_cancel(jobId);
    } else {
        // The resize request call sends nothing; saying it was submitted
        // would report a request nobody received.
        request.jobId = jobId;
        vqb_resize_request(&request);
        fprintf(stderr, "%s: Job resize request is not supported.\n", prog);
        exit(255);
    }
    if (cc != 0) printResizeError(prog);
    fputs(msg(8, 5102, "Job resize request is submitted.\n"), stdout);
    return 0;
}
