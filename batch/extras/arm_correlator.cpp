// ARM correlators as text; see batch/extras/arm_correlator.h.
#include "batch/extras/arm_correlator.h"

#include <cstdlib>
#include <cstring>

#include "base/runtime/base64.h"
#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "batch/submit/submit_rec.h"

int armBase64EncodeCorrelator(const armCorrelator *corr, char **text) {
    static const char kWho[] = "armBase64EncodeCorrelator";
    if (corr == nullptr || text == nullptr) return -1;
    *text = nullptr;
    // The text takes 684 characters, four for each of 171 groups of up to three bytes. The encoder
    // is told of one byte less than is allocated, so the last byte stays zero.
    char *buf = static_cast<char *>(calloc(2 * ARM_CORRELATOR_MAX + 1, 1));
    if (buf == nullptr) {
        vq_syslog(LOG_ERR, "%s: %s() failed.", kWho, "calloc");
        return -1;
    }
    const int rc = encodeBase64(corr->bytes, ARM_CORRELATOR_MAX, buf, 2 * ARM_CORRELATOR_MAX);
    if (rc <= 0) {
        vq_syslog(LOG_WARNING, _i18n_msg_get(vq_catd, 13, 7214, "%s: encodeBase64 failed."), kWho);
        free(buf);
        return -1;
    }
    if (logclass & LC_TRACE) vq_syslog(LOG_DEBUG, "%s: encodeBase64 %s.", kWho, buf);
    *text = buf;
    return rc;
}

int armBase64DecodeCorrelator(const char *text, armCorrelator *corr) {
    static const char kWho[] = "armBase64DecodeCorrelator";
    if (text == nullptr || corr == nullptr) return -1;
    const size_t len = strlen(text);
    if (len > 4 * static_cast<size_t>(ARM_CORRELATOR_MAX)) {
        // Far beyond any correlator: refused before a buffer is sized by it.
        vq_syslog(LOG_WARNING, _i18n_msg_get(vq_catd, 13, 7216, "%s: decodeBase64 error."), kWho);
        return -1;
    }
    // The length check above keeps this small: at most 2048 * 3 / 4 = 1536. A full text of 684
    // characters gives 513, one more than a correlator holds, because its padding is counted too.
    const int room = static_cast<int>(len * 3 / 4);
    // A one-character text gives a room of 0, and calloc of 0 may return null, which would look
    // like lack of memory.
    unsigned char *work = static_cast<unsigned char *>(calloc(room > 0 ? static_cast<size_t>(room) : 1, 1));
    if (work == nullptr) {
        vq_syslog(LOG_ERR, "%s: %s() failed.", kWho, "calloc");
        return -1;
    }
    // Decodes into a work buffer, so the correlator changes only after the result has passed the
    // checks.
    const int n = decodeBase64(text, work, room);
    if (n <= 0 || n > ARM_CORRELATOR_MAX) {
        if (n <= 0)
            vq_syslog(LOG_WARNING, _i18n_msg_get(vq_catd, 13, 7215, "%s: decodeBase64 failed."), kWho);
        else
            vq_syslog(LOG_WARNING, _i18n_msg_get(vq_catd, 13, 7216, "%s: decodeBase64 error."), kWho);
        free(work);
        return -1;
    }
    // Clears first, so a short text leaves no bytes of an earlier correlator behind the new ones.
    memset(corr->bytes, 0, sizeof corr->bytes);
    memcpy(corr->bytes, work, static_cast<size_t>(n));
    free(work);
    return n;
}
