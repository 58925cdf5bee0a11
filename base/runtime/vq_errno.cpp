#include "base/runtime/vq_errno.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unistd.h>

#include "base/runtime/clock.h"
#include "base/runtime/i18n.h"
#include "base/runtime/str_util.h"
#include "base/hosts/kio_call.h"

#ifndef VQ_RELEASE_VERSION
#define VQ_RELEASE_VERSION "10.1.0"
#endif

int vqerrno = 0;

const int vq_nerr = 140;

const char *LOG_VERSION = VQ_RELEASE_VERSION;

const vqErrMsg vq_errmsg[] = {
    {"Error 0", 100},  // 0
    {"XDR operation error", 101},  // 1
    {"Failed in sending/receiving a message", 102},  // 2
    {"Bad arguments", 103},  // 3
    {"Cannot locate master KIO now, try later", 104},  // 4
    {"KIO is down; try later", 105},  // 5
    {"KIO protocol error", 106},  // 6
    {"A socket operation has failed", 107},  // 7
    {"Failed in an accept system call", 108},  // 8
    {"Bad VQD task configuration file format", 109},  // 9
    {"Not enough host(s) currently eligible", 110},  // 10
    {"No host is eligible", 111},  // 11
    {"Communication time out", 112},  // 12
    {"Tios has not been started", 113},  // 13
    {"Operation permission denied by KIO", 114},  // 14
    {"Operation ignored by KIO", 115},  // 15
    {"Host name not recognizable by KIO", 116},  // 16
    {"Host already locked", 117},  // 17
    {"Host was not locked", 118},  // 18
    {"Unknown host model", 119},  // 19
    {"A signal related system call failed", 120},  // 20
    {"Bad resource requirement syntax", 121},  // 21
    {"No remote child", 122},  // 22
    {"Memory allocation failed", 123},  // 23
    {"Unable to open file vqd.conf", 124},  // 24
    {"Bad configuration environment, something missing in vqd.conf?", 125},  // 25
    {"Kio is not a registered service", 126},  // 26
    {"Jex is not a registered service", 127},  // 27
    {"JEX is serving too many connections", 128},  // 28
    {"Bad user ID", 129},  // 29
    {"Root user rejected", 130},  // 30
    {"User permission denied", 131},  // 31
    {"Bad operation code", 132},  // 32
    {"Protocol error with JEX", 133},  // 33
    {"JEX callback fails; see JEX error log for more details", 134},  // 34
    {"JEX malloc fails", 135},  // 35
    {"Fatal error in JEX; check JEX error log for more details", 136},  // 36
    {"JEX cannot alloc pty", 137},  // 37
    {"JEX cannot allocate socketpair as stdin/stdout/stderr for task", 138},  // 38
    {"JEX fork fails", 139},  // 39
    {"Running out of privileged socks", 140},  // 40
    {"getwd failed", 141},  // 41
    {"Connection is lost", 142},  // 42
    {"No such remote child", 143},  // 43
    {"Permission denied", 144},  // 44
    {"Ptymode inconsistency on vq_rtask", 145},  // 45
    {"Bad host name", 146},  // 46
    {"TIOS protocol error", 147},  // 47
    {"A wait system call failed", 148},  // 48
    {"Bad parameters for setstdin", 149},  // 49
    {"Insufficient list length for returned rpids", 150},  // 50
    {"Invalid cluster name", 151},  // 51
    {"Incompatible versions of tty params", 152},  // 52
    {"Failed in a execv() system call", 153},  // 53
    {"No such directory", 154},  // 54
    {"Directory may not be accessible", 155},  // 55
    {"Invalid service Id", 156},  // 56
    {"Request from a non-VQD host rejected", 157},  // 57
    {"Unknown resource name", 158},  // 58
    {"Unknown resource value", 159},  // 59
    {"Task already exists", 160},  // 60
    {"Task does not exist", 161},  // 61
    {"Task table is full", 162},  // 62
    {"A resource limit system call failed", 163},  // 63
    {"Bad index name list", 164},  // 64
    {"", 165},  // 65: no text of its own
    {"KIO malloc failed", 166},  // 66
    {"TIO not initialized", 167},  // 67
    {"Bad syntax in vqd.conf", 168},  // 68
    {"File operation failed", 169},  // 69
    {"A connect sys call failed", 170},  // 70
    {"A select system call failed", 171},  // 71
    {"End of file", 172},  // 72
    {"Bad vqd accounting record format", 173},  // 73
    {"Bad time specification", 174},  // 74
    {"Unable to fork child", 175},  // 75
    {"Failed to setup pipe", 176},  // 76
    {"Unable to access esift/ewrap file", 177},  // 77
    {"Failed to execute DCE task", 178},  // 78
    {"External authentication failed", 179},  // 79
    {"Cannot open file", 180},  // 80
    {"Out of communication channels", 181},  // 81
    {"Bad communication channel", 182},  // 82
    {"Internal library error", 183},  // 83
    {"Protocol error with server", 184},  // 84
    {"A thread system call failed", 185},  // 85
    {"A system call failed", 186},  // 86
    {"Failed to logon user", 187},  // 87
    {"Failed to get rusage", 188},  // 88
    {"No shared resources", 189},  // 89
    {"Bad resource name", 190},  // 90
    {"Failed to contact JEX parent", 191},  // 91
    {"Failed to get user password. Use the vqpasswd command to register user password", 192},  // 92
    {"Unable to open vqd.sudoers", 193},  // 93
    {"vqd.sudoers must only be readable by root", 194},  // 94
    {"i18n setlocale failed", 195},  // 95
    {"i18n catopen failed", 196},  // 96
    {"i18n malloc failed", 197},  // 97
    {"Cannot allocate memory", 198},  // 98
    {"A registry system call failed", 199},  // 99
    {"Close a NULL-FILE pointer", 200},  // 100
    {"Slave KIO configuration is not ready yet", 201},  // 101
    {"Master KIO is down; try later", 202},  // 102
    {"Requested label is not valid", 203},  // 103
    {"Requested label is above your allowed range", 204},  // 104
    {"Request label rejected by /etc/rhost.conf", 205},  // 105
    {"Request label doesn't dominate current label", 206},  // 106
    {"The VQD file server cannot accept any new connections because there are no more CALs. We suggest that you license Windows NT Server on a \"per seat\" basis, instead of \"per server\"", 207},  // 107
    {"The network location cannot be reached. For information about network troubleshooting, see Windows Help", 208},  // 108
    {"Failed to get configuration information from hosts specified by the VQD_SERVER_HOSTS parameter in vqd.conf", 209},  // 109
    {"Failed to initialize terminal service session.", 210},  // 110
    {"Dynamic addHost denied.", 211},  // 111
    {"", 212},  // 112: no text of its own
    {"Unable to open file ruk.conf", 213},  // 113
    {"There is either a configuration error in ruk.conf or some mandatory parameters are missing in ruk.conf or in one or more environment variables.", 214},  // 114
    {"Bad syntax in ruk.conf", 215},  // 115
    {"Failed to get configuration information from hosts specified by the RUK_MASTER_LIST parameter in ruk.conf", 216},  // 116
    {"Failed to lookup hostname from Name server", 217},  // 117
    {"User password incorrect.", 218},  // 118
    {"User name is not in password database.", 219},  // 119
    {"The host is not a Windows host.", 220},  // 120
    {"The host is not a master candidate host.", 221},  // 121
    {"Bad string syntax.", 222},  // 122
    {"Permission denied. This command must be issued from a master, master candidate or local host.", 223},  // 123
    {"RUK_DISABLE_UNRESOLVABLE_HOST is configured, master will ingore unresolvable host.", 224},  // 124
    {"Resource is not consumable.", 225},  // 125
    {"Host is in exiting loop for rejected by clusters.", 226},  // 126
    {"Fail to persist live reconfig in master KIO.", 227},  // 127
    {"Live reconfig operation is failed in KIO.", 228},  // 128
    {"The host type can not be recognized. Please check VQD_WINDOWS_HOST_TYPES, and assure the host types defined by VQD_WINDOWS_HOST_TYPES also be defined in vqd.shared.", 229},  // 129
    {"", 230},  // 130: no text of its own
    {"", 231},  // 131: no text of its own
    {"Miss error message for VQE_SLOTS_IN_RUSAGE", 232},  // 132
    {"Miss error message for VQE_INVALID_EXCLAMATION_MARK", 233},  // 133
    {"Miss error message for VQE_INVALID_MASTERHOSTS_NUMBER", 234},  // 134
    {"Cannot remove Vireo cluster job container", 235},  // 135
    {"", 236},  // 136
    {"", 237},  // 137
    {"", 238},  // 138
    {"No space left on device.", 239},  // 139
};

