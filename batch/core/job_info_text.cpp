// Forwarding, forced-run and provisioning texts; see batch/core/job_info_text.h.
#include "batch/core/job_info_text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/conf/line_reader.h"
#include "base/runtime/log.h"
#include "base/runtime/str_util.h"

namespace {

// Runs `store(key, value)` over the ':'-separated tokens of a copy of text;
// a token without '=' is logged with `warning` (routine, token).
template <typename Store>
void eachToken(const char *text, const char *routine, const char *warning, Store store) {
    std::string copy(text);
    size_t at = 0;
    while (at <= copy.size()) {
        size_t end = copy.find(':', at);
        if (end == std::string::npos) end = copy.size();
        std::string token = copy.substr(at, end - at);
        at = end + 1;
        if (token.empty()) continue;
        size_t eq = token.find('=');
        if (eq == std::string::npos) {
            vq_syslog(LOG_WARNING, warning, routine, token.c_str());
            continue;
        }
        store(token.substr(0, eq), token.c_str() + eq + 1);
    }
}

void parseTimeAndName(const char *text, time_t *when, char **name, const char *nameKey, const char *routine,
                      const char *warning) {
    if (text == nullptr || text[0] == '\0') {
        *when = 0;
        *name = nullptr;
        return;
    }
    // A repeated key replaces the copy made here, never the caller's value.
    bool copied = false;
    eachToken(text, routine, warning, [&](const std::string &key, const char *value) {
        if (key == "time") {
            *when = static_cast<time_t>(atoi64_(value));
        } else if (key == nameKey) {
            if (copied) free(*name);
            *name = strdup(value);
            copied = true;
        }
    });
}

}  // namespace

char *convert_fwdInfo2str(time_t fwdTime, const char *cluster) {
    if (cluster == nullptr) return nullptr;
    std::string s = "MG[time=" + std::to_string(static_cast<long>(fwdTime)) + ":cluster=" + cluster + "]";
    return strdup(s.c_str());
}

void convert_str2fwdInfo(const char *text, time_t *fwdTime, char **cluster) {
    parseTimeAndName(text, fwdTime, cluster, "cluster", "convert_str2fwdInfo",
                     "%s: unexpected format for forwarded job information string %s");
}

void convert_str2runJobInfo(const char *text, time_t *runTime, char **user) {
    parseTimeAndName(text, runTime, user, "user", "convert_str2runJobInfo",
                     "%s: unexpected format for qzforce job job information string %s");
}

char *convert_vxjobinfo2str(const vxInfo *info) {
    if (info == nullptr || (info->reqId == nullptr && info->numVmHosts == 0)) return nullptr;
    std::string s = "VX[flag=" + std::to_string(info->flag) +
                    ":provStartTime=" + std::to_string(static_cast<long>(info->provStartTime)) +
                    ":provEndTime=" + std::to_string(static_cast<long>(info->provEndTime)) +
                    ":reqId=" + (info->reqId != nullptr ? info->reqId : "") +
                    ":numVmHosts=" + std::to_string(info->numVmHosts) + ":vmHosts=";
    for (int i = 0; info->vmHosts != nullptr && i < info->numVmHosts; i++)
        if (info->vmHosts[i] != nullptr) s += std::string(info->vmHosts[i]) + " ";
    s += "]";
    return strdup(s.c_str());
}

int setVxInfoField(vxInfo *info, const char *key, const char *value) {
    if (info == nullptr || key == nullptr || value == nullptr) return -1;
    if (strcmp(key, "flag") == 0) {
        info->flag = atoi(value);
    } else if (strcmp(key, "reqId") == 0) {
        free(info->reqId);
        info->reqId = strdup(value);
    } else if (strcmp(key, "provStartTime") == 0) {
        info->provStartTime = static_cast<time_t>(atoi64_(value));
    } else if (strcmp(key, "provEndTime") == 0) {
        info->provEndTime = static_cast<time_t>(atoi64_(value));
    } else if (strcmp(key, "numVmHosts") == 0) {
        // The count describes the array once it exists.
        if (info->vmHosts == nullptr) info->numVmHosts = std::max(atoi(value), 0);
    } else if (strcmp(key, "vmHosts") == 0) {
        if (info->numVmHosts <= 0 || info->vmHosts != nullptr) return 0;
        info->vmHosts = static_cast<char **>(calloc(static_cast<size_t>(info->numVmHosts), sizeof(char *)));
        if (info->vmHosts == nullptr) {
            info->numVmHosts = 0;
            return -1;
        }
        std::string words(value);
        char *cursor = words.data();
        for (int i = 0; i < info->numVmHosts; i++) {
            char *w = getNextWord_(&cursor);
            if (w == nullptr) break;
            info->vmHosts[i] = strdup(w);
        }
    }
    return 0;
}

vxInfo *convert_str2vxjobinfo(const char *text) {
    if (text == nullptr || text[0] == '\0') return nullptr;
    auto *info = static_cast<vxInfo *>(calloc(1, sizeof(vxInfo)));
    if (info == nullptr) return nullptr;
    eachToken(text, "convert_str2vxjobinfo",
              "%s: unexpected format for vorelle cluster job information string %s",
              [&](const std::string &key, const char *value) { setVxInfoField(info, key.c_str(), value); });
    return info;
}
