/*
 * Reads the cluster configuration file into the shared record cConf: administrators, hosts and
 * resource maps. vq_readcluster_ex empties the record of the previous read, then goes from one
 * Begin line to the next and hands each section to its own reader. Administrator sections pass
 * through do_Manager, getClusAdmins, getAdmins and setAdmins, which gather names in the static cf
 * and merge them into cf.clinfo. Host sections get a private copy of the caller's information
 * record, with its resources reordered. Since cConf and cf are static, a result lasts only until
 * the next read.
 */
#include "base/conf/cluster_file.h"

#include <cstdlib>
#include <cstring>
#include <grp.h>
#include <memory>
#include <string>
#include <strings.h>

#include "base/conf/cluster_hosts.h"
#include "base/conf/conf_msg.h"
#include "base/conf/line_reader.h"
#include "base/conf/resource_map.h"
#include "base/conf/section_reader.h"
#include "base/hosts/host_topology.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/os_shim.h"
#include "base/runtime/str_util.h"
#include "base/runtime/vq_errno.h"
#include "base/wire/user_identity.h"

namespace {

const char *const kFn = "vq_readcluster";
const char *const forWhat = "for VQD administrator";

// State kept between the section readers of one read and from one read to the next. cConf->clinfo
// points at clinfo in here, so that part of the result is not a heap block of its own.
struct ClusterFileState {
    clusterInfo clinfo;
    admins list;  // the administrator list under construction
    int capacity = 0;
    // Name of the last administrator section installed; getClusAdmins compares it with the current
    // one to choose how to merge. It outlives a read, which does no harm: the record starts empty
    // then, so a merge joins the new names with nothing.
    char lastSecName[40] = "";
};
ClusterFileState cf;

// Builds the administrator list of a section's value. A value holding a word
// too long for the word reader gives no names at all.
admins *getAdmins(const char *value, int lookup) {
    // The list is shared by all calls, so the names of the previous section have to go before new
    // ones are gathered.
    freeAdmins_(&cf.list);
    std::string text = value != nullptr ? value : "";
    int words = 0;
    {
        // A null from the word reader can mean the end of the text or a failure. Clearing vqerrno
        // first tells the two apart; the old value comes back only when the count succeeded.
        const int saved = vqerrno;
        vqerrno = 0;
        char *cursor = text.data();
        while (getNextWord_(&cursor) != nullptr) ++words;
        if (vqerrno != 0) return &cf.list;
        vqerrno = saved;
    }
    if (words == 0) return &cf.list;
    cf.list.adminIds = static_cast<int *>(calloc(static_cast<size_t>(words), sizeof(int)));
    cf.list.adminGIds = static_cast<int *>(calloc(static_cast<size_t>(words), sizeof(int)));
    cf.list.adminNames = static_cast<char **>(calloc(static_cast<size_t>(words), sizeof(char *)));
    if (cf.list.adminIds == nullptr || cf.list.adminGIds == nullptr || cf.list.adminNames == nullptr) {
        logAllocFailed_("getAdmins", "malloc");
        freeAdmins_(&cf.list);
        vqerrno = 23;
        return &cf.list;
    }
    // The word count is just the starting size: a group can bring more names than the one word
    // that named it, which is why putInLists gets the capacity by address. Two words, a user and a
    // group of three, give four names.
    cf.capacity = words;
    char *cursor = text.data();
    char *w;
    while ((w = getNextWord_(&cursor)) != nullptr) {
        std::string word = w;
        struct group *gr = nullptr;
        // A user name wins over a group of the same name. With lookup 0 no group is looked up and
        // each word goes in as it stands.
        if (lookup && getpwvqduser_(word.c_str()) == nullptr) gr = getgrnam(word.c_str());
        if (gr != nullptr) {
            for (char **m = gr->gr_mem; m != nullptr && *m != nullptr; ++m) {
                std::string member = *m;
                if (putInLists(member.c_str(), &cf.list, &cf.capacity, forWhat) < 0) return &cf.list;
            }
            continue;
        }
        // A negative answer ends the gathering, but the names collected up to here are still
        // handed back and used.
        if (putInLists(word.c_str(), &cf.list, &cf.capacity, forWhat) < 0) break;
    }
    return &cf.list;
}

// Installs the list in the cluster record: mode 1 appends it to the record's
// administrators, mode 2 puts it before them, mode 3 replaces them. 0, or -1
// when memory runs out (the record keeps its list).
int setAdmins(const admins *list, int mode) {
    clusterInfo &ci = cf.clinfo;
    // Upper bound for the merged list, before duplicates drop out. The extra slot keeps the calloc
    // size above zero when both lists are empty.
    const size_t room = static_cast<size_t>(ci.nAdmins) + static_cast<size_t>(list->nAdmins);
    auto *ids = static_cast<int *>(calloc(room + 1, sizeof(int)));
    auto **names = static_cast<char **>(calloc(room + 1, sizeof(char *)));
    int count = 0;
    bool ok = ids != nullptr && names != nullptr;
    // Does nothing once an allocation has failed, so the callers need no check between steps. With
    // unique set, a name already copied is passed over, and its first position and id stay.
    auto add = [&](const char *name, int id, bool unique) {
        if (!ok || (unique && isInlist(names, name, count))) return;
        names[count] = putstr_(name);
        if (names[count] == nullptr) {
            ok = false;
            return;
        }
        ids[count++] = id;
    };
    auto addRecord = [&](bool unique) {
        for (int i = 0; i < ci.nAdmins; ++i) add(ci.admins[i], ci.adminIds[i], unique);
    };
    auto addList = [&](bool unique) {
        for (int i = 0; i < list->nAdmins; ++i) add(list->adminNames[i], list->adminIds[i], unique);
    };
    // With a record of a, b and a list of b, c: mode 1 gives a, b, c; mode 2 gives b, c, a; mode 3
    // gives b, c. Only the part added second is checked for duplicates.
    if (mode == 1) {
        addRecord(false);
        addList(true);
    } else if (mode == 2) {
        addList(false);
        addRecord(true);
    } else {
        addList(false);
    }
    if (!ok) {
        logAllocFailed_("setAdmins", "malloc");
        for (int i = 0; i < count; ++i) free(names[i]);
        free(names);
        free(ids);
        return -1;
    }
    // The old arrays are released only now that the new ones are complete; this is what leaves the
    // record whole on failure.
    for (int i = 0; i < ci.nAdmins; ++i) free(ci.admins[i]);
    free(ci.admins);
    free(ci.adminIds);
    ci.admins = names;
    ci.adminIds = ids;
    ci.nAdmins = count;
    return 0;
}

// Turns a section's value into administrators of the record and returns 0, or -1 when no name came
// out or memory ran out. The section name must be in lower case, since it is compared with strcmp.
int getClusAdmins(const char *value, const char *fileName, int *lineNum, const char *secName, int lookup) {
    admins *list = getAdmins(value, lookup);
    if (list->nAdmins <= 0) {
        vq_syslog(LOG_ERR, confMsg(23, 5118, "%s: %s(%d): No valid user for section %s: %s"), "getClusAdmins",
                  fileName, *lineNum, secName, value != nullptr ? value : "");
        return -1;
    }
    // Names from clustermanager end up ahead of those from clusteradmins, whichever section comes
    // first in the file: a manager section read second is put in front, an administrators section
    // read second is appended.
    int mode = 3;
    if (strcmp(secName, "clustermanager") == 0 && strcmp(cf.lastSecName, "clusteradmins") == 0) {
        cf.lastSecName[0] = '\0';
        mode = 2;
    } else if (strcmp(cf.lastSecName, "clustermanager") == 0 && strcmp(secName, "clusteradmins") == 0) {
        cf.lastSecName[0] = '\0';
        mode = 1;
    }
    if (setAdmins(list, mode) < 0) return -1;
    mystrncpy(cf.lastSecName, secName, sizeof cf.lastSecName);
    return 0;
}

// Reads one administrator section, written either as key=value lines or as a line of keys followed
// by a line of values. Returns 1 when accepted and 0 when the section is empty, malformed or
// yields no administrators.
int do_Manager(FILE *fp, const char *fileName, int *lineNum, const char *secName, int lookup) {
    // The section name decides the one key that is accepted; the entry with a null name ends the
    // table.
    confKeyEnt keys[] = {{strcmp(secName, "clustermanager") == 0 ? "MANAGER" : "ADMINISTRATORS", nullptr, -1},
                         {nullptr, nullptr, -1}};
    char *line = getNextLineC_(fp, lineNum, 1);
    if (line == nullptr) {
        logPrematureEOF_("do_Manager", fileName, *lineNum, secName);
        return 0;
    }
    if (isSectionEnd(line, fileName, lineNum, secName)) return 0;
    // An equals sign in the first line selects the key=value form; without it the line is taken as
    // the column heading.
    if (strchr(line, '=') != nullptr) {
        if (readHvalues(keys, line, fp, fileName, lineNum, 1, secName) < 0) {
            freekeyval(keys);  // a section cut by the end of the file keeps what it read
            return 0;
        }
    } else {
        if (!keyMatch(keys, line, 1)) {
            vq_syslog(
                LOG_ERR,
                confMsg(23, 5116, "%s: %s(%d): keyword line format error for section %s, ignoring section"),
                kFn, fileName, *lineNum, secName);
            doSkipSection(fp, lineNum, fileName, secName);
            return 0;
        }
        line = getNextLineC_(fp, lineNum, 1);
        if (line == nullptr) return 1;
        if (isSectionEnd(line, fileName, lineNum, secName)) return 0;
        if (mapValues(keys, line) < 0) {
            vq_syslog(
                LOG_ERR,
                confMsg(23, 5117, "%s: %s(%d): values do not match keys for section %s, ignoring section"),
                kFn, fileName, *lineNum, secName);
            doSkipSection(fp, lineNum, fileName, secName);
            return 0;
        }
    }
    // The value may still be null if the key was not given; getAdmins treats that as an empty
    // text, so the section is refused.
    int rc = getClusAdmins(keys[0].val, fileName, lineNum, secName, lookup);
    freekeyval(keys);
    return rc >= 0 ? 1 : 0;
}

// Empties cConf but keeps the structure itself, so a pointer returned by an earlier read stays
// valid while its hosts are gone.
void clearRecord() {
    for (int i = 0; i < cConf->numHosts; ++i) freeHostInfo(&cConf->hosts[i]);
    free(cConf->hosts);
    cConf->hosts = nullptr;
    cConf->numHosts = 0;
    clusterHostsReset_();
    freeClusterSharedRes_(cConf);
}

// The working copy of the information record: dynamic resources first.
struct WorkInfo {
    std::unique_ptr<vqInfo> info;
    bool make(const vqInfo *src) {
        // A shallow copy: apart from the resource table, pointers inside it still lead to the
        // caller's data. The table pointer is nulled at once so that the destructor cannot free
        // the caller's table on an early return.
        info = std::make_unique<vqInfo>(*src);
        info->resTable = nullptr;
        if (src->nRes <= 0 || src->resTable == nullptr) return true;
        info->resTable = static_cast<resItem *>(calloc(static_cast<size_t>(src->nRes), sizeof(resItem)));
        if (info->resTable == nullptr) return false;
        int k = 0;
        // Two passes keep the file order within each group: with resources 1 and 3 of 0-3 dynamic,
        // the new order is 1, 3, 0, 2.
        for (int pass = 0; pass < 2; ++pass)
            for (int i = 0; i < src->nRes; ++i)
                if (((src->resTable[i].flags & RESF_DYNAMIC) != 0) == (pass == 0))
                    info->resTable[k++] = src->resTable[i];
        return true;
    }
    ~WorkInfo() {
        if (info) free(info->resTable);
    }
};

}  // namespace