static_assert(sizeof(vq_errmsg) / sizeof(vq_errmsg[0]) == 140, "one row per error number");

namespace {

// Catalogue numbers of set 23 used here besides the error texts.
constexpr int kMsgRepeated = 1;
constexpr int kMsgErrorNum = 2;
constexpr int kMsgUnknownSys = 3;

constexpr size_t kSysMsgSize = 256;
constexpr size_t kFmtSize = 4096;
constexpr size_t kMsgSize = 16384;
constexpr size_t kOutSize = kMsgSize + 1024;

// Folding repeats: a message equal to the last written one within this many
// seconds of it is only counted.
constexpr time_t kFoldWindow = 600;

struct ErrState {
    char sysMsg[kSysMsgSize];
    // verrlog_
    char logFmt[kFmtSize];
    char logMsg[kMsgSize];
    char logLine[kMsgSize];
    char lastMsg[kMsgSize];
    time_t lastTime;
    int repeatCount;
    time_t lastRepeatTime;
    // verrlogQuery_
    char queryFmt[kFmtSize];
    char queryMsg[kMsgSize];
    // The text of vlogLine_ and vqueryLine_: a repeat line and a log line,
    // and a byte kept for the last line's end.
    char out[kOutSize + 1];
};

ErrState errState;

bool isSysCallError(int n) {
    switch (n) {
    case 2: case 7: case 8: case 20: case 48: case 53: case 63:
    case 69: case 70: case 71: case 76: case 77: case 86: case 99:
        return true;
    default:
        return false;
    }
}

// The system's text for an error number, or null when it has none.
const char *systemErrorText(int err) {
    if (strerrordesc_np(err) == nullptr)
        return nullptr;
    return strerror(err);
}

const char *rowText(int n) {
    return _i18n_msg_get(vq_catd, VQ_NL_SETN, vq_errmsg[n].msgNum, vq_errmsg[n].msgText);
}

// Appends text to a buffer of `size` bytes holding `len` bytes, cutting at
// size - 1; returns the new length.
size_t appendCut(char *buf, size_t size, size_t len, std::string_view text) {
    size_t room = size - 1 - len;
    size_t n = text.size() < room ? text.size() : room;
    memcpy(buf + len, text.data(), n);
    len += n;
    buf[len] = '\0';
    return len;
}

// A cut format may end inside a conversion ("...%" or "...%-1"); drop that
// tail so the formatting that follows never sees an unfinished conversion.
void dropUnfinishedConversion(char *buf, size_t len) {
    size_t i = 0;
    while (i < len) {
        if (buf[i] != '%') {
            ++i;
            continue;
        }
        size_t j = i + 1;
        if (j < len && buf[j] == '%') {
            i = j + 1;
            continue;
        }
        while (j < len && strchr("-+ #0'123456789.*hlLqjzt$", buf[j]) != nullptr)
            ++j;
        if (j >= len) {
            buf[i] = '\0';
            return;
        }
        i = j + 1;
    }
}

void vformatCut(char *buf, size_t size, const char *fmt, va_list ap) {
    int n = vsnprintf(buf, size, fmt, ap);
    if (n < 0)
        buf[0] = '\0';
}

}  // namespace

