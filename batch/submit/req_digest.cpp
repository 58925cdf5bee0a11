/*
 * Computes a keyed digest of a submission request and hands it over inside extsched.
 * addSubmitReqDigest drives the work: md5SubmitReqData joins the request texts, genDigest adds the
 * sender's text, the time and the seed and runs MD5, and getNewExtsched packs the result. The seed
 * is loaded from disk for each digest and kept in no static variable, so a changed file counts
 * from the next request on. Intermediate texts travel as lenData blocks on the heap, which the
 * calling function frees. Whatever recomputes the digest must join the same pieces in the same
 * order.
 */
#include "batch/submit/req_digest.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/conf/env_file.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "batch/core/batch_errno.h"
#include "batch/extras/md5.h"

namespace {

// The block carries its length and has no terminating NUL. Empty text still gets one byte, because
// malloc(0) may return null and would then look like lack of memory.
bool toLenData(const std::string &text, lenData *out, const char *fname) {
    out->len = static_cast<int32_t>(text.size());
    out->data = static_cast<char *>(malloc(text.empty() ? 1 : text.size()));
    if (out->data == nullptr) {
        if (logclass & LC_EXEC) vq_syslog(LOG_DEBUG, "%s: buf malloc (%d) failed: %m", fname, out->len);
        out->len = 0;
        vqberrno = VQBE_NO_MEM;
        return false;
    }
    if (!text.empty()) memcpy(out->data, text.data(), text.size());
    return true;
}

// A null field adds nothing, so it digests the same as an empty one.
void add(std::string &s, const char *text) {
    if (text != nullptr) s += text;
}

int hexValue(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = tolower(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The seed of this run: the configured file, read at each digest.
bool siteSeed(unsigned char seed[16]) {
    confParamEnt table[] = {{"VQB_COMM_INTEGRITY_SEED_FILE", nullptr}, {nullptr, nullptr}};
    vq_readconfenv(table, nullptr);
    // This reason stands when the parameter is missing, since the loader is then not called;
    // otherwise the loader replaces it on failure.
    const char *why = "VQB_COMM_INTEGRITY_SEED_FILE is not set";
    const bool ok = table[0].paramValue != nullptr && loadDigestSeed_(table[0].paramValue, seed, &why) == 0;
    if (!ok)
        vq_syslog(LOG_ERR,
                  "%s: integrity checking is on but no usable digest seed is configured (%s%s%s); request not sent",
                  "addSubmitReqDigest", why, table[0].paramValue ? ": " : "",
                  table[0].paramValue ? table[0].paramValue : "");
    free(table[0].paramValue);
    return ok;
}

}  // namespace

int loadDigestSeed_(const char *path, unsigned char seed[16], const char **why) {
    // O_NONBLOCK keeps open from hanging on a FIFO before the type check below can refuse it, and
    // O_NOFOLLOW refuses a symbolic link as the last path component.
    const int fd = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *why = "the seed file cannot be opened";
        return -1;
    }
    struct stat st;
    // The checks use the open descriptor, not the path, so they describe the very file that is
    // read afterwards.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        *why = "the seed file is not a regular file";
        return -1;
    }
    // Any permission bit for group or others refuses the file: mode 0600 passes, 0640 does not.
    if ((st.st_mode & 077) != 0 || (st.st_uid != geteuid() && st.st_uid != 0)) {
        close(fd);
        *why = "the seed file must be owned by its user and readable by nobody else";
        return -1;
    }
    char buf[80];
    size_t got = 0;
    for (;;) {
        const ssize_t n = read(fd, buf + got, sizeof buf - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            close(fd);
            *why = "the seed file cannot be read";
            return -1;
        }
        // Stops at end of file or when the buffer is full; another read with no room left would
        // ask for zero bytes.
        if (n == 0 || got + static_cast<size_t>(n) == sizeof buf) {
            got += static_cast<size_t>(n);
            break;
        }
        got += static_cast<size_t>(n);
    }
    close(fd);
    // Trailing white space is dropped for the hexadecimal form alone, so 32 digits and a newline
    // (33 bytes read) are accepted.
    size_t hexLen = got;
    while (hexLen > 0 && isspace(static_cast<unsigned char>(buf[hexLen - 1]))) hexLen--;
    if (hexLen == 32) {
        bool hex = true;
        for (size_t i = 0; i < 32 && hex; i += 2) {
            const int hi = hexValue(buf[i]), lo = hexValue(buf[i + 1]);
            if (hi < 0 || lo < 0) hex = false;
            else seed[i / 2] = static_cast<unsigned char>(hi << 4 | lo);
        }
        if (hex) return 0;
    }
    // Tests the untrimmed count, because the last byte of a raw seed may happen to be a white
    // space character.
    if (got == 16) {
        memcpy(seed, buf, 16);
        return 0;
    }
    *why = "the seed file must hold 32 hexadecimal digits or 16 bytes";
    return -1;
}

