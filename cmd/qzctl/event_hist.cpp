// qhist, hhist, hbdhist and hist.
#include "cmd/qzctl/event_hist.h"

#include "base/wire/time_spec.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "base/conf/env_file.h"
#include "base/hosts/cluster_info.h"
#include "base/hosts/name_service.h"
#include "base/runtime/i18n.h"
#include "base/runtime/os_shim.h"
#include "base/runtime/vq_errno.h"
#include "batch/core/batch_errno.h"
#include "batch/core/vqb_init.h"
#include "batch/events/event_record.h"
#include "batch/events/event_scan.h"
#include "cmd/qzctl/admin_shell.h"
#include "cmd/support/column_print.h"
#include "cmd/support/str_format.h"

namespace {

// Prints the history of daemons, queues and hosts found in an event file. sysHist turns options
// and operands into a histFilter; searchEventFile finds and opens the file and gives
// scanEventFile_ three callbacks. scanWants selects record types, scanFilter has formatEvent judge
// a record and make its text, and scanSink prints the text or an error and notes that something
// was found. displayEvent sends one record down the same formatting path without a scan.
// Formatting may run on several threads, so it keeps no shared state, and tzset must come before
// it.
const char *msg(int set, int num, const char *text) { return _i18n_msg_get(vq_catd, set, num, text); }

// Longest event file path.
constexpr size_t kPathMax = 255;

// The record time as the history shows it. Records are formatted on
// several threads: each text is made in a buffer of its own, in the time
// zone set up once before the search.
std::string timeText(time_t t) {
    // The text is returned as a std::string, so the result does not depend on this buffer once the
    // function ends.
    char text[80];
    return i18n_ctime_r(vq_catd, vqbDisplayYear ? 1 : 3, &t, text, sizeof text);
}

// The record's VERSION is 6 or more: a comment may follow the user.
bool hasComment(const eventRec *rec) { return verStr2Float(rec->version) >= 6.0f; }

// Makes the end of a control record's line, newline included. Without a user it is just a period.
// The comment is shown when the record's version allows one and it is not empty: user "ann" with
// comment "disk swap" gives " by administrator <ann> disk swap.", while a version 5 record drops
// the comment.
std::string byTail(const eventRec *rec, const char *user, const char *message, int num,
                   const char *withComment, const char *plain) {
    if (user[0] == '\0') return ".\n";
    if (hasComment(rec) && message[0] != '\0') return strFormat(msg(8, num, withComment), user, message);
    return strFormat(msg(8, num, plain), user);
}

// Completes the line begun with "died: " and supplies its newline. Codes not listed are printed as
// signal numbers, so 9 gives "killed by signal <9>."; the 2xx cases must therefore stay ahead of
// the default.
std::string hbdDieReason(const hbdDieLog &d) {
    switch (d.exitCode) {
        case 201:
            return msg(8, 1058, "master resigned.\n");
        case 202:
            if (d.message[0] != '\0')
                return strFormat(msg(8, 1059, "reconfiguration initiated, %s.\n"), d.message);
            return msg(8, 1059, "reconfiguration initiated.\n");
        case 203:
            return msg(8, 1060, "fatal errors.\n");
        case 204:
            return msg(8, 1060, "fatal memory errors.\n");
        case 205:
            return msg(8, 1062, "bad configuration file.\n");
        case 208:
            if (d.message[0] != '\0')
                return strFormat(msg(8, 1064, "parallel reconfiguration initiated, %s.\n"), d.message);
            return msg(8, 1064, "parallel reconfiguration initiated.\n");
        default:
            return strFormat(msg(8, 1063, "killed by signal <%d>.\n"), d.exitCode);
    }
}

// Returns the verb without a newline, since byTail ends the line. An unlisted code keeps its
// number: 7 gives "unknown operation code <7>".
std::string queueOp(int op) {
    switch (op) {
        case 1:
            return msg(33, 3805, "opened");
        case 2:
            return msg(33, 1407, "closed");
        case 3:
            return msg(33, 1003, "activated");
        case 4:
            return msg(33, 2602, "inactivated");
        default:
            return strFormat("%s <%d>", msg(8, 1069, "unknown operation code"), op);
    }
}

// Codes 2 and 5 are both shown as closed, so the printed history does not tell them apart.
std::string hostOp(int op) {
    switch (op) {
        case 1:
            return msg(8, 1072, "opened");
        case 2:
        case 5:
            return msg(8, 1073, "closed");
        case 3:
            return msg(8, 1074, "rebooted");
        case 4:
            return msg(8, 1075, "shutdown");
        default:
            return strFormat("%s <%d>", msg(8, 1069, "unknown Operation code"), op);
    }
}

// The pieces a record prints, when it passes the filter; empty otherwise.
bool formatEvent(const eventRec *rec, const histFilter *f, std::vector<std::string> *pieces) {
    // The window applies when it has an end and starts before it; otherwise records of any time
    // pass. Both limits are included: with 100 to 200, times 100 and 200 pass and 201 does not.
    if (f->end != 0 && f->start < f->end && (rec->eventTime < f->start || rec->eventTime > f->end))
        return false;
    const eventLog &b = rec->eventLog;
    // The three daemon record types below are shown for the daemon and the full history, and left
    // out of queue and host histories.
    bool daemon = f->kind == HIST_HBD || f->kind == HIST_ALL;
    switch (rec->type) {
        case EVENT_LOG_SWITCH:
            if (!daemon) return false;
            pieces->push_back(strFormat(msg(8, 1055, "%s: event file is switched; last JobId <%d>\n"),
                                        timeText(rec->eventTime).c_str(), b.logSwitchLog.lastJobId));
            return true;
        case EVENT_HBD_START:
            if (!daemon) return false;
            pieces->push_back(
                strFormat(msg(8, 1056,
                              "%s: hubd started on host <%s>; cluster name <%s>, %d server hosts, %d "
                              "queues.\n"),
                          timeText(rec->eventTime).c_str(), b.hbdStartLog.master, b.hbdStartLog.cluster,
                          b.hbdStartLog.numHosts, b.hbdStartLog.numQueues));
            return true;
        case EVENT_HBD_DIE:
            if (!daemon) return false;
            pieces->push_back(strFormat(msg(8, 1057, "%s: hubd on host <%s> died: "),
                                        timeText(rec->eventTime).c_str(), b.hbdDieLog.master));
            // The pieces of a record are joined by printing them in order, so this one must
            // directly follow the "died: " piece.
            pieces->push_back(hbdDieReason(b.hbdDieLog));
            return true;
        case EVENT_QUEUE_CTRL: {
            const queueCtrlLog &q = b.queueCtrlLog;
            // The full history takes no notice of names. A queue history compares them exactly,
            // and a null name list lets all queues through.
            if (!(f->kind == HIST_ALL || (f->kind == HIST_QUEUE && inNameList(q.queue, f->names))))
                return false;
            pieces->push_back(
                strFormat("%s: %s <%s> ", timeText(rec->eventTime).c_str(), msg(33, 4200, "Queue"), q.queue));
            pieces->push_back(queueOp(q.opCode));
            pieces->push_back(byTail(rec, q.userName, q.message, 1070, " by user or administrator <%s> %s.\n",
                                     " by user or administrator <%s>.\n"));
            return true;
        }
        case EVENT_HOST_CTRL: {
            const hostCtrlLog &h = b.hostCtrlLog;
            // Host names are compared with equalHost_ through inHostList, not byte by byte as
            // queue names are.
            if (!(f->kind == HIST_ALL || (f->kind == HIST_HOST && inHostList(h.host, f->names))))
                return false;
            pieces->push_back(
                strFormat("%s: %s <%s> ", timeText(rec->eventTime).c_str(), msg(33, 2402, "Host"), h.host));
            pieces->push_back(hostOp(h.opCode));
            pieces->push_back(byTail(rec, h.userName, h.message, 1077, " by administrator <%s> %s.\n",
                                     " by administrator <%s>.\n"));
            return true;
        }
        case EVENT_HGHOST_CTRL: {
            const hgHostCtrlLog &h = b.hgHostCtrlLog;
            // Here the name is compared exactly with inNameList, unlike in the host control record
            // above, so the operand must be spelled as it was logged.
            if (!(f->kind == HIST_ALL || (f->kind == HIST_HOST && inNameList(h.host, f->names))))
                return false;
            pieces->push_back(
                strFormat("%s: %s <%s> ", timeText(rec->eventTime).c_str(), msg(33, 2402, "Host"), h.host));
            // Both known texts end in a blank and name the group; byTail then adds the user and
            // the newline, as for the other control records.
            if (h.opCode == 1)
                pieces->push_back(strFormat(msg(8, 1096, "added to host group <%s> "), h.grpname));
            else if (h.opCode == 2)
                pieces->push_back(strFormat(msg(8, 1098, "removed from host group <%s> "), h.grpname));
            else
                pieces->push_back(strFormat("%s <%d>", msg(8, 1069, "unknown Operation code"), h.opCode));
            pieces->push_back(byTail(rec, h.userName, h.message, 1077, " by administrator <%s> %s.\n",
                                     " by administrator <%s>.\n"));
            return true;
        }
        default:
            return false;
    }
}

// What the callbacks share, handed through the scanner as a void pointer. Filter and path are
// borrowed and must outlive the scan.
struct ScanState {
    const histFilter *filter;
    const char *path;
    // Set by scanSink once a record has been printed; errors leave it unchanged, so a file with
    // nothing but bad lines still counts as no match.
    int found;
};

// Reads the filter and touches nothing else in the state, which keeps it usable from several
// formatting threads.
bool scanFilter(const eventRec *rec, std::vector<std::string> *pieces, void *arg) {
    return formatEvent(rec, static_cast<ScanState *>(arg)->filter, pieces);
}

// The record types formatEvent prints; the job records, most of a log, are
// only judged.
bool scanWants(int type) {
    // Must list the same types as the switch in formatEvent; a type added there needs its case
    // here too.
    switch (type) {
        case EVENT_LOG_SWITCH:
        case EVENT_HBD_START:
        case EVENT_HBD_DIE:
        case EVENT_QUEUE_CTRL:
        case EVENT_HOST_CTRL:
        case EVENT_HGHOST_CTRL:
            return true;
        default:
            return false;
    }
}

void scanSink(const eventScanOut &out, void *arg) {
    auto *st = static_cast<ScanState *>(arg);
    // With no error the pieces are the finished text of one matching record, printed in their
    // order.
    if (out.err == 0) {
        // Standard output is flushed before an error is written and at the
        // end of the search.
        for (const std::string &p : out.pieces) prtLineBuffered(p.c_str());
        st->found = 1;
        return;
    }
    // Brings out the buffered history first, so that an error message appears after the records
    // that came before it.
    fflush(stdout);
    if (out.err == VQBE_BAD_EVENT) {
        // For a bad record the first piece, if there is one, holds the detail text; an empty list
        // prints nothing in its place.
        fprintf(stderr, msg(8, 1095, "File %s at line %d, Bad event format: %s\n"), st->path, out.lineNum,
                out.pieces.empty() ? "" : out.pieces[0].c_str());
    } else {
        // Must be set before vqb_sysmsg is called, which words the message from the current error
        // number.
        vqberrno = out.err;
        fprintf(stderr, msg(8, 1053, "File %s at line %d: %s\n"), st->path, out.lineNum, vqb_sysmsg());
    }
}

// Runs `fn` with the invoker's effective ids: a set-user-ID install reads
// the event file only where the invoker may.
template <typename Fn>
auto asInvoker(Fn fn) {
    // Remembers the effective ids for the way back. When they already equal the real ones nothing
    // is switched and `fn` simply runs.
    uid_t euid = geteuid();
    gid_t egid = getegid();
    bool switched = euid != getuid() || egid != getgid();
    // The group is changed first, while the effective user may still be privileged; after giving
    // that up, setegid could be refused. The way back runs in reverse, user before group, for the
    // same reason.
    if (switched && (setegid(getgid()) != 0 || seteuid(getuid()) != 0)) {
        // Not the invoker: nothing is read.
        if (seteuid(euid) != 0 || setegid(egid) != 0) {}
        // Makes the refusal look like a failed system call, -1 with errno, so that callers report
        // it with perror like a failed stat or open.
        errno = EPERM;
        return decltype(fn())(-1);
    }
    auto result = fn();
    if (switched) {
        // Restoring the ids can overwrite errno, which the callers still need for reporting a
        // failure of `fn`.
        int saved = errno;
        if (seteuid(euid) != 0 || setegid(egid) != 0) {
            // The ids cannot be restored: stay the invoker.
        }
        errno = saved;
    }
    return result;
}

}  // namespace