const char *vq_sysmsg(void) {
    const int err = errno;
    char *buf = errState.sysMsg;

    if (vqerrno < 0 || vqerrno >= vq_nerr) {
        const char *fmt = _i18n_msg_get(vq_catd, VQ_NL_SETN, kMsgErrorNum, "Error %d");
        snprintf(buf, kSysMsgSize, fmt, vqerrno);
        errno = err;
        return buf;
    }
    if (isSysCallError(vqerrno)) {
        const char *row = rowText(vqerrno);
        const char *sys = err > 0 ? systemErrorText(err) : nullptr;
        if (sys != nullptr) {
            snprintf(buf, kSysMsgSize, "%s: %s", row, sys);
        } else {
            const char *fmt =
                _i18n_msg_get(vq_catd, VQ_NL_SETN, kMsgUnknownSys, "%s: unknown system error %d");
            snprintf(buf, kSysMsgSize, fmt, row, err);
        }
        errno = err;
        return buf;
    }
    const char *text = (vqerrno == 5 && masterKioDown == 1) ? rowText(102) : rowText(vqerrno);
    errno = err;
    return text;
}

void vq_perror(const char *prefix) {
    const char *text = vq_sysmsg();
    if (prefix != nullptr)
        fprintf(stderr, "%s: %s\n", prefix, text);
    else
        fprintf(stderr, "%s\n", text);
}

char *err_str_(int sysErr, const char *fmt, char *buf) {
    if (fmt == nullptr || buf == nullptr)
        return const_cast<char *>(fmt);

    const char *at = strstr(fmt, "%M");
    std::string_view insert;
    char numText[32];
    if (at != nullptr) {
        insert = vq_sysmsg();
    } else {
        at = strstr(fmt, "%m");
        if (at == nullptr)
            at = strstr(fmt, "%k");
        if (at == nullptr)
            return const_cast<char *>(fmt);
        const char *sys = systemErrorText(sysErr);
        if (sys != nullptr) {
            insert = sys;
        } else {
            snprintf(numText, sizeof numText, "error %d", sysErr);
            insert = numText;
        }
    }

    buf[0] = '\0';
    size_t len = appendCut(buf, kFmtSize, 0, std::string_view(fmt, static_cast<size_t>(at - fmt)));
    len = appendCut(buf, kFmtSize, len, insert);
    len = appendCut(buf, kFmtSize, len, at + 2);
    if (len == kFmtSize - 1)
        dropUnfinishedConversion(buf, len);
    return buf;
}

