// Feeds arbitrary time option texts to the begin/end time parser: it must
// answer 0 with begin <= end, or -1 with vqerrno 74.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/runtime/vq_errno.h"
#include "base/wire/time_spec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 256) return 0;
    std::string text(reinterpret_cast<const char *>(data), size);
    for (char kind : {'t', 'w'}) {
        time_t iv[2] = {0, 0};
        vqerrno = 0;
        int rc = getBEtime(text.c_str(), kind, iv);
        if (rc == 0 && iv[1] < iv[0]) abort();
        if (rc != 0 && (rc != -1 || vqerrno != 74)) abort();
    }
    return 0;
}
