// Applies an update, create or delete with arbitrary identity, key and value
// to a users and a queues file in the engine's line model, after the
// engine's own check of the request text. No input may crash or overrun,
// and what the edited model writes must load again into a model that
// writes the same text.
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
#include "batchconf/liveconf/item_create.h"
#include "batchconf/liveconf/key_update.h"
#include "batchconf/liveconf/line_model.h"
#include "batchconf/liveconf/model_writer.h"
#include "batchconf/liveconf/persist_state.h"
#include "tests/fuzz/fuzz_quiet_log.h"

namespace {

// Both sections use column headings and live in one file, so rows added to or removed from one
// shift the lines of the other. The rows cover a parenthesised list, a bracketed share list, a "-"
// value, and a comment and blank line inside a section.
const char kUsers[] =
    "# users\n"
    "Begin UserGroup\n"
    "GROUP_NAME   GROUP_MEMBER   USER_SHARES\n"
    "g1           (u1 u2)        ([u1, 10] [u2, 5])\n"
    "End UserGroup\n"
    "\n"
    "Begin User\n"
    "USER_NAME   MAX_JOBS   JL/P\n"
    "u1          10         -\n"
    "# kept\n"
    "u2          (5 6)      2\n"
    "\n"
    "End User\n";

// These sections use "key = value" lines instead of columns. In the text "\\\n" is a single
// backslash before the line end, so USERS runs over two lines; PRIORITY has no blanks around "="
// and carries a trailing comment.
const char kQueues[] =
    "Begin Queue\n"
    "QUEUE_NAME = normal\n"
    "USERS = u v w \\\n"
    "        x y z\n"
    "FAIRSHARE = USER_SHARES[[u1, 10] [u2, 20]]\n"
    "PRIORITY=20   # default\n"
    "End Queue\n"
    "\n"
    "Begin Limit\n"
    "NAME = l1\n"
    "SLOTS = 10\n"
    "End Limit\n";

void addKind(int type, const char *sec, int fileId, const char *file) {
    auto *op = static_cast<operationEntry *>(calloc(1, sizeof(operationEntry)));
    op->objectType = type;
    op->sectionName = strdup(sec);
    op->fileId = fileId;
    op->fileName = strdup(file);
    LiC_registerOperation(op);
}

// Hands over each line without its newline. A last line lacking one is still delivered, and a
// final newline adds no empty line: "a\n\nb\n" gives "a", "" and "b".
void feed(int fileId, const std::string &text) {
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        if (nl == std::string::npos) nl = text.size();
        LiC_lineListenerFunc(fileId, text.substr(start, nl - start).c_str(), 1);
        start = nl + 1;
    }
    LiC_endOfFileLines(fileId);
}

std::string written(int fileId) {
    char *buf = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&buf, &size);
    LiC_writeFileLineList(fileId, out);
    // The stream must be closed before buf and size are read, because open_memstream only brings
    // them up to date on a flush or close.
    fclose(out);
    std::string s(buf, size);
    free(buf);
    return s;
}

// Drops the previous model first, so each call starts afresh. Line lists and section kinds are
// registered before any line is fed, under the same file ids that feed() and written() use.
void load(const std::string &users, const std::string &queues) {
    LiC_resetPersistState();
    LiC_confMappingFree();
    if (LiC_createConfMappingRoot() != 0 || LiC_createAttrCmpFuncList() != 0) abort();
    LiC_registerLineList(1, listCreate("lineList"));
    LiC_registerLineList(2, listCreate("lineList"));
    addKind(0, "User", 1, "vqb.users");
    addKind(1, "UserGroup", 1, "vqb.users");
    addKind(5, "Queue", 2, "vqb.queues");
    addKind(6, "Limit", 2, "vqb.queues");
    feed(1, users);
    feed(2, queues);
}

std::string part(const std::string &text, size_t &pos) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) nl = text.size();
    std::string s = text.substr(pos, nl - pos);
    // At the end of the text pos stays at its size, so a further call returns an empty string
    // instead of throwing.
    pos = nl < text.size() ? nl + 1 : nl;
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool quiet = (fuzzlog::quietSyslog(), true);
    (void)quiet;
    if (size < 1) return 0;
    static const int kinds[] = {0, 1, 5, 6};
    // The remainder picks the action and the quotient the kind: byte 7 gives 2 + 1 = 3, a create,
    // and kinds[2] = 5, a queue.
    int action = 2 + data[0] % 3;  // update, create, delete
    int kind = kinds[(data[0] / 3) % 4];
    std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    text = text.substr(0, text.find('\0'));
    size_t pos = 0;
    // The declarators run left to right, each moving pos on. The value is all that remains and may
    // itself contain newlines.
    std::string identity = part(text, pos), key = part(text, pos), value = text.substr(pos);
    std::string keyValue = key + "=" + value;
    if (key.empty() || LiC_checkEditText(identity.c_str(), keyValue.c_str()) != 0) return 0;
    load(kUsers, kQueues);
    confKeyEnt keys[] = {{key.c_str(), value.data(), -1}, {nullptr, nullptr, -1}};
    liveConfRequest req{};
    req.actions = action;
    req.object_type = kind;
    req.identity = identity.data();
    if (action == 2)
        LiC_update(keys, &req);
    else if (action == 3)
        LiC_create(keys, &req, 0);
    else
        LiC_delete(keys, &req);
    // The edit's result is ignored, so a refused edit is checked as well. Both texts are copied
    // out before load() frees the edited model.
    std::string users = written(1), queues = written(2);
    load(users, queues);
    if (written(1) != users || written(2) != queues) abort();
    LiC_confMappingFree();
    return 0;
}
