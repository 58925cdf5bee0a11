// The daemon side of the live-reconfiguration engine for tests: what the
// master batch daemon does around the engine, in process. It writes the
// configuration files into a configuration directory, starts the engine on
// a working directory, registers the files, the object kinds and the hooks,
// reads each file through the conditional reader into the line model, takes
// the snapshots, and sends requests as the daemon would: recorded in the
// result set, then applied with a final code. History records are kept in
// memory.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/conf/cond_reader.h"
#include "batchconf/liveconf/conf_mapping.h"
#include "batchconf/liveconf/file_snapshots.h"
#include "batchconf/liveconf/history_log.h"
#include "batchconf/liveconf/keyvalue_reader.h"
#include "batchconf/liveconf/line_model.h"
#include "batchconf/liveconf/mapping_request.h"
#include "batchconf/liveconf/model_writer.h"
#include "batchconf/liveconf/persist_state.h"
#include "batchconf/liveconf/result_set.h"
#include "batchconf/liveconf/work_dir.h"
#include "tests/batchconf/liveconf/model_text.h"
#include "tests/support/test_support.h"

namespace vqtest {

// One history record as the writer received it.
struct HistRecord {
    int actions = 0, objectType = 0;
    std::string identity, keyValue, user, version;
    time_t time = 0;
    int done = 0;
    struct Result {
        int object, actions;
        std::string identity, keyValues, impactedFile;
    };
    std::vector<Result> results;
};

class EngineDriver {
public:
    // The files, by file id, with their names.
    enum { kUsers = 1, kHosts = 2, kQueues = 3, kResources = 4 };

    static EngineDriver *current;
    TempDir conf, work;
    std::vector<HistRecord> history;
    int writerResult = 0;  // what the history writer answers

    EngineDriver() { current = this; }
    ~EngineDriver() {
        LiC_Psis_fwrite = fwrite;
        LiC_confMappingFree();
        LiC_resetHistoryState();
        LiC_Psis_whichFileReading = nullptr;
        LiC_Psis_getName4LimitV = nullptr;
        LiC_Psis_chToManagerUser = LiC_Psis_chToBatchUser = nullptr;
        LiC_resetPersistState();
        current = nullptr;
    }

    // Writes the files (name -> text; names of the four files above), starts
    // the engine and loads them. Fails the test when a step fails.
    void start(const std::map<std::string, std::string> &files) {
        LiC_resetPersistState();
        LiC_resetHistoryState();
        for (const auto &f : files) conf.write(f.first, f.second);
        ASSERT_EQ(LiC_confMappingInit(work.path().c_str(), 0, "hbd"), 0);
        for (int id = kUsers; id <= kResources; id++)
            ASSERT_EQ(LiC_registerLineList(id, listCreate("lineList")), 0);
        kind(LIVECONF_OBJ_USER, "User", kUsers);
        kind(LIVECONF_OBJ_USERGROUP, "UserGroup", kUsers);
        kind(LIVECONF_OBJ_HOST, "Host", kHosts);
        kind(LIVECONF_OBJ_HOSTGROUP, "HostGroup", kHosts);
        kind(LIVECONF_OBJ_QUEUE, "Queue", kQueues);
        kind(LIVECONF_OBJ_LIMIT, "Limit", kResources);
        ASSERT_EQ(LiC_registerChUserFunc(noop, noop), 0);
        ASSERT_EQ(LiC_registerwhichFileReadingFunc(confPath), 0);
        ASSERT_EQ(LiC_registerGetNameFunc(rowName), 0);
        ASSERT_EQ(LiC_registerLogHistFunc(writer), 0);
        LiC_setHistVersion("10.1");
        ASSERT_EQ(LiC_createResultList("resultSet"), 0);
        for (int id = kUsers; id <= kResources; id++) {
            std::string path = conf.file(fileName(id));
            if (!LiC_isFileExist(path.c_str())) continue;
            confHandle *h = vq_getconf(path.c_str());
            ASSERT_NE(h, nullptr) << path;
            LiC_resetLineReader();
            ASSERT_EQ(LiC_readFileByConf(id, h, h->confhandle->rootNode, 1), 0);
            vq_freeconf(h);
        }
        LiC_CreateObjectConfControlSum();
    }

    static const char *fileName(int id) {
        static const char *const names[] = {"", "vqb.users", "vqb.hosts", "vqb.queues", "vqb.resources"};
        return id >= kUsers && id <= kResources ? names[id] : "";
    }