namespace {

// Appends printf-formatted text to the module's line buffer, cut at its end.
size_t appendFormat(char *buf, size_t size, size_t len, const char *fmt, ...) __attribute__((format(printf, 4, 5)));
size_t appendFormat(char *buf, size_t size, size_t len, const char *fmt, ...) {
    if (len >= size - 1)
        return len;
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(buf + len, size - len, fmt, ap);
    va_end(ap);
    if (n < 0) {
        buf[len] = '\0';
        return len;
    }
    return static_cast<size_t>(n) < size - len ? len + static_cast<size_t>(n) : size - 1;
}

}  // namespace

const char *vlogLine_(int level, const char *fmt, va_list ap, size_t *len) {
    const int err = errno;
    ErrState &s = errState;
    *len = 0;
    const char *expanded = err_str_(err, fmt != nullptr ? fmt : "", s.logFmt);
    errno = err;
    vformatCut(s.logMsg, kMsgSize, expanded, ap);
    flattenLogText(s.logMsg);

    const time_t now = vq_time_();
    if (s.lastMsg[0] != '\0' && strcmp(s.logMsg, s.lastMsg) == 0 && now - s.lastTime < kFoldWindow) {
        s.repeatCount++;
        s.lastRepeatTime = now;
        s.out[0] = '\0';
        return s.out;
    }

    const int pid = static_cast<int>(getpid());
    size_t at = 0;
    if (s.repeatCount > 0) {
        at = appendFormat(s.out, kOutSize, at, "%s %d ", i18n_ctime(vq_catd, 2, &s.lastRepeatTime), pid);
        char repeat[256];
        snprintf(repeat, sizeof repeat,
                 _i18n_msg_get(vq_catd, VQ_NL_SETN, kMsgRepeated, "Last message repeated %d time(s).\n"),
                 s.repeatCount);
        at = appendCut(s.out, kOutSize, at, repeat);
    }
    at = appendFormat(s.out, kOutSize, at, "%s %d ", i18n_ctime(vq_catd, 2, &now), pid);

    const char *version = LOG_VERSION != nullptr ? LOG_VERSION : "";
    // "%d %s %s" (level, version, message), or "%s %s" without a level, cut
    // to the line buffer.
    char levelText[16] = "";
    if (level >= 0)
        snprintf(levelText, sizeof levelText, "%d ", level);
    size_t n = appendCut(s.logLine, kMsgSize, 0, levelText);
    n = appendCut(s.logLine, kMsgSize, n, version);
    n = appendCut(s.logLine, kMsgSize, n, " ");
    appendCut(s.logLine, kMsgSize, n, s.logMsg);
    at = appendCut(s.out, kOutSize, at, s.logLine);
    at = appendCut(s.out, kOutSize + 1, at, "\n");  // the room kept for it

    memcpy(s.lastMsg, s.logMsg, kMsgSize);
    s.repeatCount = 0;
    s.lastTime = now;
    *len = at;
    return s.out;
}

const char *vqueryLine_(const char *fmt, va_list ap, size_t *len) {
    const int err = errno;
    ErrState &s = errState;
    const char *expanded = err_str_(err, fmt != nullptr ? fmt : "", s.queryFmt);
    errno = err;
    vformatCut(s.queryMsg, kMsgSize, expanded, ap);
    flattenLogText(s.queryMsg);

    const time_t now = vq_time_();
    size_t at = appendFormat(s.out, kOutSize, 0, "%s %s ", i18n_ctime(vq_catd, 2, &now), s.queryMsg);
    at = appendCut(s.out, kOutSize + 1, at, "\n");
    *len = at;
    return s.out;
}

int verrlog_(int level, FILE *fp, const char *fmt, va_list ap) {
    if (fp == nullptr)
        return -1;
    size_t len = 0;
    const char *text = vlogLine_(level, fmt, ap, &len);
    if (len > 0) {
        fwrite(text, 1, len, fp);
        fflush(fp);
    }
    return 0;
}

int verrlogQuery_(FILE *fp, const char *fmt, va_list ap) {
    if (fp == nullptr)
        return -1;
    size_t len = 0;
    const char *text = vqueryLine_(fmt, ap, &len);
    fwrite(text, 1, len, fp);
    fflush(fp);
    return 0;
}

void vq_errlog(FILE *fp, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    verrlog_(-1, fp, fmt, ap);
    va_end(ap);
}

void verrlogReset_(void) {
    errState.lastMsg[0] = '\0';
    errState.lastTime = 0;
    errState.repeatCount = 0;
    errState.lastRepeatTime = 0;
}
