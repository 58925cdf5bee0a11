// Feeds arbitrary bytes to the users file reader as a whole "vqb.users": the
// first byte chooses the option word, the rest is the file. Every message is
// formatted (the log goes nowhere), the group database is a fixed one of our
// own, and the external group program cannot be found. After each read the
// groups it made are expanded, as the other readers do.
#include <grp.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/conf/cond_reader.h"
#include "base/conf/env_file.h"
#include "base/runtime/str_util.h"
#include "batchconf/usershosts/group_expand.h"
#include "batchconf/usershosts/unix_groups.h"
#include "batchconf/usershosts/users_reader.h"
#include "tests/fuzz/fuzz_quiet_log.h"
#include "tests/fuzz/fuzz_scratch.h"

namespace {

char kStaff[] = "staff", kPw[] = "x", kRoot[] = "root", kNobody[] = "nosuchuser9";
char *kMembers[] = {kRoot, kNobody, nullptr};
struct group kGroup = {kStaff, kPw, 50, kMembers};
int g_pos = 0;

void dbSet(void) { g_pos = 0; }
struct group *dbGet(void) {
    return g_pos++ < 2 ? &kGroup : nullptr;
}
void dbEnd(void) {}
struct group *dbNam(const char *name) {
    return std::string(name) == "staff" ? &kGroup : nullptr;
}

void setUp() {
    static bool done = false;
    if (done) return;
    done = true;
    fuzzlog::quietSyslog();
    groupDbSeam db{dbSet, dbGet, dbEnd, dbNam};
    vq_setGroupDbSeam_(&db);
    genParams_[GP_VQD_SERVERDIR].paramValue = putstr_("/nonexistent/usersfuzz");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    setUp();
    if (size == 0) return 0;
    const int optionWords[] = {0, 1, 2, 3, 8, 9, 0x0b, 0x4000};
    int options = optionWords[data[0] % 8];
    const char *path = fuzzfile::scratchPath("usersfuzz");
    if (!fuzzfile::writeScratch(path, data + 1, size - 1)) return 0;

    confHandle *conf = vq_getconf(path);
    if (!conf) return 0;
    char c1[] = "c1";
    char *names[] = {c1};
    sharedConf shared{nullptr, 1, names, nullptr};
    userConf *uc = vqb_readuser_ex(conf, options, nullptr, &shared);
    if (uc) {
        for (int i = 0; i < uc->numUgroups; i++) {
            int count = 0;
            char **members = expandGrp(uc->ugroups[i].group, &count, 1);
            freeStringArray(members, count);
        }
    }
    vq_freeconf(conf);
    return 0;
}
