// Shared set-up of the users-file tests: a users file written to a temporary
// directory and read through a configuration handle, the log lines recorded,
// and a group database of our own behind the library's seam.
#pragma once

#include <gtest/gtest.h>

#include <grp.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/conf/cond_reader.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/syslog_seam.h"
#include "batch/core/batch_errno.h"
#include "batchconf/usershosts/unix_groups.h"
#include "batchconf/usershosts/users_reader.h"
#include "tests/support/log_record.h"
#include "tests/support/test_support.h"

namespace usersfix {

// The fixture group database: entries in the order getgrent hands them out.
struct fixtureGroup {
    std::string name;
    std::vector<std::string> members;
};

inline std::vector<fixtureGroup> &groupDb() {
    static std::vector<fixtureGroup> db;
    return db;
}

// The entry handed out last, rebuilt from the fixture on every call.
struct groupSlot {
    group gr{};
    std::vector<char *> mem;
    std::string name;
    std::vector<std::string> members;
    struct group *fill(const fixtureGroup &g) {
        name = g.name;
        members = g.members;
        mem.clear();
        for (std::string &m : members) mem.push_back(m.data());
        mem.push_back(nullptr);
        gr.gr_name = name.data();
        gr.gr_passwd = const_cast<char *>("x");
        gr.gr_gid = 1000;
        gr.gr_mem = mem.data();
        return &gr;
    }
};

inline size_t &dbPos() {
    static size_t pos = 0;
    return pos;
}

inline groupSlot &slot() {
    static groupSlot s;
    return s;
}

inline void dbSet() { dbPos() = 0; }
inline struct group *dbGet() {
    if (dbPos() >= groupDb().size()) return nullptr;
    return slot().fill(groupDb()[dbPos()++]);
}
inline void dbEnd() {}
inline struct group *dbNam(const char *name) {
    for (const fixtureGroup &g : groupDb())
        if (g.name == name) return slot().fill(g);
    return nullptr;
}

// Users the system knows on every machine the tests run on.
constexpr const char *kUser1 = "root";
constexpr const char *kUser2 = "daemon";
constexpr const char *kUser3 = "bin";

class UsersFile : public ::testing::Test {
protected:
    void SetUp() override {
        vqtest::recordSyslog();
        vq_setlogmask((1 << 11) - 1);  // every level, LOG_DEBUG3 included
        vqtest::syslogSent().clear();
        groupDb().clear();
        groupDbSeam ops{dbSet, dbGet, dbEnd, dbNam};
        vq_setGroupDbSeam_(&ops);
        freeUnixGrpCache_();
    }
    void TearDown() override {
        vq_freeconf(conf_);
        vq_setSyslogSeam_(nullptr);
        vq_setGroupDbSeam_(nullptr);
        freeUnixGrpCache_();
    }

    // Writes the text as the users file and reads it.
    userConf *read(const std::string &text, int options, sharedConf *shared = nullptr) {
        vq_freeconf(conf_);
        conf_ = vq_getconf(dir_.write("vqb.users", text).c_str());
        EXPECT_NE(conf_, nullptr);
        return vqb_readuser_ex(conf_, options, nullptr, shared);
    }

    // Number of log lines holding the text.
    static int logged(const std::string &text) {
        const auto &sent = vqtest::syslogSent();
        return static_cast<int>(std::count_if(sent.begin(), sent.end(), [&](const std::string &l) {
            return l.find(text) != std::string::npos;
        }));
    }

    static const userInfoEnt *user(const userConf *uc, const std::string &name) {
        for (int i = 0; i < uc->numUsers; i++)
            if (name == uc->users[i].user) return &uc->users[i];
        return nullptr;
    }

    static const groupInfoEnt *ugroup(const userConf *uc, const std::string &name) {
        for (int i = 0; i < uc->numUgroups; i++)
            if (name == uc->ugroups[i].group) return &uc->ugroups[i];
        return nullptr;
    }

    vqtest::TempDir dir_;
    confHandle *conf_ = nullptr;
};

}  // namespace usersfix
