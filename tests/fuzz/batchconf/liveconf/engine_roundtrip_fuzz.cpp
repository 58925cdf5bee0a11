// Loads arbitrary users files the way the daemon does (conditional reader,
// then the engine's line model from the file) and writes the model back: the
// text must be the input byte for byte. Then one update of the first user
// row, on a column the section has: the lines before and after that row
// must stay byte for byte.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/conf/cond_reader.h"
#include "batchconf/liveconf/attr_compare.h"
#include "batchconf/liveconf/conf_mapping.h"
#include "batchconf/liveconf/edit_text_guard.h"
#include "batchconf/liveconf/item_values.h"
#include "batchconf/liveconf/key_update.h"
#include "batchconf/liveconf/line_model.h"
#include "batchconf/liveconf/model_writer.h"
#include "batchconf/liveconf/persist_state.h"
#include "batchconf/liveconf/raw_lines.h"
#include "tests/batchconf/liveconf/model_text.h"
#include "tests/fuzz/fuzz_quiet_log.h"
#include "tests/fuzz/fuzz_scratch.h"

namespace {

void addKind(int type, const char *sec) {
    auto *op = static_cast<operationEntry *>(calloc(1, sizeof(operationEntry)));
    op->objectType = type;
    op->sectionName = strdup(sec);
    op->fileId = 1;
    op->fileName = strdup("vqb.users");
    LiC_registerOperation(op);
}

void nameRow(const char *, int, char *buf) { strcpy(buf, "row"); }

// The first row of a User section that is an item under its plain key, with
// the index of its first physical line and its line count.
struct Row {
    lineEntry *entry = nullptr;
    section *sec = nullptr;
    size_t first = 0, count = 0;
};

Row firstUserRow() {
    Row row;
    namedList *lines = LiC_getFileLineList(1);
    size_t at = 0;
    auto count = [](const lineEntry *e) { return e->raw ? e->raw->bytes.size() : 0; };
    for (listEntry *p = lines->forw; p != lines; p = p->forw) {
        auto *e = static_cast<lineEntry *>(p);
        if (e->name != LINE_SECTION) {
            at += count(e);
            continue;
        }
        auto *sec = static_cast<section *>(e->data);
        for (listEntry *q = sec->lineList->forw; q != sec->lineList; q = q->forw) {
            auto *le = static_cast<lineEntry *>(q);
            if (!row.entry && le->name == LINE_ITEM && sec->format == 'V' && sec->name &&
                strcmp(sec->name, "User") == 0) {
                row.entry = le;
                row.sec = sec;
                row.first = at;
                row.count = count(le);
            }
            at += count(le);
        }
    }
    return row;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool quiet = (fuzzlog::quietSyslog(), true);
    (void)quiet;
    static const char *path = fuzzfile::scratchPath("vqb.users");
    std::string input(reinterpret_cast<const char *>(data), size);
    if (!fuzzfile::writeScratch(path, data, size)) abort();
    confHandle *h = vq_getconf(path);
    if (!h) return 0;
    LiC_resetPersistState();
    LiC_confMappingFree();
    if (LiC_createConfMappingRoot() != 0 || LiC_createAttrCmpFuncList() != 0) abort();
    LiC_registerLineList(1, listCreate("lineList"));
    addKind(0, "User");
    addKind(1, "UserGroup");
    LiC_Psis_getName4LimitV = nameRow;
    // A file without lines has no tree to read.
    int rc = h->confhandle && h->confhandle->rootNode ? LiC_readFileByConf(1, h, h->confhandle->rootNode, 1) : -1;
    vq_freeconf(h);
    if (rc == 0) {
        if (vqtest::modelText(1) != input) abort();
        Row row = firstUserRow();
        const char *title = nullptr;
        if (row.entry && row.sec->titleNum > 1 && (title = LiC_getTitleName(row.sec->titleList, 1)) &&
            strstr(title, "NAME") == nullptr) {
            std::string name(title);
            std::string key = static_cast<char *>(row.entry->data);
            std::string id = key.substr(0, key.find('@'));
            // A request names its object with a name the engine's own check
            // lets through (not the name of a row no reader sees).
            if (key == id + "@User" && LiC_checkEditText(id.c_str(), "7") == 0) {
                char value[] = "7";
                confKeyEnt keys[] = {{name.c_str(), value, -1}, {nullptr, nullptr, -1}};
                liveConfRequest req{};
                req.actions = 2;
                req.object_type = 0;
                req.identity = id.data();
                if (LiC_update(keys, &req) == 0) {
                    std::vector<std::string> before = LiC_splitPhysicalLines(input);
                    std::vector<std::string> after = LiC_splitPhysicalLines(vqtest::modelText(1));
                    size_t tail = before.size() - row.first - row.count;
                    if (after.size() < row.first + tail) abort();
                    for (size_t i = 0; i < row.first; i++)
                        if (after[i] != before[i]) abort();
                    for (size_t i = 0; i < tail; i++) {
                        const std::string &b = before[before.size() - 1 - i], &a = after[after.size() - 1 - i];
                        // The row's own last line may lose its place as the
                        // file's unterminated last line.
                        if (a != b && !(i == tail - 1 && a == b + "\n")) abort();
                    }
                }
            }
        }
    }
    LiC_confMappingFree();
    LiC_Psis_getName4LimitV = nullptr;
    return 0;
}
