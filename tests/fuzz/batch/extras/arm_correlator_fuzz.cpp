// Feeds arbitrary text to the correlator decoder, as VQD_ARM4_PARENT may
// hold anything: it must decode at most 512 bytes into the correlator, leave
// it untouched on failure, and what it decodes must encode again.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "batch/extras/arm_correlator.h"
#include "batch/submit/submit_rec.h"
#include "tests/fuzz/fuzz_quiet_log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool quiet = (fuzzlog::quietSyslog(), true);
    (void)quiet;
    std::string text(reinterpret_cast<const char *>(data), size);
    armCorrelator corr;
    memset(corr.bytes, 0x5a, sizeof corr.bytes);
    const int n = armBase64DecodeCorrelator(text.c_str(), &corr);
    if (n > ARM_CORRELATOR_MAX) abort();
    if (n < 0) {
        for (unsigned char b : corr.bytes)
            if (b != 0x5a) abort();
        return 0;
    }
    char *again = nullptr;
    if (armBase64EncodeCorrelator(&corr, &again) != ARM_CORRELATOR_TEXT_LEN + 1) abort();
    free(again);
    return 0;
}
