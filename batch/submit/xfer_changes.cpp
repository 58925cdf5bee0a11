#include "batch/submit/xfer_changes.h"

#include <syslog.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "batch/submit/sub_strings.h"
#include "batch/submit/submit_rec.h"

namespace {

const char kFname[] = "processXFRequest";
const char kItemPrefix[] = "VQB_SUB_OTHER_FILES_";

void warnValue(int num, const char *fmt, const char *value, const char *key) {
    vq_syslog(LOG_WARNING, _i18n_msg_get(vq_catd, 13, num, fmt), kFname, value, key);
}

void badValue(const char *value, const char *key) {
    warnValue(5556, "%s: Bad value(%s) read from $VQB_SUB_MODIFY_FILE for parameter %s, the setting will be ignored.",
              value, key);
}

void badName(const char *key) {
    vq_syslog(LOG_WARNING,
              _i18n_msg_get(vq_catd, 13, 5550,
                            "%s: Bad parameter variable name(%s) read from $VQB_SUB_MODIFY_FILE, the setting will be "
                            "ignored."),
              kFname, key);
}

long long digitsOf(const char *text) {
    while (*text == ' ' || *text == '\t') text++;
    long long v = 0;
    for (; *text >= '0' && *text <= '9'; text++) {
        v = v * 10 + (*text - '0');
        if (v > INT_MAX) return INT_MAX;
    }
    return v;
}

// The most transfers one modification file may announce.
constexpr long long kMaxTransfers = 1000000;

bool white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

void freeRecords(submit *req) {
    for (int i = 0; req->xf != nullptr && i < req->nxf; i++) {
        free(req->xf[i].subFn);
        free(req->xf[i].execFn);
    }
    free(req->xf);
    req->xf = nullptr;
    req->nxf = 0;
}

int countLine(const char *key, const char *value, submit *req) {
    if (stringIsToken(value, "SUB_RESET")) {
        freeRecords(req);
        req->options &= ~SUB_OTHER_FILES;
        req->delOptions |= SUB_OTHER_FILES;
        return 0;
    }
    if (!stringIsDigitNumber(value)) {
        warnValue(5551,
                  "%s: Bad value(%s) read from $VQB_SUB_MODIFY_FILE for parameter %s, the setting will be ignored. "
                  "The value of this parameter can only be SUB_RESET or an integer.",
                  value, key);
        return -1;
    }
    const long long n = digitsOf(value);
    // Each transfer is one line of the file: a count no file of transfers
    // could fill is refused rather than allocated.
    if (n > kMaxTransfers) {
        badValue(value, key);
        return -1;
    }
    xferFile *records = static_cast<xferFile *>(calloc(static_cast<size_t>(n > 0 ? n : 1), sizeof(xferFile)));
    if (records == nullptr) {
        vq_syslog(LOG_ERR,
                  _i18n_msg_get(vq_catd, 13, 5552, "%s: Memory allocate failed for file transfer request."), kFname);
        return -1;
    }
    freeRecords(req);
    req->xf = records;
    req->nxf = static_cast<int>(n);
    req->options |= SUB_OTHER_FILES;
    req->delOptions &= ~SUB_OTHER_FILES;
    return 0;
}

}  // namespace

int processXFReq(const char *key, const char *value, submit *req) {
    if (key == nullptr || value == nullptr || req == nullptr) return -1;
    if (strcmp(key, "VQB_SUB_OTHER_FILES") == 0) return countLine(key, value, req);
    if (strncmp(key, kItemPrefix, sizeof kItemPrefix - 1) != 0) {
        badName(key);
        return -1;
    }
    const std::string index(key + sizeof kItemPrefix - 1, strnlen(key + sizeof kItemPrefix - 1, 30));
    if (index.empty() || !stringIsDigitNumber(index.c_str()) || index.find_first_of(" \t") != std::string::npos) {
        badName(key);
        return -1;
    }
    const long long n = digitsOf(index.c_str());
    if (n >= req->nxf || req->xf == nullptr) {
        badValue(value, key);
        return -1;
    }
    xferFile &rec = req->xf[n];
    rec.options = 0;
    const char *text = extractStringValue(value);
    if (text == nullptr) {
        badValue(value, key);
        return -1;
    }
    const char *p = text;
    while (white(*p)) p++;
    const char *start = p;
    while (*p && *p != ' ' && *p != '\t' && *p != '<' && *p != '>') p++;
    if (p == start) {
        badValue(value, key);
        return -1;
    }
    char *subFn = strndup(start, static_cast<size_t>(p - start));
    if (subFn == nullptr) {
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 50, "%s: %s(): No enough memory."), kFname, "longer_strcpy");
        return -1;
    }
    free(rec.subFn);
    rec.subFn = subFn;
    while (white(*p)) p++;
    std::string op;
    if (*p) {
        op += *p++;
        if (*p && !white(*p)) op += *p++;
    }
    while (white(*p)) p++;
    char *execFn = strdup(p);
    if (execFn == nullptr) {
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 50, "%s: %s(): No enough memory."), kFname, "longer_strcpy");
        return -1;
    }
    free(rec.execFn);
    rec.execFn = execFn;
    int codes = 0;
    if (op == ">")
        codes = 0x1;
    else if (op == "<")
        codes = 0x2;
    else if (op == "<>" || op == "><")
        codes = 0x1 | 0x2;
    else if (op == ">>")
        codes = 0x1 | 0x4;
    else if (op == "<<")
        codes = 0x2 | 0x8;
    if (codes == 0) {
        vq_syslog(LOG_WARNING,
                  _i18n_msg_get(vq_catd, 13, 5553, "%s: unknown file transfer operator %s, this transfer request will "
                                                   "be ignored."),
                  kFname, op.c_str());
        return -1;
    }
    rec.options = codes;
    return 0;
}

void compactXFReq(submit *req) {
    if (req == nullptr || req->xf == nullptr) return;
    int kept = 0;
    for (int i = 0; i < req->nxf; i++) {
        if (req->xf[i].options == 0) {
            free(req->xf[i].subFn);
            free(req->xf[i].execFn);
            continue;
        }
        req->xf[kept++] = req->xf[i];
    }
    req->nxf = kept;
}