// Overwrites pointers without releasing them, so a record already in use has to go through
// freeClusterInfo first.
void initClusterInfo(clusterInfo *ci) {
    if (ci == nullptr) return;
    ci->clusterName[0] = '\0';
    ci->masterName[0] = '\0';
    ci->managerName[0] = '\0';
    ci->longText[0] = '\0';
    ci->status = 0;
    ci->clusterValues[0] = ci->clusterValues[1] = ci->clusterValues[2] = 0;
    ci->nRes = ci->nTypes = ci->nModels = ci->nAdmins = 0;
    ci->resources = ci->hostTypes = ci->hostModels = ci->admins = nullptr;
    ci->adminIds = nullptr;
}

// Releases the strings and the administrator arrays and nulls those pointers, so a repeated call
// frees nothing twice. The counts stay as they are until initClusterInfo.
void freeClusterInfo(clusterInfo *ci) {
    if (ci == nullptr) return;
    auto freeStrings = [](char **list, int n) {
        if (list == nullptr) return;
        for (int i = 0; i < n; ++i) {
            free(list[i]);
            list[i] = nullptr;
        }
    };
    freeStrings(ci->resources, ci->nRes);
    freeStrings(ci->hostTypes, ci->nTypes);
    freeStrings(ci->hostModels, ci->nModels);
    freeStrings(ci->admins, ci->nAdmins);
    free(ci->admins);
    ci->admins = nullptr;
    free(ci->adminIds);
    ci->adminIds = nullptr;
}

