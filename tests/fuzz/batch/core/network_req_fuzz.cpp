// Parses arbitrary text as a network requirement, a protocol list and a
// network allocation (texts that come from users, the queues file, the
// master and the event log), and prints what parsed.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "batch/core/network_req.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    text.resize(strlen(text.c_str()));

    networkReq req{};
    if (getNetworkReqFromString(text.c_str(), &req) == 0) getNetworkReqAsString(&req);
    freeNetworkReq(&req);

    char *list = nullptr;
    int total = 0;
    if (parseNetworkProtocols(text.c_str(), &list, &total) == 0) free(list);

    int count = 0;
    networkAlloc *allocs = nullptr;
    if (getNetworkAllocFromString(text.data(), &count, &allocs) == 0) {
        getNetworkAllocAsString(count, allocs);
        networkAlloc *copy = copyNetworkAlloc(count, allocs);
        freeNetworkAlloc(count, copy);
        freeNetworkAlloc(count, allocs);
    }
    return 0;
}
