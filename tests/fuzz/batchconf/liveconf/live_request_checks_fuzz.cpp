// Feeds arbitrary requests to the request-side checks and arbitrary reply
// texts to the message compaction: the first byte picks the object kind and
// the action, the rest up to a NUL is the key-value string, what follows is
// a message text. No input may crash, hang, overrun, end the process or
// leave the message text unterminated.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "batchconf/liveconf/live_request.h"
#include "batchconf/liveconf/msg_compaction.h"
#include "batchconf/liveconf/request_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    std::string rest(reinterpret_cast<const char *>(data) + 1, size - 1);
    size_t nul = rest.find('\0');
    std::string kv = rest.substr(0, nul);
    std::string text = nul == std::string::npos ? std::string() : rest.substr(nul + 1);

    char id[] = "obj1";
    liveConfRequest req{data[0] % 6, (data[0] / 6) % LIVECONF_NUM_OBJECT_TYPES, id, kv.data(), nullptr, 0};
    char msg[4096];
    memset(msg, 0, sizeof msg);
    confKeyEnt *keys = nullptr;
    int r = LiC_parseCheckKeyValues(&req, &keys, 1, msg);
    if (r != 0 && r != -1) abort();
    if (strnlen(msg, sizeof msg) >= sizeof msg) abort();
    LiC_freeKeyList(keys);

    char *copy = strdup(text.c_str());
    if (copy == nullptr) return 0;
    LiC_compactMsgText(&copy);
    if (copy == nullptr) abort();
    free(copy);
    return 0;
}
