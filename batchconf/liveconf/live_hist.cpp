#include "batchconf/liveconf/live_hist.h"

#include <syslog.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/conf/line_reader.h"
#include "base/runtime/str_util.h"
#include "base/runtime/vq_errno.h"
#include "batch/core/batch_errno.h"
#include "batchconf/liveconf/live_messages.h"
#include "batchconf/liveconf/live_send.h"
#include "batchconf/liveconf/result_set.h"

namespace {

const int kBad = 46;
const int kNoMem = 55;
const int kBaseNoMem = 23;       // vqerrno of the line reader
const int kBaseUnreadable = 80;  // vqerrno of the line reader

// Where the line being read begins: columns count from here.
const char *gLineStart = "";

// A cursor over one line: after each field it moves past the field and the
// one character behind it, never past the end.
struct Cursor {
    const char *p;
    const char *fn;
    char *msg;

    int col() const { return static_cast<int>(p - gLineStart); }
    void skipField(size_t n) {
        p += n;
        if (*p != '\0') p++;
    }

    // One or two int32 numbers ("%d" conversions). false after the text
    // "Offset[col:n]<label>" (n: values converted plus 1, 1 at the end of
    // the line).
    bool numbers(int count, int *a, int *b, const char *label) {
        int n = 0;
        const int cc = count == 1 ? sscanf(p, "%d%n", a, &n) : sscanf(p, "%d%d%n", a, b, &n);
        if (cc != count) {
            LiC_msglog(LOG_DEBUG, fn, msg, "Offset[%d:%d]%s", col() + 1, cc < 0 ? 1 : cc + 1, label);
            return false;
        }
        skipField(static_cast<size_t>(n));
        return true;
    }

    // A quoted text into a new string at *out. 0, 46 after
    // "Offset[col:1]: name", or 55.
    int quoted(char **out, const char *name) {
        if (*p == '\0') {
            LiC_msglog(LOG_DEBUG, fn, msg, "Offset[%d:1]: %s", col(), name);
            return kBad;
        }
        std::string scratch(strlen(p) + 1, '\0');
        const int cc = stripQStr(p, scratch.data());
        if (cc < 0) {
            LiC_msglog(LOG_DEBUG, fn, msg, "Offset[%d:1]: %s", col() + 1, name);
            return kBad;
        }
        *out = putstr_(scratch.c_str());
        if (*out == nullptr) return kNoMem;
        skipField(static_cast<size_t>(cc));
        return 0;
    }
};

void freeRequest(liveConfRequest *req) {
    if (req == nullptr) return;
    free(req->identity);
    free(req->key_value);
    free(req->comments);
    free(req);
}

void freeResults(liveConfResult *results, int n) {
    for (int i = 0; results != nullptr && i < n; i++) LiC_clearResult(&results[i]);
    free(results);
}

// The record and all it holds.
void dropRecord(qzliveHistRec *rec) {
    if (rec == nullptr) return;
    LiC_clearLogRec(rec);
    free(rec);
}

}  // namespace

int readLiveConfReq(const char **pos, liveConfRequest **req, char *msgBuf) {
    if (pos == nullptr || *pos == nullptr || req == nullptr) return 35;
    auto *r = static_cast<liveConfRequest *>(calloc(1, sizeof(liveConfRequest)));
    if (r == nullptr) return kNoMem;
    Cursor c{*pos, "readLiveConfReq", msgBuf};
    int rc = 0;
    if (!c.numbers(2, &r->actions, &r->object_type, ": actions object_type"))
        rc = kBad;
    else if ((rc = c.quoted(&r->identity, "identity")) == 0 && (rc = c.quoted(&r->key_value, "key_value")) == 0)
        rc = c.quoted(&r->comments, "comments");
    if (rc != 0) {
        freeRequest(r);
        return rc;
    }
    *req = r;
    *pos = c.p;
    return 0;
}