    // The request's key list: the kind's list filled from the key-value text.
    static confKeyEnt *keyList(int objectType, const char *keyValue) {
        confKeyEnt *list = nullptr;
        switch (objectType) {
            case LIVECONF_OBJ_USER:
                list = LiC_init_user_keylist();
                break;
            case LIVECONF_OBJ_USERGROUP:
                list = LiC_init_usergroup_keylist();
                break;
            case LIVECONF_OBJ_HOST:
            case LIVECONF_OBJ_HOST2:
                list = LiC_init_host_keylist();
                break;
            case LIVECONF_OBJ_HOSTGROUP:
                list = LiC_init_hostgroup_keylist();
                break;
            case LIVECONF_OBJ_QUEUE:
                list = LiC_init_queue_keylist();
                break;
            default:
                list = LiC_init_limit_keylist();
                break;
        }
        char msg[4096] = "";
        if (list && keyValue) LiC_readKeyValueString(list, keyValue, msg);
        return list;
    }

    // One request as the daemon handles it: recorded, then applied with the
    // final code. The engine's result; *final receives the final code after.
    int request(int action, int objectType, const char *identity, const char *keyValue, int finalCode = 1,
                int *final = nullptr, confKeyEnt *keys = nullptr) {
        liveConfRequest req{action,
                            objectType,
                            const_cast<char *>(identity),
                            const_cast<char *>(keyValue),
                            const_cast<char *>("test"),
                            0};
        if (finalCode != 4 && finalCode != 5 && finalCode != -1 && !LiC_getEntFromResultSet())
            LiC_recordReq(&req);
        confKeyEnt *list = keys ? keys : keyList(objectType, keyValue);
        int code = finalCode;
        int rc = LiC_confMappingReq(list, 0, &req, sectionFormat(objectType), &code);
        if (!keys) LiC_freeKeyList(list);
        if (final) *final = code;
        return rc;
    }

    // The format the daemon asks for when a new object needs a section of its
    // own: the kind's own (columns for users, user groups, hosts, host groups
    // and resource maps; KEY=VALUE lines for the others).
    static char sectionFormat(int objectType) {
        switch (objectType) {
            case LIVECONF_OBJ_USER:
            case LIVECONF_OBJ_USERGROUP:
            case LIVECONF_OBJ_HOST:
            case LIVECONF_OBJ_HOSTGROUP:
            case LIVECONF_OBJ_RESOURCEMAP:
                return 'V';
            default:
                return 'H';
        }
    }

    // The model of a file as it would be written.
    static std::string model(int fileId) { return modelText(fileId); }

    static std::string slurp(const std::string &path) {
        std::ifstream in(path);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

private:
    static void noop() {}
    static void kind(int type, const char *sectionName, int fileId) {
        auto *op = static_cast<operationEntry *>(calloc(1, sizeof(operationEntry)));
        op->objectType = type;
        op->sectionName = strdup(sectionName);
        op->fileId = fileId;
        op->fileName = strdup(fileName(fileId));
        ASSERT_EQ(LiC_registerOperation(op), 0);
    }
    static const char *confPath(const char *name) {
        if (!name || !current) return nullptr;
        static std::string path;
        path = current->conf.file(name);
        return path.c_str();
    }
    static void rowName(const char *sectionName, int newStart, char *buf) {
        static int n = 0;
        if (newStart) n = 0;
        snprintf(buf, LIC_NAME_BUF_SIZE, "%s%d", sectionName, ++n);
    }
    static int writer(const liveConfRequest *req, const char *user, time_t time, const char *version,
                      const liveConfResult *results, int numResult, int done) {
        HistRecord r;
        r.actions = req->actions;
        r.objectType = req->object_type;
        r.identity = req->identity ? req->identity : "";
        r.keyValue = req->key_value ? req->key_value : "";
        r.user = user ? user : "";
        r.version = version ? version : "";
        r.time = time;
        r.done = done;
        for (int i = 0; i < numResult; i++)
            r.results.push_back({results[i].object, results[i].actions,
                                 results[i].identity ? results[i].identity : "",
                                 results[i].keyValues ? results[i].keyValues : "",
                                 results[i].impactedFile ? results[i].impactedFile : ""});
        current->history.push_back(r);
        return current->writerResult;
    }
};

inline EngineDriver *EngineDriver::current = nullptr;

}  // namespace vqtest
