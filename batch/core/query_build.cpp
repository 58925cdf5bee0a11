#include "batch/core/query_build.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/runtime/str_util.h"
#include "base/wire/user_identity.h"
#include "batch/core/job_id.h"
#include "batch/core/job_query.h"

namespace {

size_t lenOf(const char *s) { return s != nullptr ? strlen(s) : 0; }

// The default columns when the caller selects none.
const int64_t kDefaultColumns[] = {0, 2, 1, 3, 4, 5, 6, 7, 8, 10};

}  // namespace

void clearjobInfoQueryContent(jobInfoQuery *q) {
    if (q == nullptr) return;
    q->numColumns = 0;
    q->columns = nullptr;
    q->queryString = nullptr;
    q->submitExt = nullptr;
}

int checkQueryInfo(const queryInfo *info) {
    if (info == nullptr) return 35;
    if (info->sourceClusterName != nullptr) {
        for (int i = 0; i < info->jobListNum; i++)
            if (lenOf(info->sourceClusterName[i]) >= 40) return 83;
    }
    if (lenOf(info->userName) >= 512) return 16;
    if (lenOf(info->jobName) > 512) return 42;
    if (lenOf(info->queueName) > 60) return 18;
    if (lenOf(info->appName) > 60) return 255;
    for (const char *t :
         {info->jobGroupName, info->projectName, info->licenseProjectName, info->serviceClassName})
        if (lenOf(t) > 4096) return 35;
    if (lenOf(info->jobDescription) > 4096) return 410;
    return 0;
}

int putIntoQueryString(char **buf, const char *key, const char *value, int *size, int *freeBytes) {
    if (buf == nullptr || *buf == nullptr || size == nullptr || freeBytes == nullptr || *freeBytes < 0)
        return 0;
    if (key == nullptr || value == nullptr) return 1;
    if (strlen(value) > QUERY_VALUE_MAX) return 0;
    std::string clause = std::string(" ") + key + "=(" + value + ") ";
    int len = static_cast<int>(clause.size());
    // The free count leaves out the terminator, which needs a byte of its own.
    if (*freeBytes <= len) {
        char *grown = static_cast<char *>(realloc(*buf, static_cast<size_t>(*size) + len + 1));
        if (grown == nullptr) return 0;
        *buf = grown;
        *size += len + 1;
        *freeBytes += len + 1;
    }
    strcat(*buf, clause.c_str());
    *freeBytes -= len;
    return 1;
}

void add_pair2submit_ext_wrap(submit_ext **ext, int key, const char *value) {
    if (value != nullptr) add_pair2submit_ext(ext, key, value);
}

char *getQueryHosts(const char *hostName, char **cluster, int options) {
    if (hostName == nullptr) return nullptr;
    int opts = options;
    char *hosts = nullptr;
    processHostname(hostName, &opts, cluster, &hosts);
    return hosts != nullptr ? hosts : putstr_(hostName);
}

int freeQueryReq(jobInfoQuery *q) {
    if (q == nullptr) return 0;
    free(q->queryString);
    free(q->columns);
    freeSubmitExt(&q->submitExt);
    clearjobInfoQueryContent(q);
    return 0;
}

int buildQueryReq(jobInfoQuery *q, const char *user, int options, const queryInfo *info, char **cluster,
                  const int *columnFlags, int numFlags) {
    if (q == nullptr || info == nullptr) return -1;
    clearjobInfoQueryContent(q);
    std::string text;
    char me[512] = "";
    if (user == nullptr) {
        if (getVQDUser_(me, sizeof me) != 0) return -1;
        user = me;
    }
    if (strcmp(user, "all") != 0 && user[0] != '\0') text += std::string("user=(") + user + ") ";
    if (info->jobListNum > 0) {
        text += "jobIds=(";
        char idBuf[VQB_JOBID_STRLEN];
        for (int i = 0; i < info->jobListNum; i++) {
            if (i > 0) text += ",";
            text += vqb_jobid2str_r(info->jobList[i], idBuf);
        }
        // Kept as the master reads it: no blank before, misspelt keyword.
        text += ")jobSouceClusterNames=(";
        for (int i = 0; i < info->jobListNum; i++) {
            if (i > 0) text += ",";
            if (info->sourceClusterName != nullptr && info->sourceClusterName[i] != nullptr)
                text += info->sourceClusterName[i];
        }
        text += ")";
    }
    if (options != 0) text += " options=" + std::to_string(options) + " ";
    size_t size = text.size() + 1 > 10240 ? text.size() + 1 : 10240;
    q->queryString = static_cast<char *>(calloc(size, 1));
    if (q->queryString == nullptr) return -1;
    memcpy(q->queryString, text.c_str(), text.size());

    char *hosts = getQueryHosts(info->hostName, cluster, info->options);
    struct {
        int key;
        const char *value;
    } pairs[] = {{11, info->jobName},          {29, info->queueName},      {31, info->appName},
                 {26, info->jobGroupName},     {25, info->projectName},    {28, info->licenseProjectName},
                 {27, info->serviceClassName}, {24, info->jobDescription}, {30, hosts}};
    for (const auto &p : pairs) add_pair2submit_ext_wrap(&q->submitExt, p.key, p.value);
    free(hosts);

    int room = numFlags > 10 ? numFlags : 10;
    q->columns = static_cast<int64_t *>(calloc(static_cast<size_t>(room), sizeof(int64_t)));
    if (q->columns == nullptr) {
        freeQueryReq(q);
        return -1;
    }
    for (int i = 0; i < numFlags && columnFlags != nullptr; i++)
        if (columnFlags[i] != 0) q->columns[q->numColumns++] = i;
    if (q->numColumns == 0) {
        memcpy(q->columns, kDefaultColumns, sizeof kDefaultColumns);
        q->numColumns = 10;
    }
    return 0;
}
