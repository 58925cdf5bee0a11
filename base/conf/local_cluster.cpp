#include "base/conf/local_cluster.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "base/conf/cluster_hosts.h"
#include "base/conf/conf_msg.h"
#include "base/conf/env_file.h"
#include "base/conf/env_startup.h"
#include "base/conf/line_reader.h"
#include "base/conf/section_reader.h"
#include "base/hosts/name_service.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/os_shim.h"
#include "base/runtime/vq_errno.h"

namespace {

const char *const kFn = "getmyclustername";
const int kOfficialNameArea = 1025;

// One cluster file's search. Messages about the file's shape stop once the
// local host has been found in it.
struct FileSearch {
    FILE *fp;
    const char *path;
    const char *host;
    const char *cluster;
    std::vector<confKeyEnt> &keys;
    int n;
    const vqInfo *info;
    int lineNum = 0;
    bool found = false;

    bool loud() const { return !found; }

    void hostSection() {
        char *line = getNextLineC_(fp, &lineNum, 1);
        if (line == nullptr) {
            if (loud()) logPrematureEOF_(kFn, path, lineNum, "host");
            return;
        }
        if (isSectionEnd(line, path, &lineNum, "host")) return;
        if (strchr(line, '=') != nullptr) {
            if (loud()) logHorizontalSection_(kFn, path, lineNum, "host");
            return;
        }
        initkeylist(keys.data(), n, n + VQ_HOST_COLUMNS - 1, info);
        if (!keyMatch(keys.data(), line, 0)) {
            if (loud())
                vq_syslog(LOG_ERR,
                          confMsg(23, 5187,
                                  "%s: %s(%d): keyword line format error for section Host, section ignored"),
                          kFn, path, lineNum);
            return;
        }
        confKeyEnt &hostCol = keys[static_cast<size_t>(n)];
        if (hostCol.position == -1) {
            if (loud())
                vq_syslog(
                    LOG_ERR,
                    confMsg(23, 5188, "%s: %s(%d): key HOSTNAME is missing in section host, section ignored"),
                    kFn, path, lineNum);
            return;
        }
        while ((line = getNextLineC_(fp, &lineNum, 1)) != nullptr) {
            if (isSectionEnd(line, path, &lineNum, "host")) return;
            if (mapValues(keys.data(), line) < 0) {
                if (loud())
                    vq_syslog(
                        LOG_ERR,
                        confMsg(23, 5189,
                                "%s: %s(%d): values do not match keys for section Host, section ignored"),
                        kFn, path, lineNum);
                return;
            }
            char official[kOfficialNameArea];
            bool ended = false;
            if (ns_getHostNameByName_(hostCol.val, official, sizeof official) == nullptr) {
                if (loud())
                    vq_syslog(
                        LOG_ERR,
                        confMsg(23, 5190, "%s: %s(%d): Invalid hostname %s in section host, host ignored"),
                        kFn, path, lineNum, hostCol.val);
            } else if (strcasecmp(official, host) == 0) {
                if (found) {
                    vq_syslog(
                        LOG_ERR,
                        confMsg(23, 5192,
                                "%s: %s(%d): local host %s defined in more than one cluster file. Previous "
                                "definition was in vqd.cluster.%s, ignoring current definition"),
                        kFn, path, lineNum, host, cluster);
                } else {
                    found = true;
                    if (logclass & LC_EXEC)
                        vq_syslog(LOG_DEBUG, confMsg(23, 5191, "%s: local host %s belongs to cluster %s"),
                                  kFn, host, cluster);
                    ended = true;
                }
            }
            freekeyval(keys.data());
            if (ended) return;
        }
        if (loud()) logPrematureEOF_(kFn, path, lineNum, "host");
    }

    void run() {
        char *rest;
        while ((rest = getBeginLine(fp, &lineNum)) != nullptr) {
            char *cursor = rest;
            char *w = getNextWord_(&cursor);
            if (w == nullptr) {
                if (loud())
                    vq_syslog(
                        LOG_ERR,
                        confMsg(23, 5184, "%s: %s(%d): Section name expected after Begin; section ignored."),
                        kFn, path, lineNum);
                continue;
            }
            if (strcasecmp(w, "host") == 0) hostSection();
            freekeyval(keys.data());
        }
    }
};

}  // namespace

char *getmyclustername(char **clusterNames, int count, const vqInfo *info) {
    const int n = info != nullptr ? info->countB : 0;
    std::vector<confKeyEnt> keys(static_cast<size_t>(n) + VQ_HOST_COLUMNS + 1,
                                 confKeyEnt{nullptr, nullptr, -1});
    initkeylist(keys.data(), n, n + VQ_HOST_COLUMNS, info);
    for (int i = 0; i < VQ_HOST_COLUMNS; ++i) keys[static_cast<size_t>(n + i)].key = hostColumnNames[i];

    confParamEnt own[] = {{"RUK_CONFDIR", nullptr}, {nullptr, nullptr}};
    const char *dir = nullptr;
    if (rukEnabled) {
        dir = osInvokerEnv_("RUK_ENVDIR");
        if (dir == nullptr) dir = osInvokerEnv_("RUK_CONFDIR");
        if (dir == nullptr) dir = "/etc";
    }
    if (initenv_(own, dir) < 0) {
        free(own[0].paramValue);
        return nullptr;
    }
    const char *host = vq_getmyhostname2();
    if (host == nullptr) {
        free(own[0].paramValue);
        return nullptr;
    }
    std::string localHost = host;
    if (!rukEnabled) replaceVqdByRuk(&own[0].paramValue, &genParams_[GP_VQD_RUK_ENVDIR].paramValue);

    char *result = nullptr;
    for (int c = 0; c < count && result == nullptr; ++c) {
        const char *cluster = clusterNames[c];
        if (cluster == nullptr) continue;
        if (logclass & LC_EXEC) vq_syslog(LOG_DEBUG, "getmyclustername: searching cluster files ...");
        FILE *fp = nullptr;
        std::string path;
        if (own[0].paramValue != nullptr) {
            path = std::string(own[0].paramValue) + "/ruk.cluster." + cluster;
            fp = osFopenRegular_(path.c_str());
        }
        if (fp == nullptr) {
            const char *confDir = genParams_[GP_VQD_CONFDIR].paramValue;
            path = std::string(confDir != nullptr ? confDir : "") + "/vqd.cluster." + cluster;
            fp = osFopenRegular_(path.c_str());
        }
        if (fp == nullptr) {
            vq_syslog(LOG_ERR, confMsg(23, 5182, "%s: Can't open file <%s>, ignored."), kFn, path.c_str());
            vqerrno = 80;
            continue;
        }
        FileSearch search{fp, path.c_str(), localHost.c_str(), cluster, keys, n, info};
        search.run();
        // A file that could not be read to its end (before the host was
        // found in it) counts as one that cannot be opened.
        if (!search.found && ferror(fp)) {
            vq_syslog(LOG_ERR, "%s: Can't read file <%s>, ignored.", kFn, path.c_str());
            vqerrno = 80;
            fclose(fp);
            continue;
        }
        if (!search.found && (logclass & LC_EXEC))
            vq_syslog(LOG_DEBUG, "getmyclustername: Local host %s not defined in cluster file %s",
                      localHost.c_str(), path.c_str());
        fclose(fp);
        if (search.found) result = clusterNames[c];
    }
    free(own[0].paramValue);
    own[0].paramValue = nullptr;
    if (result == nullptr)
        vq_syslog(LOG_ERR, confMsg(23, 5193, "%s: unable to find the cluster file containing local host %s"),
                  kFn, localHost.c_str());
    return result;
}
