// Decodes arbitrary bytes as the performance monitor's view. The first byte
// is the peer's header version; the rest is the body. A decoded view is
// encoded again and released.
#include <cstdint>
#include <vector>

#include "batch/objmsg/msg_perfmon.h"
#include "tests/fuzz/fuzz_xdr.h"

using vqfuzz::decodeEncodeFree;
using vqfuzz::kFreeAlways;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    VQDHeader hdr;
    unsigned pick;
    std::vector<char> body;
    if (!vqfuzz::splitVersioned(data, size, &hdr, &pick, &body)) return 0;
    struct perfmonInfo info{};
    decodeEncodeFree(body, &hdr, xdr_perfmonInfo, &info, kFreeAlways);
    return 0;
}