int readLiveConfResult(const char **pos, liveConfResult **results, int numResult, char *msgBuf) {
    if (pos == nullptr || *pos == nullptr || results == nullptr) return 35;
    *results = nullptr;
    if (numResult <= 0) return 0;
    // Each entry takes at least a dozen characters: a count the rest of the
    // line cannot hold is refused before anything is allocated.
    const size_t rest = strlen(*pos);
    Cursor c{*pos, "readLiveConfResult", msgBuf};
    if (static_cast<size_t>(numResult) > rest / 2 + 1) {
        LiC_msglog(LOG_DEBUG, c.fn, msgBuf, "Offset[%d:%d] : object", c.col() + 1, 1);
        return kBad;
    }
    auto *r = static_cast<liveConfResult *>(calloc(static_cast<size_t>(numResult), sizeof(liveConfResult)));
    if (r == nullptr) return kNoMem;
    int rc = 0;
    for (int i = 0; i < numResult && rc == 0; i++) {
        liveConfResult &e = r[i];
        int unused = 0;
        if (!c.numbers(1, &e.object, &unused, " : object"))
            rc = kBad;
        else if ((rc = c.quoted(&e.identity, "identity")) != 0)
            break;
        else if (!c.numbers(1, &e.actions, &unused, " : object"))
            rc = kBad;
        else if ((rc = c.quoted(&e.keyValues, "keyValues")) == 0)
            rc = c.quoted(&e.impactedFile, "impactedFile");
    }
    if (rc != 0) {
        freeResults(r, numResult);
        return rc;
    }
    *results = r;
    *pos = c.p;
    return 0;
}

int readQzliveHistRecord(const char *line, qzliveHistRec **rec, char *msgBuf) {
    if (line == nullptr || rec == nullptr || *rec != nullptr || msgBuf == nullptr) return 35;
    gLineStart = line;
    auto *r = static_cast<qzliveHistRec *>(calloc(1, sizeof(qzliveHistRec)));
    if (r == nullptr) return kNoMem;
    Cursor c{line, "readQzliveHistRecord", msgBuf};
    int rc = 0;
    int t = 0, unused = 0;
    auto fail = [&](int code) {
        dropRecord(r);
        return code;
    };
    if ((rc = c.quoted(&r->version, "version")) != 0) return fail(rc);
    if (!c.numbers(1, &t, &unused, ": time")) return fail(kBad);
    r->time = t;
    if ((rc = c.quoted(&r->user, "user")) != 0) return fail(rc);
    if ((rc = readLiveConfReq(&c.p, &r->request, msgBuf)) != 0) return fail(rc);
    if (!c.numbers(1, &r->done, &unused, ": done")) return fail(kBad);
    int n = 0;
    const char *before = c.p;
    if (!c.numbers(1, &n, &unused, ": numResult")) return fail(kBad);
    if (n <= 0) {
        c.p = before;
        LiC_msglog(LOG_DEBUG, c.fn, msgBuf, "Offset[%d:%d]: numResult", c.col() + 1, 2);
        return fail(kBad);
    }
    if ((rc = readLiveConfResult(&c.p, &r->results, n, msgBuf)) != 0) return fail(rc);
    r->numResult = n;
    if ((rc = c.quoted(&r->reserved, "reserved")) != 0) return fail(rc);
    *rec = r;
    return 0;
}

qzliveHistRec *vqb_getQzliveHistRec(FILE *fp, int *lineNum, char **msgBuf) {
    vqberrno = 0;
    char *msg = static_cast<char *>(calloc(1, LIC_MSG_SIZE));
    if (msgBuf != nullptr) *msgBuf = msg;
    if (msg == nullptr) {
        vqberrno = kNoMem;
        return nullptr;
    }
    if (lineNum != nullptr) (*lineNum)++;
    // Without a place for it, the message text is the call's own.
    struct Own {
        char *m;
        ~Own() { free(m); }
    } own{msgBuf == nullptr ? msg : nullptr};
    const char *line = nullptr;
    while (fp != nullptr && (line = getNextLine_(fp, 0)) != nullptr && line[0] == '#') {
    }
    if (line == nullptr) {
        vqberrno = vqerrno == kBaseNoMem ? kNoMem : vqerrno == kBaseUnreadable ? VQBE_SYS_CALL : VQBE_EOF;
        return nullptr;
    }
    qzliveHistRec *rec = nullptr;
    vqberrno = readQzliveHistRecord(line, &rec, msg);
    if (vqberrno == kNoMem)
        LiC_msglog(LOG_DEBUG, "vqb_getQzliveHistRec", msg, "Memory allocation failed");
    return vqberrno == 0 ? rec : nullptr;
}
