/*
 * Reads a host partition section into a record and files it in the working table of hostsReader_.
 * do_hPartition checks the name first, then settles the host list (exclusions, then group
 * expansion) and last the user shares, returning 0 at the first step that fails. The half-built
 * record sits in a partGuard, so an early return releases whatever it holds so far. addHpart ends
 * the path by moving the record's pointers into a heap record and zeroing the source, which leaves
 * the guard nothing to free. The ignore and noMemory helpers log, set vqberrno and return 0 in one
 * step.
 */
#include "batchconf/usershosts/host_partition.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/conf/cond_reader.h"
#include "base/conf/section_reader.h"
#include "base/runtime/log.h"
#include "batch/core/batch_errno.h"
#include "batchconf/paramsqueues/hvalues_reader.h"
#include "batchconf/paramsqueues/share_list.h"
#include "batchconf/usershosts/conf_msg.h"
#include "batchconf/usershosts/group_expand.h"
#include "batchconf/usershosts/group_members.h"
#include "batchconf/usershosts/host_exclusions.h"
#include "batchconf/usershosts/hosts_reader.h"
#include "batchconf/usershosts/implicit_groups.h"
#include "batchconf/usershosts/member_tests.h"
#include "batchconf/usershosts/section_start.h"

namespace {

const char *kFn = "do_hPartition";
const char *kSection = " in section Hostpartition ending";
const int E_NOMEM = 55;
const int E_IGNORED = 98;

// These index keys[] in do_hPartition, so their order must match the order of its initializers.
enum { K_NAME, K_HOSTS, K_SHARES };

// The partition being read, released unless it was handed to addHpart.
struct partGuard {
    hostPartInfoEnt part{};
    partGuard() { initHpartInfo(&part); }
    ~partGuard() { freeHpartInfo(&part); }
};

// The format gets function, file and line, and a fourth value only when a name is given. Its
// conversions must match that, or the variadic call reads a value that was not passed.
int ignore(const char *text, const char *fname, int line, const char *name = nullptr, int level = LOG_ERR) {
    if (name)
        vq_syslog(level, text, kFn, fname, line, name);
    else
        vq_syslog(level, text, kFn, fname, line);
    vqberrno = E_IGNORED;
    return 0;
}

int noMemory() {
    vq_syslog(LOG_ERR, MSG_FAILED_M, kFn, "malloc");
    vqberrno = E_NOMEM;
    return 0;
}

}  // namespace

void initHpartInfo(hostPartInfoEnt *p) {
    if (p) memset(p, 0, sizeof(*p));
}

// Pointers are cleared after release and numUsers is reset, so a second call on the same record
// frees nothing. That second call happens when addHpart fails: it releases the contents, and then
// the partGuard of do_hPartition runs. The name in hostPart is left as it is.
void freeHpartInfo(hostPartInfoEnt *p) {
    if (!p) return;
    free(p->hostList);
    for (int i = 0; i < p->numUsers && p->users; i++) free(p->users[i].user);
    free(p->users);
    free(p->configuredHosts);
    p->hostList = nullptr;
    p->users = nullptr;
    p->numUsers = 0;
    p->configuredHosts = nullptr;
}

// The table holds pointers to separately allocated records, so growing it moves the pointers while
// each record keeps its address.
int addHpart(hostPartInfoEnt *partition, const char *, int *) {
    hostsReaderState &st = hostsReader_;
    if (!partition) return 0;
    if (st.numofhparts == st.hpartCapacity) {
        int capacity = st.hpartCapacity == 0 ? 5 : st.hpartCapacity * 2;
        auto **bigger = static_cast<hostPartInfoEnt **>(
            realloc(st.hpartList, static_cast<size_t>(capacity) * sizeof(hostPartInfoEnt *)));
        // realloc leaves the old block intact on failure, so hpartList is overwritten only after
        // this test and the existing partitions stay reachable.
        if (!bigger) {
            vq_syslog(LOG_ERR, MSG_FAILED_M, "addHpart", "realloc");
            freeHpartInfo(partition);
            vqberrno = E_NOMEM;
            return 0;
        }
        // Stored before the record is allocated: the old list may already have moved, so the state
        // must be right even if the malloc below fails.
        st.hpartList = bigger;
        st.hpartCapacity = capacity;
    }
    auto *rec = static_cast<hostPartInfoEnt *>(malloc(sizeof(hostPartInfoEnt)));
    if (!rec) {
        vq_syslog(LOG_ERR, MSG_FAILED_M, "addHpart", "malloc");
        freeHpartInfo(partition);
        vqberrno = E_NOMEM;
        return 0;
    }
    *rec = *partition;
    // The copy above is shallow, so both records hold the same pointers until this clears the
    // source. Without it the caller's partGuard would free texts the table now owns.
    memset(partition, 0, sizeof(*partition));
    st.hpartList[st.numofhparts++] = rec;
    return 1;
}

