// Decodes arbitrary bytes as the execution server's records. The first byte
// is the peer's header version, the second picks the record; a decoded
// record is encoded again and released.
#include <cstdint>
#include <cstring>
#include <vector>

#include "rexec/jex_records.h"
#include "tests/fuzz/fuzz_xdr.h"

using vqfuzz::decodeEncodeFree;
using vqfuzz::decodeEncodeFreeZeroed;

// Splits the input into header, selector and body, then hands the body to the codec the selector
// picks. Ten records go through the helper that takes just the codec; the directory record needs
// storage supplied here.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    VQDHeader hdr;
    unsigned pick;
    std::vector<char> body;
    // hdr and pick have no values until the split succeeds, so a refused input must return before
    // the switch.
    if (!vqfuzz::splitVersioned(data, size, &hdr, &pick, &body)) return 0;
    // The remainder runs from 0 to 10: a selector of 10 reaches the default, 11 wraps to case 0.
    switch (pick % 11) {
        case 0:
            decodeEncodeFreeZeroed(body, &hdr, xdr_jexConnect);
            break;
        case 1:
            decodeEncodeFreeZeroed(body, &hdr, xdr_jexCmdBill);
            break;
        case 2:
            decodeEncodeFreeZeroed(body, &hdr, xdr_jexSetenv);
            break;
        case 3:
            decodeEncodeFreeZeroed(body, &hdr, xdr_jexMonitorTasks);
            break;
        case 4:
            decodeEncodeFreeZeroed(body, &hdr, xdr_jexMonitorTasksReply);
            break;
        case 5:
            decodeEncodeFreeZeroed(body, &hdr, xdr_jexKillTasks);
            break;
        case 6:
            decodeEncodeFreeZeroed(body, &hdr, xdr_jexReportTasksInfo);
            break;
        case 7:
            decodeEncodeFreeZeroed(body, &hdr, xdr_jexStty);
            break;
        case 8:
            decodeEncodeFreeZeroed(body, &hdr, xdr_jexGetpid);
            break;
        case 9:
            decodeEncodeFreeZeroed(body, &hdr, xdr_jexRKill);
            break;
        default: {
            // The codec fills a caller's character array, with one byte beyond the longest
            // directory for the ending NUL.
            char dir[JEX_CHDIR_MAXLEN + 1];
            decodeEncodeFree(body, &hdr, xdr_jexChdir, dir);
            break;
        }
    }
    return 0;
}
