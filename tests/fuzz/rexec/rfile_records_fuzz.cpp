// Decodes arbitrary bytes as the file service's requests and the I/O
// server's records. The first byte is the peer's header version, the second
// picks the record; a decoded record is encoded again and released.
#include <cstdint>
#include <cstring>
#include <vector>

#include "rexec/rfile_records.h"
#include "tests/fuzz/fuzz_xdr.h"

using vqfuzz::decodeEncodeFree;
using vqfuzz::decodeEncodeFreeZeroed;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    VQDHeader hdr;
    unsigned pick;
    std::vector<char> body;
    if (!vqfuzz::splitVersioned(data, size, &hdr, &pick, &body)) return 0;
    switch (pick % 6) {
        case 0: {
            // The path buffer is smaller than the longest path a set may carry.
            char path[300];
            ropenReq req = {path, 0, 0, sizeof(path)};
            decodeEncodeFree(body, &hdr, xdr_ropenReq, &req);
            break;
        }
        case 1:
            decodeEncodeFreeZeroed(body, &hdr, xdr_rlseekReq);
            break;
        case 2:
            decodeEncodeFreeZeroed(body, &hdr, xdr_tiosConnect);
            break;
        case 3:
            decodeEncodeFreeZeroed(body, &hdr, xdr_tiosConnectKVP);
            break;
        case 4:
            decodeEncodeFreeZeroed(body, &hdr, xdr_tiosReplyKVP);
            break;
        default:
            decodeEncodeFreeZeroed(body, &hdr, xdr_tiosStatus);
            break;
    }
    return 0;
}
