// Adds or removes arbitrary members, after the engine's own check of the
// request text, in a users, a hosts and a queues file of the engine's line
// model; group members and administrators also reorder the groups. No input
// may crash or overrun, and what the edited model writes must load again
// into a model that writes the same text.
//
// Input: one byte of action and kind, then identity, key and value
// separated by newlines.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "batchconf/liveconf/attr_compare.h"
#include "batchconf/liveconf/conf_mapping.h"
#include "batchconf/liveconf/edit_text_guard.h"
#include "batchconf/liveconf/line_model.h"
#include "batchconf/liveconf/member_edit.h"
#include "batchconf/liveconf/model_writer.h"
#include "batchconf/liveconf/persist_state.h"
#include "tests/batchconf/liveconf/model_text.h"
#include "tests/fuzz/fuzz_quiet_log.h"

namespace {

struct File {
    int id;
    const char *name;
    std::string text;
};

File files[] = {
    {1, "vqb.users",
     "Begin UserGroup\n"
     "GROUP_NAME   GROUP_MEMBER   USER_SHARES          GROUP_ADMIN\n"
     "g1           (u1 u2)        ([u1, 10] [u2, 5])   (a1[full] a2)\n"
     "# between\n"
     "g2           u3             ()                   -\n"
     "g3           (g2 u4)        -                    ()\n"
     "End UserGroup\n"},
    {2, "vqb.hosts",
     "Begin HostGroup\n"
     "GROUP_NAME   GROUP_MEMBER\n"
     "hg1          (hostA host[1-4])\n"
     "hg2          (all ~hg1)\n"
     "hg3          -\n"
     "End HostGroup\n"},
    {3, "vqb.queues",
     "Begin Queue\n"
     "QUEUE_NAME = normal\n"
     "USERS = u1 u2 u3 \\\n"
     "        u4 u5 u6 \\\n"
     "        u7\n"
     "FAIRSHARE = USER_SHARES[[u1, 10] [u2, 20]]\n"
     "ADMINISTRATORS = a1   # admins\n"
     "End Queue\n"},
};

// Loads the three texts into a fresh model.
void loadAll() {
    LiC_resetPersistState();
    LiC_confMappingFree();
    if (LiC_createConfMappingRoot() != 0 || LiC_createAttrCmpFuncList() != 0) abort();
    static const struct {
        int kind;
        const char *section;
        int fileId;
    } kinds[] = {{1, "UserGroup", 1}, {3, "HostGroup", 2}, {5, "Queue", 3}};
    for (const File &f : files) LiC_registerLineList(f.id, listCreate("lineList"));
    for (const auto &k : kinds) {
        auto *op = static_cast<operationEntry *>(calloc(1, sizeof(operationEntry)));
        op->objectType = k.kind;
        op->sectionName = strdup(k.section);
        op->fileId = k.fileId;
        op->fileName = strdup(files[k.fileId - 1].name);
        LiC_registerOperation(op);
    }
    for (const File &f : files) {
        for (size_t at = 0; at < f.text.size();) {
            size_t nl = f.text.find('\n', at);
            if (nl == std::string::npos) nl = f.text.size();
            LiC_lineListenerFunc(f.id, f.text.substr(at, nl - at).c_str(), 1);
            at = nl + 1;
        }
        LiC_endOfFileLines(f.id);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool quiet = (fuzzlog::quietSyslog(), true);
    (void)quiet;
    static const File original[] = {files[0], files[1], files[2]};
    if (size < 1) return 0;
    static const int kinds[] = {1, 3, 5};
    bool adding = data[0] % 2 == 0;
    int kind = kinds[(data[0] / 2) % 3];
    std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    text = text.substr(0, text.find('\0'));
    size_t nl1 = text.find('\n'), nl2 = nl1 == std::string::npos ? nl1 : text.find('\n', nl1 + 1);
    if (nl2 == std::string::npos) return 0;
    std::string identity = text.substr(0, nl1), key = text.substr(nl1 + 1, nl2 - nl1 - 1);
    std::string value = text.substr(nl2 + 1);
    if (key.empty() || LiC_checkEditText(identity.c_str(), (key + "=" + value).c_str()) != 0) return 0;
    for (int i = 0; i < 3; i++) files[i].text = original[i].text;
    loadAll();
    confKeyEnt keys[] = {{key.c_str(), value.data(), -1}, {nullptr, nullptr, -1}};
    liveConfRequest req{};
    req.actions = adding ? 0 : 1;
    req.object_type = kind;
    req.identity = identity.data();
    if (adding)
        LiC_addMember(keys, &req);
    else
        LiC_rmMember(keys, &req);
    for (File &f : files) f.text = vqtest::modelText(f.id);
    loadAll();
    for (const File &f : files)
        if (vqtest::modelText(f.id) != f.text) abort();
    LiC_confMappingFree();
    return 0;
}