// A null list means no restriction and matches; a list holding nothing but its null end matches
// nothing.
int inNameList(const char *name, char **names) {
    if (names == nullptr) return 1;
    for (int i = 0; names[i] != nullptr; i++)
        if (strcmp(names[i], name) == 0) return 1;
    return 0;
}

// Follows the same rule for a null list, but lets equalHost_ decide whether two names mean the
// same host.
int inHostList(const char *host, char **names) {
    if (names == nullptr) return 1;
    for (int i = 0; names[i] != nullptr; i++)
        if (equalHost_(names[i], host)) return 1;
    return 0;
}

void displayEvent(const eventRec *rec, const histFilter *filter) {
    // Sets up the time zone before timeText runs, as the file search does.
    tzset();
    std::vector<std::string> pieces;
    if (!formatEvent(rec, filter, &pieces)) return;
    for (const std::string &p : pieces) prtLine(p.c_str());
}

int searchEventFile(histFilter *filter, int *found) {
    // The second entry, with a null name, ends the table. The value read into the first is freed
    // here on the paths that follow a successful read.
    confParamEnt keys[] = {{"VQB_SHAREDIR", nullptr}, {nullptr, nullptr}};
    const char *envDir = osInvokerEnv_("VQD_ENVDIR");
    // The configuration is read even when the filter names a file, so an unreadable one ends the
    // search in that case too.
    if (vq_readconfenv(keys, envDir != nullptr ? envDir : "/etc") < 0) {
        vq_perror("vq_readconfenv");
        return -1;
    }
    std::string path;
    if (filter->file != nullptr) {
        path = filter->file;
    } else {
        const char *cluster = vq_getclustername();
        if (cluster == nullptr) {
            free(keys[0].paramValue);
            vq_perror("vq_getclustername()");
            return -1;
        }
        if (strchr(cluster, '/') != nullptr) {
            // A cluster name is one path component.
            free(keys[0].paramValue);
            fprintf(stderr, "%s: %s\n", cluster, msg(8, 1099, "Bad cluster name"));
            return -1;
        }
        // With directory "/share" and cluster "c1" the path is "/share/c1/logdir/vqb.events". An
        // unset directory counts as empty and gives "/c1/logdir/vqb.events".
        path = std::string(keys[0].paramValue != nullptr ? keys[0].paramValue : "") + "/" + cluster +
               "/logdir/vqb.events";
    }
    free(keys[0].paramValue);
    if (path.size() > kPathMax) path.resize(kPathMax);

    struct stat st;
    // Runs under the invoker's ids, so a file the invoker cannot reach fails here with the
    // invoker's own error.
    if (asInvoker([&] { return stat(path.c_str(), &st); }) != 0) {
        perror(path.c_str());
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        fprintf(stderr, "%s: Not a regular file\n", path.c_str());
        return -1;
    }
    // Opening is a second access check, so it needs the invoker's ids as well. The descriptor
    // stays readable after the ids have been switched back.
    int fd = asInvoker([&] { return osOpenRegular_(path.c_str()); });
    if (fd < 0) {
        perror(path.c_str());
        return -1;
    }
    // Holds a pointer into `path`, which must not be changed from here until the scan is over.
    ScanState state{filter, path.c_str(), 0};
    tzset();
    // A read that fails ends the search as a failure: what was read before
    // it has been printed, and the history is not known to be whole.
    if (scanEventFile_(fd, scanFilter, scanSink, &state, 0, scanWants) < 0) {
        // Taken before the flush, which may set errno itself.
        const int readErr = errno;
        fflush(stdout);
        vqberrno = VQBE_SYS_CALL;
        fprintf(stderr, msg(8, 1053, "File %s at line %d: %s\n"), path.c_str(), 0, strerror(readErr));
        close(fd);
        // Reported on failure too, since records may have been printed before the read broke off.
        if (found != nullptr) *found = state.found;
        return -1;
    }
    close(fd);
    fflush(stdout);
    // Finding nothing is a message, not an error: the result is still 0. The calendar kind stays
    // silent and has its caller look at `found`.
    if (!state.found && filter->kind != HIST_CALENDAR)
        fputs(msg(8, 1054, "No matching event found\n"), stderr);
    if (found != nullptr) *found = state.found;
    return 0;
}

