// qzbook: lists the advance reservations of the batch system in short, long
// or wide form, with the weekly planners of chosen hosts after the list (-p,
// -z), or the reservation policies with -c.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/conf/line_reader.h"
#include "base/runtime/hash_table.h"
#include "base/runtime/i18n.h"
#include "base/runtime/option_scanner.h"
#include "base/runtime/std_fds.h"
#include "base/runtime/str_util.h"
#include "base/runtime/twobyte.h"
#include "batch/core/batch_errno.h"
#include "batch/core/host_util.h"
#include "batch/core/vqb_init.h"
#include "batch/rsv/rsv_query.h"
#include "batch/core/condensed_hosts.h"
#include "cmd/qzbook/rsv_print.h"
#include "cmd/qzbook/weekly_planners.h"
#include "cmd/support/stdout_check.h"
#include "cmd/support/version.h"

namespace {

const int E_BAD_ARG = 35;
const int E_NOMEM = 55;
const int E_BAD_HOST = 238;
const int E_NO_POLICY = 208;

// Longest policy name an operand may give.
const size_t kPolicyNameMax = 60;

struct Options {
    bool longForm = false, wide = false, policy = false, planner = false, onlyReserved = false, version = false;
    int plannerCount = 0;
};

[[noreturn]] void usage(const char *prog) {
    fprintf(stderr, "%s", _i18n_msg_get(vq_catd, 33, 5000, "Usage"));
    fprintf(stderr, ": %s [-l | -w] [-p all | -p \"host_name...\"]\n", prog);
    fprintf(stderr, "       %s [-l | -w] [-z all | -z \"host_name...\"]\n", prog);
    fprintf(stderr, "       %s [-c all | -c \"policy_name...\"]\n", prog);
    fprintf(stderr, "       %s [-h | -V]\n", prog);
    exit(255);
}

// True when a blank-separated word of the text is exactly "all".
bool hasAllWord(const char *text) {
    std::string copy(text);
    char *cursor = copy.data();
    while (char *word = getNextWord_(&cursor)) {
        if (strcmp(word, "all") == 0) return true;
    }
    return false;
}

// Enters the hosts of a -p or -z argument in the selected-host table; sets
// *allHosts when one of its words is "all" (a host name that merely holds
// the letters, such as "smallhost", is a host). Ends the program on a bad
// host.
void selectHosts(const char *prog, const char *arg, hashTable *selected, bool *allHosts) {
    if (hasAllWord(arg)) {
        *allHosts = true;
        return;
    }
    std::string copy(arg);
    char *cursor = copy.data();
    char **names = nullptr;
    int count = 0;
    while (char *word = getNextWord2_(&cursor)) {
        int err = 0;
        std::string w(word);
        char **got = expandCondensedHosts(w.c_str(), &count, _vqb_maxAskedHosts, &err);
        if (got == nullptr) {
            vqberrno = err;
            vqb_perror((std::string(prog) + ": " + w).c_str());
            exit(255);
        }
        names = got;
    }
    for (int i = 0; i < count; i++) {
        char *official = generateHostOfficialName(names[i]);
        std::string key;
        if (official != nullptr) {
            key = official;
            free(official);
        } else if (strchr(names[i], '@') != nullptr) {
            key = names[i];  // a host of another cluster, as written
        } else {
            vqberrno = E_BAD_HOST;
            vqb_perror((std::string(prog) + ": " + names[i]).c_str());
            exit(255);
        }
        int isNew = 0;
        hashEnt *ent = h_addEnt_(selected, key.c_str(), &isNew);
        if (ent != nullptr && isNew) {
            auto *rec = static_cast<rsvHostRec *>(calloc(1, sizeof(rsvHostRec)));
            if (rec == nullptr) {
                vqberrno = E_NOMEM;
                vqb_perror(prog);
                exit(255);
            }
            ent->hData = rec;
        }
    }
    for (int i = 0; i < count; i++) free(names[i]);
    free(names);
}

// Collects the policy names from the operands at `first`; bit 0x1 of *flags
// asks for every policy. -1 with batch error 35 and *badIndex for an operand
// over 60 characters.
char **g_policyNames = nullptr;

int getName(int argc, char **argv, int first, char ***names, int *flags, int *badIndex) {
    free(g_policyNames);
    g_policyNames = nullptr;
    *flags = 0;
    *names = nullptr;
    if (first >= argc) {
        *flags |= RSV_POLICY_ALL;
        return 0;
    }
    size_t room = 16;
    g_policyNames = static_cast<char **>(calloc(room, sizeof(char *)));
    int count = 0;
    for (int i = first; i < argc; i++) {
        if (strcmp(argv[i], "all") == 0) {
            *flags |= RSV_POLICY_ALL;
            return 0;
        }
        if (strlen(argv[i]) > kPolicyNameMax) {
            vqberrno = E_BAD_ARG;
            *badIndex = i;
            return -1;
        }
        if (g_policyNames == nullptr) break;
        if (repeatedName(argv[i], g_policyNames, count)) continue;
        if (static_cast<size_t>(count) == room) {
            auto **bigger = static_cast<char **>(realloc(g_policyNames, room * 2 * sizeof(char *)));
            if (bigger == nullptr) break;  // the names collected so far
            g_policyNames = bigger;
            room *= 2;
        }
        g_policyNames[count++] = argv[i];
    }
    *names = g_policyNames;
    return count;
}

void releaseReservations(rsvInfoEnt *entries, int count) {
    XDR x;
    xdrmem_create(&x, nullptr, 0, XDR_FREE);
    VQDHeader hdr{};
    hdr.version = 27;
    for (int i = 0; i < count; i++) xdr_rsvInfoEnt(&x, &entries[i], &hdr);
    free(entries);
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
    _i18n_end(vq_catd);

    PlannerSelection &sel = plannerSelection();
    h_initTab_(&sel.selected, 37);
    Options o;
    int wideCount = 0;
    int c;
    while ((c = getopt(argc, argv, "cp:z:lhVw")) != -1) {
        switch (c) {
            case 'l':
                o.longForm = true;
                break;
            case 'w':
                if (++wideCount > 1) usage(argv[0]);
                o.wide = true;
                break;
            case 'p':
            case 'z':
                if (o.policy) usage(argv[0]);
                o.planner = true;
                if (c == 'z') o.onlyReserved = true;
                o.plannerCount++;
                selectHosts(argv[0], optarg, &sel.selected, &sel.allHosts);
                break;
            case 'c':
                if (o.planner) usage(argv[0]);
                o.policy = true;
                break;
            case 'h':
                fprintf(stderr, "%s", _i18n_msg_get(vq_catd, 33, 5000, "Usage"));
                fprintf(stderr, ": %s [-l | -w] [-p all | -p \"host_name...\"]\n", argv[0]);
                fprintf(stderr, "       %s [-l | -w] [-z all | -z \"host_name...\"]\n", argv[0]);
                fprintf(stderr, "       %s [-c all | -c \"policy_name...\"]\n", argv[0]);
                fprintf(stderr, "       %s [-h | -V]\n", argv[0]);
                exit(0);
            case 'V':
                o.version = true;
                break;
            default:
                usage(argv[0]);
        }
    }
    if (optind < argc && !o.policy) usage(argv[0]);
    if (o.version) cmdPrintVersion(argv[0]);
    if (o.wide && o.longForm) usage(argv[0]);
    if (o.plannerCount > 1) usage(argv[0]);
    if (o.policy && (o.wide || o.longForm)) usage(argv[0]);

    if (o.policy) {
        char **names = nullptr;
        int flags = 0, bad = 0;
        int n = getName(argc, argv, optind, &names, &flags, &bad);
        if (n < 0) {
            vqb_perror(argv[bad]);
            exit(255);
        }
        int numPolicies = 0;
        int numNames = n;
        rsvPolicyInfoEnt *policies = vqb_reservationPolicy(&numNames, names, &numPolicies, flags);
        if (policies == nullptr && vqberrno != 0) {
            if (vqberrno == E_NO_POLICY && names != nullptr && numNames >= 0 && numNames < n) {
                vqb_perror(names[numNames]);
            } else {
                vqb_perror(argv[0]);
            }
            exit(255);
        }
        printRsvPolicies(numPolicies, policies);
        return 0;
    }

    int numRsvs = 0;
    rsvInfoEnt *rsvs = vqb_reservationinfo(nullptr, &numRsvs, 0);
    if (rsvs == nullptr && vqberrno != 0) {
        vqb_perror(argv[0]);
        exit(255);
    }
    if (o.wide) {
        printRsvWide(numRsvs, rsvs);
    } else {
        printRsvList(numRsvs, rsvs, o.longForm ? 1 : 0);
    }
    if (numRsvs > 0 && o.planner) {
        buildWeeklyPlanners(numRsvs, rsvs);
        printWeeklyPlanners(o.onlyReserved ? 1 : 0);
    }
    releaseReservations(rsvs, numRsvs);
    h_freeTab_(&sel.selected, free);
    return 0;
}