// The texts are joined in this fixed order, followed by the asked hosts. extsched is not among
// them, so replacing it with the composite leaves this text unchanged.
int md5SubmitReqData(const submitReq *r, lenData *out) {
    std::string s;
    for (const char *f : {r->jobName, r->queue, r->resReq, r->hostSpec, r->dependCond, r->timeEvent, r->subHomeDir,
                          r->inFile, r->outFile, r->errFile, r->command, r->inFileSpool, r->commandSpool,
                          r->chkpntDir, r->jobFile, r->fromHost, r->cwd, r->preExecCmd, r->mailUser, r->projectName,
                          r->loginShell, r->schedHostType, r->userGroup, r->exceptList, r->rsvId, r->warningAction,
                          r->jobGroup, r->sla, r->licenseProject})
        add(s, f);
    for (int i = 0; r->askedHosts != nullptr && i < r->numAskedHosts; i++) add(s, r->askedHosts[i]);
    return toLenData(s, out, "md5StrSubmitReq") ? 0 : -1;
}

int md5sfAuthData(const vqdAuth *auth, lenData *out) {
    std::string s = std::to_string(auth->uid) + std::to_string(auth->gid);
    // strnlen bounds the copy by the array, in case the name fills it without a NUL.
    s.append(auth->userName, strnlen(auth->userName, sizeof auth->userName));
    // The kind decides which union member is valid: the token's length and bytes for these two
    // kinds, the filler number for the others.
    if (auth->kind == VQD_AUTH_DATA || auth->kind == VQD_AUTH_IDGATE) {
        s += std::to_string(auth->k.authToken.len);
        if (auth->k.authToken.data != nullptr && auth->k.authToken.len > 0)
            s.append(auth->k.authToken.data, static_cast<size_t>(auth->k.authToken.len));
    } else {
        s += std::to_string(auth->k.filler);
    }
    return toLenData(s, out, "md5sfAuthData") ? 0 : -1;
}

int genDigest(const lenData *reqText, const vqdAuth *auth, int submitTime, char digest[33]) {
    lenData authText{0, nullptr};
    if (md5sfAuthData(auth, &authText) != 0) return -1;
    unsigned char seed[16];
    if (!siteSeed(seed)) {
        free(authText.data);
        // siteSeed only logs its failure, so the error number is set here; a failure of
        // md5sfAuthData has already set its own.
        vqberrno = VQBE_LIB_INTERNAL;
        return -1;
    }
    std::string input;
    if (reqText->len > 0) input.append(reqText->data, static_cast<size_t>(reqText->len));
    input.append(authText.data, static_cast<size_t>(authText.len));
    input += std::to_string(submitTime);
    input.append(reinterpret_cast<const char *>(seed), sizeof seed);
    free(authText.data);
    md5Context ctx;
    MD5Init(&ctx);
    MD5Update(&ctx, reinterpret_cast<const unsigned char *>(input.data()), static_cast<uint32_t>(input.size()));
    unsigned char sum[16];
    MD5Final(sum, &ctx);
    // explicit_bzero is not optimised away, as a memset on data that is never read again could be.
    explicit_bzero(seed, sizeof seed);
    explicit_bzero(input.data(), input.size());
    static const char hex[] = "0123456789abcdef";
    for (int i = 0; i < 16; i++) {
        // High half first: the byte 0xa7 becomes "a7".
        digest[2 * i] = hex[sum[i] >> 4];
        digest[2 * i + 1] = hex[sum[i] & 0xf];
    }
    digest[32] = '\0';
    return 0;
}

// Each part is preceded by its length, so a "|" inside the user's text does not confuse a reader.
// With extsched "a|b" and time 1700 the result is "3|a|b|32|<digest>|4|1700"; a null extsched
// gives "0||32|" at the front.
char *getNewExtsched(const char *extsched, const char *digest, int submitTime) {
    const std::string user = extsched != nullptr ? extsched : "";
    const std::string time = std::to_string(submitTime);
    const std::string text = std::to_string(user.size()) + "|" + user + "|" + std::to_string(strlen(digest)) + "|" +
                             digest + "|" + std::to_string(time.size()) + "|" + time;
    char *out = strdup(text.c_str());
    if (out == nullptr) {
        if (logclass & LC_EXEC)
            vq_syslog(LOG_DEBUG, "%s: buf malloc (%d) failed: %m", "getNewExtsched", static_cast<int>(text.size() + 1));
        vqberrno = VQBE_NO_MEM;
    }
    return out;
}

// submitTime must already be set, as the same value goes into the digest and the composite. *saved
// is filled before anything can fail, so the caller may put it back on either result.
int addSubmitReqDigest(submitReq *sreq, const vqdAuth *auth, char **saved) {
    *saved = sreq->extsched;
    lenData text{0, nullptr};
    if (md5SubmitReqData(sreq, &text) != 0) return -1;
    char digest[33];
    const int time = static_cast<int>(sreq->submitTime);
    const int cc = genDigest(&text, auth, time, digest);
    free(text.data);
    if (cc != 0) return -1;
    char *composite = getNewExtsched(*saved, digest, time);
    if (composite == nullptr) return -1;
    sreq->extsched = composite;
    return 0;
}