void initHostInfo(hostInfo *host) {
    if (host != nullptr) memset(host, 0, sizeof *host);
}

// Releases what the entry owns, not the entry itself, which for cConf is an element of the hosts
// array.
void freeHostInfo(hostInfo *host) {
    if (host == nullptr) return;
    free(host->hostType);
    host->hostType = nullptr;
    free(host->hostModel);
    host->hostModel = nullptr;
    if (host->resources != nullptr)
        for (int i = 0; i < host->nRes; ++i) free(host->resources[i]);
    free(host->resources);
    host->resources = nullptr;
    free(host->windows);
    host->windows = nullptr;
    free(host->loadThreshold);
    host->loadThreshold = nullptr;
    xtree_destroy(host->tree);
    host->tree = nullptr;
}

clusterConf *vq_readcluster(const char *fileName, vqInfo *info) {
    return vq_readcluster_ex(fileName, info, 1);
}

// Returns cConf, or null on failure. With lookup set, groups are expanded and a file without any
// administrator section is refused. Null arguments and an unreadable file set vqerrno to 80,
// exhausted memory sets it to 23.
clusterConf *vq_readcluster_ex(const char *fileName, vqInfo *info, int lookup) {
    vqerrno = 0;
    if (fileName == nullptr) {
        vq_syslog(LOG_ERR, confMsg(23, 5050, "%s: filename is NULL"), kFn);
        vqerrno = 80;
        return nullptr;
    }
    if (info == nullptr) {
        vq_syslog(LOG_ERR, confMsg(23, 5100, "%s: VQD information is NULL"), kFn);
        vqerrno = 80;
        return nullptr;
    }
    if (cConf == nullptr) {
        cConf = static_cast<clusterConf *>(calloc(1, sizeof(clusterConf)));
        if (cConf == nullptr) {
            logAllocFailed_(kFn, "malloc");
            vqerrno = 23;
            return nullptr;
        }
    } else {
        clearRecord();
    }
    freeClusterInfo(&cf.clinfo);
    initClusterInfo(&cf.clinfo);
    cConf->clinfo = &cf.clinfo;
    WorkInfo work;
    if (!work.make(info)) {
        logAllocFailed_(kFn, "malloc");
        vqerrno = 23;
        return nullptr;
    }
    FILE *fp = osFopenRegular_(fileName);
    if (fp == nullptr) {
        if (logclass & LC_EXEC)
            vq_syslog(LOG_DEBUG, confMsg(33, 5, "%s: %s(%s) failed."), kFn, "fopen", fileName);
        vqerrno = 80;
        return nullptr;
    }
    int lineNum = 0;
    int managers = 0, adminSections = 0;
    // A failed section does not stop the loop, so later sections are still read and their errors
    // logged; failed is weighed only at the end.
    bool failed = false, adminOk = false;
    char *rest;
    while ((rest = getBeginLine(fp, &lineNum)) != nullptr) {
        char *cursor = rest;
        char *w = getNextWord_(&cursor);
        if (w == nullptr) {
            vq_syslog(LOG_ERR,
                      confMsg(23, 5105, "%s: %s(%d): Keyword expected after Begin. Ignoring section"),
                      "vq_readclusterfname", fileName, lineNum);
            doSkipSection(fp, &lineNum, fileName, "unknown");
            continue;
        }
        std::string word = w;
        const char *s = word.c_str();
        const bool isManager = strcasecmp(s, "clustermanager") == 0;
        // Section names match in any case here, but do_Manager is given the lower-case spelling
        // because the functions below it compare exactly.
        if (isManager || strcasecmp(s, "clusteradmins") == 0) {
            int &counter = isManager ? managers : adminSections;
            if (++counter > 1) {
                vq_syslog(LOG_ERR,
                          confMsg(23, isManager ? 5106 : 5107,
                                  "%s: %s(%d): More than one %s section defined; ignored."),
                          kFn, fileName, lineNum, s);
                doSkipSection(fp, &lineNum, fileName, s);
                continue;
            }
            // do_Manager stands first in the condition so that it runs even when adminOk is
            // already set. A good administrator section excuses a bad one after it, but not one
            // before it, as failed is not cleared again.
            if (do_Manager(fp, fileName, &lineNum, isManager ? "clustermanager" : "clusteradmins", lookup) ||
                adminOk)
                adminOk = true;
            else
                failed = true;
        } else if (strcasecmp(s, "remoteclusters") == 0) {
            doSkipSection(fp, &lineNum, fileName, s);
        } else if (strcasecmp(s, "host") == 0) {
            // Failure is reported differently by each reader: 0 from do_Hosts, a negative value
            // from doResourceMap.
            if (do_Hosts(fp, fileName, &lineNum, work.info.get()) == 0) failed = true;
        } else if (strcasecmp(s, "resourceMap") == 0) {
            if (doResourceMap(fp, fileName, &lineNum) < 0) failed = true;
        } else {
            vq_syslog(LOG_ERR, confMsg(23, 5108, "%s %s(%d): Invalid section name %s, ignoring section"), kFn,
                      fileName, lineNum, s);
            doSkipSection(fp, &lineNum, fileName, s);
        }
    }
    // A file that could not be read to its end is a file that cannot be read.
    if (ferror(fp)) {
        vq_syslog(LOG_ERR, confMsg(33, 5, "%s: %s(%s) failed."), kFn, "read", fileName);
        fclose(fp);
        vqerrno = 80;
        return nullptr;
    }
    fclose(fp);
    if (lookup && managers == 0 && adminSections == 0) {
        vq_syslog(LOG_ERR, confMsg(23, 5300, "%s: %s(%d): ClusterAdmins section missing or not valid"), kFn,
                  fileName, lineNum);
        return nullptr;
    }
    // With hosts loaded, any failed section turns the result into null. Without hosts the record
    // is returned all the same, so a caller has to look at numHosts as well.
    if (cConf->numHosts != 0) {
        if (failed) return nullptr;
        vq_addBuiltInExtResourceMap();
        return cConf;
    }
    vq_syslog(LOG_ERR, confMsg(23, 5104, "%s: %s(%d): No hosts configured."), kFn, fileName, lineNum);
    return cConf;
}