int sysHist(int argc, char **argv, int kind) {
    histFilter filter{};
    filter.kind = kind;
    std::string file;
    char *opt;
    while ((opt = myGetOpt(argc, argv, "t:f:")) != nullptr) {
        switch (opt[0]) {
            case 'f':
                // A long name given by the user is refused, whereas searchEventFile would cut it
                // to 255 characters and look for a different file.
                if (strlen(optarg) > kPathMax) {
                    fprintf(stderr, msg(8, 1051, "%s: File name too long\n"), optarg);
                    return -1;
                }
                file = optarg;
                // Points into the local string, which lives until the search returns. A repeated
                // -f replaces the text and sets the pointer again, so the last one counts.
                filter.file = file.data();
                break;
            case 't': {
                time_t window[2];
                if (getBEtime(optarg, 't', window) < 0) {
                    vq_perror(optarg);
                    return -1;
                }
                filter.start = window[0];
                filter.end = window[1];
                break;
            }
            default:
                return -2;
        }
    }
    // Relies on the numeric order of the kinds, with HIST_QUEUE the lowest and HIST_ALL the
    // highest accepted.
    if (kind < HIST_QUEUE || kind > HIST_ALL) {
        fputs(msg(8, 1052, "Unknown operation code\n"), stderr);
        return -2;
    }
    // These histories have no names to select by, so a leftover operand is a usage error.
    if ((kind == HIST_HBD || kind == HIST_ALL) && optind < argc) return -2;
    std::vector<char *> names;
    if (kind == HIST_QUEUE || kind == HIST_HOST) {
        char **got = nullptr;
        int all = 0;
        int count = getNames(argc, argv, optind, &got, &all, "queueC");
        // Copies the pointers, not the names, and adds the null end that inNameList and inHostList
        // look for. Without names, or when all are asked for, the filter keeps its null list and
        // everything of that kind matches.
        if (!all && count > 0) {
            names.assign(got, got + count);
            names.push_back(nullptr);
            filter.names = names.data();
        }
    }
    int found = 0;
    return searchEventFile(&filter, &found);
}
