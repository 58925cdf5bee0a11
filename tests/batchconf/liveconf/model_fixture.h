// A line model with the users, hosts and queues files of a master batch
// daemon registered, for the tests of the engine's look-ups and edits:
// files are fed line by line as the conditional reader delivers them and
// written back to a string.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "batchconf/liveconf/attr_compare.h"
#include "batchconf/liveconf/conf_mapping.h"
#include "batchconf/liveconf/item_lookup.h"
#include "batchconf/liveconf/item_values.h"
#include "batchconf/liveconf/line_model.h"
#include "batchconf/liveconf/model_writer.h"
#include "batchconf/liveconf/persist_state.h"

namespace vqtest {

constexpr int kUsersFile = 1;
constexpr int kHostsFile = 2;
constexpr int kQueuesFile = 3;

// The model's root and the helpers, with no file registered.
class LiveModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        LiC_resetPersistState();
        ASSERT_EQ(LiC_createConfMappingRoot(), 0);
        ASSERT_EQ(LiC_createAttrCmpFuncList(), 0);
    }
    void TearDown() override {
        LiC_confMappingFree();
        LiC_Psis_getName4LimitV = nullptr;
        LiC_resetPersistState();
    }
    static void addFile(int id) { ASSERT_EQ(LiC_registerLineList(id, listCreate("lineList")), 0); }
    static void addKind(int type, const char *sec, int fileId, const char *file) {
        auto *op = static_cast<operationEntry *>(calloc(1, sizeof(operationEntry)));
        op->objectType = type;
        op->sectionName = strdup(sec);
        op->fileId = fileId;
        op->fileName = strdup(file);
        ASSERT_EQ(LiC_registerOperation(op), 0);
    }
    // Feeds text as physical lines with flag 1.
    static void feed(int fileId, const std::string &text) {
        size_t start = 0;
        while (start < text.size()) {
            size_t nl = text.find('\n', start);
            std::string line = text.substr(start, nl - start);
            ASSERT_EQ(LiC_lineListenerFunc(fileId, line.c_str(), 1), 0);
            start = nl + 1;
        }
    }
    static std::string written(int fileId) {
        char *buf = nullptr;
        size_t size = 0;
        FILE *out = open_memstream(&buf, &size);
        EXPECT_EQ(LiC_writeFileLineList(fileId, out), 0);
        fclose(out);
        std::string s(buf, size);
        free(buf);
        return s;
    }
    // The item of an item key.
    static itemElement *item(const char *key) {
        hashEnt *e = h_getEnt_(LiC_getItemTable(), key);
        return e ? static_cast<itemElement *>(e->hData) : nullptr;
    }
    // Text of an item's tokens from first through last.
    static std::string range(itemInfoEntry *first, itemInfoEntry *last) {
        if (!first || !last) return "<none>";
        char *t = LiC_getStringFromItemInfoEntry(first, last->forw);
        std::string s = t ? t : "";
        free(t);
        return s;
    }
    static std::string query(int kind, const char *name, const char *key) {
        char *v = LiC_queryItemAttrValue(kind, name, key);
        std::string s = v ? v : "<null>";
        free(v);
        return s;
    }
    static liveConfRequest request(int action, int kind, const char *identity) {
        liveConfRequest r{};
        r.actions = action;
        r.object_type = kind;
        r.identity = const_cast<char *>(identity);
        return r;
    }
};

// The users, hosts and queues files of a master batch daemon with their
// object kinds.
class LiveModel : public LiveModelTest {
protected:
    void SetUp() override {
        LiveModelTest::SetUp();
        addFile(kUsersFile);
        addFile(kHostsFile);
        addFile(kQueuesFile);
        addKind(0, "User", kUsersFile, "vqb.users");
        addKind(1, "UserGroup", kUsersFile, "vqb.users");
        addKind(2, "Host", kHostsFile, "vqb.hosts");
        addKind(3, "HostGroup", kHostsFile, "vqb.hosts");
        addKind(5, "Queue", kQueuesFile, "vqb.queues");
        addKind(6, "Limit", kQueuesFile, "vqb.queues");
    }
};

}  // namespace vqtest
