// Loads arbitrary whole files into the engine's line model and writes the
// model back. No input may crash, hang or overrun, and what the model writes
// must load again into a model that writes the same text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "batchconf/liveconf/conf_mapping.h"
#include "batchconf/liveconf/line_model.h"
#include "batchconf/liveconf/model_writer.h"
#include "batchconf/liveconf/persist_state.h"
#include "tests/fuzz/fuzz_quiet_log.h"

namespace {

void addKind(int type, const char *sec, int fileId) {
    auto *op = static_cast<operationEntry *>(calloc(1, sizeof(operationEntry)));
    op->objectType = type;
    op->sectionName = strdup(sec);
    op->fileId = fileId;
    op->fileName = strdup("vqb.users");
    LiC_registerOperation(op);
}

void nameRow(const char *, int, char *buf) { strcpy(buf, "row"); }

std::string loadAndWrite(const std::string &text) {
    LiC_resetPersistState();
    LiC_confMappingFree();
    if (LiC_createConfMappingRoot() != 0) abort();
    LiC_registerLineList(1, listCreate("lineList"));
    addKind(0, "User", 1);
    addKind(5, "Queue", 1);
    LiC_Psis_getName4LimitV = nameRow;
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        if (nl == std::string::npos) nl = text.size();
        std::string line = text.substr(start, nl - start);
        // Lines whose first byte is 0x01 lie in a block that does not hold.
        int flag = line.empty() || line[0] != '\x01';
        LiC_lineListenerFunc(1, line.c_str(), flag);
        start = nl + 1;
    }
    LiC_endOfFileLines(1);
    char *buf = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&buf, &size);
    LiC_writeFileLineList(1, out);
    fclose(out);
    std::string written(buf, size);
    free(buf);
    LiC_confMappingFree();
    return written;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool quiet = (fuzzlog::quietSyslog(), true);
    (void)quiet;
    std::string text(reinterpret_cast<const char *>(data), size);
    text = text.substr(0, text.find('\0'));
    std::string once = loadAndWrite(text);
    std::string twice = loadAndWrite(once);
    if (once != twice) abort();
    return 0;
}
