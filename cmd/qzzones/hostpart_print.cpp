/*
 * Prints host partitions in name order, each with its hosts and tables of its share accounts.
 * printHostPartitions sorts the array in place, then for each partition groupAccounts collects the
 * accounts by parent path and printShareAccounts prints the table of a group. Grouping cuts the
 * account paths in the records down to bare names, so the entries are good for one printing: a
 * second would find no parents to group by.
 */
#include "cmd/qzzones/hostpart_print.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/runtime/i18n.h"

namespace {

const char *msg(int set, int num, const char *text) { return _i18n_msg_get(vq_catd, set, num, text); }

// One group of share accounts: the accounts with one parent path.
struct AccountGroup {
    // Ends with its slash, as in "/top/"; empty for a path without a parent.
    std::string parent;
    // Point into the partition's own users array, which must stay in place while the group is
    // used.
    std::vector<hostPartShareAcct *> accounts;
};

void printShareAccounts(const AccountGroup &group) {
    for (hostPartShareAcct *a : group.accounts) {
        if (a->user == nullptr || a->user[0] == '\0') continue;
        printf("%-11s %5d %11.3f", a->user, a->shares, static_cast<double>(a->priority));
        if (strcmp(a->user, "default") == 0) {
            printf("      -        -          -         -           -\n");
            continue;
        }
        if (a->runTime < 0) a->runTime = 0;
        printf("%6d   %6d %11.1f %8d %11.3f\n", a->started, a->reserved, static_cast<double>(a->cpuTime), a->runTime,
               static_cast<double>(a->adjustment));
    }
}

// Splits each account path into its parent path and its own name (trailing
// slashes stay with the name) and groups the accounts by parent, in order of
// first appearance.
std::vector<AccountGroup> groupAccounts(hostPartInfoEnt &part) {
    std::vector<AccountGroup> groups;
    std::unordered_map<std::string, size_t> index;
    for (int i = 0; i < part.numUsers; i++) {
        hostPartShareAcct &a = part.users[i];
        std::string path = a.user ? a.user : "";
        // Slashes at the end are passed over before the separating one is sought: "/top/dev/"
        // gives the parent "/top/" and the name "dev/". A path of slashes alone is all name, with
        // an empty parent.
        size_t end = path.size();
        while (end > 0 && path[end - 1] == '/') end--;
        size_t slash = end == 0 ? std::string::npos : path.rfind('/', end - 1);
        std::string parent = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
        std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        char *own = strdup(name.c_str());
        if (own == nullptr) {
            perror("calloc");
            exit(255);
        }
        free(a.user);
        a.user = own;
        auto it = index.find(parent);
        if (it == index.end()) {
            // Stores the group's position, not its address, which would go stale when the vector
            // grows.
            index.emplace(parent, groups.size());
            groups.push_back({parent, {&a}});
        } else {
            groups[it->second].accounts.push_back(&a);
        }
    }
    return groups;
}

}  // namespace

void sortHostPartitions(hostPartInfoEnt *parts, int count) {
    // Shell sort: five entries are passed with gaps 2 and 1. Whole records are swapped, so their
    // pointers move along, and equal names end an inner run since only a greater one is moved.
    for (int gap = count / 2; gap > 0; gap /= 2) {
        for (int i = gap; i < count; i++) {
            for (int j = i - gap; j >= 0 && strcmp(parts[j].hostPart, parts[j + gap].hostPart) > 0; j -= gap) {
                hostPartInfoEnt t = parts[j];
                parts[j] = parts[j + gap];
                parts[j + gap] = t;
            }
        }
    }
}

void printHostPartitions(hostPartInfoEnt *parts, int count, int recursive) {
    if (count > 1) sortHostPartitions(parts, count);
    for (int p = 0; p < count; p++) {
        hostPartInfoEnt &part = parts[p];
        if (part.hostPart[0] != '\0') fputs(msg(8, 1753, "HOST_PARTITION_NAME"), stdout);
        printf(":  %-12s\n", part.hostPart);
        if (part.hostList != nullptr && part.hostList[0] != '\0') {
            printf("%s:  %s\n", msg(33, 2403, "HOSTS"), part.hostList);
        } else {
            fputs(msg(8, 1755, "HOSTS:  all local hosts used by the batch system\n"), stdout);
        }
        std::vector<AccountGroup> groups = groupAccounts(part);
        for (size_t g = 0; g < groups.size(); g++) {
            if (g > 0 && !recursive) break;
            printf("\n%s: %s\n", msg(8, 1756, "SHARE_INFO_FOR"), groups[g].parent.c_str());
            printf("%s\n", msg(8, 1757, "USER/GROUP   SHARES  PRIORITY  STARTED  RESERVED  CPU_TIME  RUN_TIME   ADJUST"));
            printShareAccounts(groups[g]);
        }
        if (p + 1 < count) printf("\n");
    }
}
