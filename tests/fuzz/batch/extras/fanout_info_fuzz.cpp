// Feeds arbitrary bytes to what a fan-out record is read from: the first
// byte picks the text stream of a JOB_FANOUT_INFO line (the rest as the line
// after the head) or, with the header version in the second byte, the XDR
// decoders of fanoutInfo and taskAffSpec. Whatever is read is written again
// (text) or encoded again (XDR) and released.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "batch/extras/fanout_info.h"
#include "batch/objmsg/msg_app.h"
#include "tests/fuzz/fuzz_quiet_log.h"
#include "tests/fuzz/fuzz_xdr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool quiet = (fuzzlog::quietSyslog(), true);
    (void)quiet;
    if (size < 1) return 0;
    if (data[0] % 2 == 0) {
        std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
        fanoutInfoEntry e{};
        fileHandleType = 0;
        if (handleFanoutFileStream(text.data(), &e) == 0) {
            FILE *out = fopen("/dev/null", "w");
            if (out != nullptr) {
                fileHandleType = 1;
                handleFanoutFileStream(out, &e);
                fclose(out);
            }
        }
        freeFanoutInfoEntry(&e);
        return 0;
    }
    VQDHeader hdr;
    unsigned pick;
    std::vector<char> body;
    if (!vqfuzz::splitVersioned(data + 1, size - 1, &hdr, &pick, &body)) return 0;
    if (pick % 2 == 0) {
        fanoutInfo f{};
        vqfuzz::decodeEncodeFree(body, &hdr, xdr_fanoutInfo, &f, vqfuzz::kFreeAlways);
    } else {
        taskAffSpec t{};
        vqfuzz::decodeEncodeFree(body, &hdr, xdr_taskAffSpec, &t, vqfuzz::kFreeAlways);
    }
    return 0;
}