int do_hPartition(confHandle *conf, const char *fname, int *lineNum, int options) {
    if (!conf || !lineNum) return 0;
    if (!fname) fname = "";
    char *line = sectionFirstLine_(conf, kFn, fname, lineNum, "hostpartition");
    if (!line) return 0;
    // Only the first line decides the form: with no '=' in it the section cannot be KEY = VALUE
    // lines and is skipped whole.
    if (!strchr(line, '='))
        return skipSection_(
            conf, kFn, fname, lineNum, "hostpartition", LOG_ERR,
            CONF_MSG(13, 5204,
                     "%s: File %s at line %d: Vertical format not supported; use horizontal format; "
                     "section ignored"));
    confKeyEnt keys[] = {{"HPART_NAME", nullptr, -1},
                         {"HOSTS", nullptr, -1},
                         {"USER_SHARES", nullptr, -1},
                         {nullptr, nullptr, -1}};
    // The values are freed only on return, so name and shares may point straight into keys[] until
    // then.
    struct keyGuard {
        confKeyEnt *k;
        ~keyGuard() { freekeyval(k); }
    } kg{keys};
    if (readHvalues_conf(keys, line, conf, fname, lineNum, 0, "hostpartition") < 0)
        return ignore(
            CONF_MSG(13, 5205,
                     "%s: File <%s> in section <HostPartition> ending at line <%d>: Incorrect section; "
                     "ignored"),
            fname, *lineNum);
    const char *name = keys[K_NAME].val;
    if (!name || !name[0])
        return ignore(
            CONF_MSG(13, 5206,
                     "%s: File %s in section HostPartition ending at line %d: Host partition name is not "
                     "given; ignoring section"),
            fname, *lineNum);
    if (strpbrk(name, " \t"))
        return ignore(
            CONF_MSG(13, 5207,
                     "%s: File <%s> in section <HostPartition> ending at line <%d>: Host partition name <%s> "
                     "has a space; ignoring section"),
            fname, *lineNum, name);
    // The comparison is exact: "all" is refused, while "All" or "all2" passes this test.
    if (strcmp(name, "all") == 0 || strcmp(name, "default") == 0 || strcmp(name, "others") == 0)
        return ignore(
            CONF_MSG(13, 5208,
                     "%s: File <%s> in section <HostPartition> ending at line <%d>: Host partition name <%s> "
                     "conflicts whith reserved word <all/default/others>; ignoring section"),
            fname, *lineNum, name);
    // Logged directly because ignore has no slot for the offending character; the batch error and
    // return value are the same.
    if (const char *bad = strpbrk(name, "[]")) {
        vq_syslog(
            LOG_ERR,
            CONF_MSG(
                13, 6223,
                "%s: File %s at line %d:  Invalid character <%c> is used in partation name <%s>. Ignoring "
                "line."),
            kFn, fname, *lineNum, *bad, name);
        vqberrno = E_IGNORED;
        return 0;
    }
    if (isHostName(name) || findHostGroup(name))
        return ignore(
            CONF_MSG(13, 5209,
                     "%s: File %s in section HostPartition ending at line %d: Host partition name <%s> "
                     "conflicts with host name or other group name; ignoring section"),
            fname, *lineNum, name);
    if (strlen(name) >= HPART_NAME_LIMIT)
        return ignore(
            CONF_MSG(13, 5210,
                     "%s: File %s in section HostPartition ending at line %d: Host partition name <%s> too "
                     "long; ignoring section"),
            fname, *lineNum, name);
    // The earlier partition of that name stays in the table and the later section is dropped.
    if (findHpart(name))
        return ignore(
            CONF_MSG(13, 5211,
                     "%s: File %s at line %d: Host partition name <%s> multiply specified; ignoring line"),
            fname, *lineNum, name);
    // Host groups and partitions count against one limit: with 3 groups and 2 partitions the sum
    // is 5, and a new partition is taken only while 5 is below MAX_HOST_GROUPS.
    int groups = hostsReader_.numofhgroups + hostsReader_.numofhparts;
    if (groups >= MAX_HOST_GROUPS) {
        vq_syslog(LOG_ERR,
                  CONF_MSG(13, 5212,
                           "%s: File %s at line %d: Number of host group and host partition  <%d> is equal "
                           "to or greater "
                           "than MAX_GROUPS <%d>; ignoring host partition <%s>"),
                  kFn, fname, *lineNum, groups, MAX_HOST_GROUPS, name);
        vqberrno = E_IGNORED;
        return 0;
    }
    partGuard pg;
    hostPartInfoEnt &part = pg.part;
    snprintf(part.hostPart, sizeof(part.hostPart), "%s", name);
    // A missing or empty HOSTS is read as "all".
    std::string hosts = keys[K_HOSTS].val && keys[K_HOSTS].val[0] ? keys[K_HOSTS].val : "all";
    // hosts is the text that gets expanded, written the one kept as configuredHosts. They part
    // when exclusions are resolved: for "all ~hostA" hosts becomes the explicit list, while
    // written keeps the '~' form less any words the resolver refused.
    std::string written = hosts;
    // Taken before hosts is replaced, because the branch further down depends on whether a '~' was
    // written, not on whether one is left.
    bool tilde = hosts.find('~') != std::string::npos;
    if (tilde && !(options & 0x8)) {
        vq_syslog(LOG_DEBUG, "resolveBatchNegHosts in do_hPartition: '%s':the string is '%s'", name,
                  hosts.c_str());
        char *resolved = nullptr;
        // The resolver may change this text through the pointer, so it gets a heap copy of its
        // own. The copy is read back and freed before rc is looked at, which covers the failure
        // returns too.
        char *copy = strdup(written.c_str());
        if (!copy) return noMemory();
        int rc = resolveBatchNegHosts(hosts.c_str(), &resolved, 0, &copy, 0);
        if (copy) written = copy;
        free(copy);
        if (rc > 0) {
            vq_syslog(LOG_DEBUG,
                      "resolveBatchNegHosts in do_hPartition: '%s':the string is replaced with '%s'", name,
                      resolved);
            hosts = resolved;
        } else if (rc == 0) {
            vq_syslog(
                LOG_WARNING,
                CONF_MSG(13, 5460,
                         "%s: File %s at line %d: there are no hosts found to exclude, replaced with '%s'"),
                kFn, fname, *lineNum, resolved);
            // Batch error 98 is set here although reading goes on, so a caller must judge success
            // by the return value and not by vqberrno.
            vqberrno = E_IGNORED;
            hosts = resolved;
        } else if (rc == -1) {
            // A negative rc comes without a result text, so this branch and the ones after it
            // return without freeing resolved.
            vqberrno = E_NOMEM;
            return 0;
        } else if (rc == -4) {
            return ignore(
                CONF_MSG(13, 5108, "%s: File %s at line %d: Invalid regular expression <%s>; ignoring line"),
                fname, *lineNum, hosts.c_str(), LOG_WARNING);
        } else {
            // Both -2 and -3 end as an ignored section; -3 first gets a message of its own, saying
            // that the exclusions removed every host.
            if (rc == -3)
                vq_syslog(
                    LOG_WARNING,
                    CONF_MSG(13, 5461, "%s: '%s': '%s' The result is that all the hosts are to be excluded."),
                    kFn, name, hosts.c_str());
            return ignore(
                CONF_MSG(13, 5108, "%s: File %s at line %d: No valid member in group <%s>; ignoring line"),
                fname, *lineNum, name, LOG_WARNING);
        }
        free(resolved);
    }
    // A list written with '~' goes to the other branch even if it still contains "all", as it does
    // when option 0x8 leaves "all ~hostA" unresolved.
    if (searchAll(hosts.c_str()) && !tilde) {
        // A partition over all hosts is accepted only while the table is empty, since any
        // partition already there would share hosts with it.
        if (hostsReader_.numofhparts > 0)
            return ignore(
                CONF_MSG(13, 5214,
                         "%s: File %s in section HostPartition ending at line %d: Hosts are repeatedly used; "
                         "ignoring section"),
                fname, *lineNum);
        part.hostList = strdup(hosts.c_str());
        part.configuredHosts = strdup("all");
        if (!part.hostList || !part.configuredHosts) return noMemory();
    } else {
        // Set before the call because parseGroups receives the address of this field and may work
        // on the text; the guard frees whatever it holds afterwards.
        part.configuredHosts = strdup(written.c_str());
        if (!part.configuredHosts) return noMemory();
        part.hostList = parseGroups(hosts.c_str(), fname, lineNum, kSection, IMPLICIT_PART_HOSTS, options,
                                    &part.configuredHosts);
        if (!part.hostList) {
            // vqberrno is read straight after parseGroups, before another call can change it. A
            // failure that is neither lack of memory nor the group limit gets no further message
            // here.
            if (vqberrno == E_NOMEM) {
                vq_syslog(LOG_ERR, MSG_FAILED_M, kFn, "malloc");
            } else if (hostsReader_.numofhgroups + hostsReader_.numofhparts >= MAX_HOST_GROUPS) {
                vq_syslog(
                    LOG_ERR,
                    CONF_MSG(
                        13, 5217,
                        "do_hPartition: Number of host group and host partition <%d> is equal to or greater "
                        "than MAX_GROUPS <%d>; ignoring host partition <%s>"),
                    hostsReader_.numofhgroups + hostsReader_.numofhparts, MAX_HOST_GROUPS, name);
            }
            return 0;
        }
    }
    const char *shares = keys[K_SHARES].val && keys[K_SHARES].val[0] ? keys[K_SHARES].val : nullptr;
    // The first character that is not a blank must be '['. "[userA, 10]" passes and "userA, 10" is
    // refused, as is a value of blanks only. A missing USER_SHARES skips this test and reaches the
    // parser as an empty text.
    if (shares && shares[strspn(shares, " \t")] != '[')
        return ignore(
            CONF_MSG(13, 6283,
                     "%s: File %s in section HostPartition ending at line %d: USER_SHARES syntax not valid. "
                     "<%s> in USER_SHARES has missing or mismatched square brackets; ignoring section"),
            fname, *lineNum, shares);
    char **names = nullptr;
    int *values = nullptr;
    int n =
        vqb_parseShares(shares ? shares : "", fname, lineNum, &names, &values, kSection, nullptr, options);
    if (n < 0) {
        vqberrno = E_NOMEM;
        return 0;
    }
    if (n == 0)
        return ignore(
            CONF_MSG(13, 5218,
                     "%s: File %s in section HostPartition ending at line %d: No valid host and/or user are "
                     "defined; ignoring section"),
            fname, *lineNum);
    part.users = static_cast<hostPartShareAcct *>(calloc(static_cast<size_t>(n), sizeof(hostPartShareAcct)));
    if (!part.users) {
        // The names have not been moved into the record yet, so strings and array are both
        // released here.
        freeStringArray(names, n);
        free(values);
        return noMemory();
    }
    for (int i = 0; i < n; i++) {
        // The record takes over each name string without copying it, which is why only the outer
        // array is freed after the loop.
        part.users[i].user = names[i];
        part.users[i].shares = values[i];
    }
    // freeHpartInfo walks numUsers entries, so the count must equal the number of names moved in.
    part.numUsers = n;
    free(names);
    free(values);
    // On success part comes back zeroed and on failure emptied, so the guard's release that
    // follows is harmless either way.
    return addHpart(&part, fname, lineNum);
}
