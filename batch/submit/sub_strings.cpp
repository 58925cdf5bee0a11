// Small string routines of the submission library.
#include "batch/submit/sub_strings.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/runtime/i18n.h"
#include "batch/core/batch_errno.h"
#include "batch/submit/submit_rec.h"

namespace {

bool isWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

struct StringsState {
    char wrapBuf[WRAP_CMD_BUFSIZE];
    char extractBuf[EXTRACT_VALUE_BUFSIZE];
    char *unwrapped = nullptr;
    char *extracted2 = nullptr;
    char *escaped = nullptr;
};

StringsState g;

// The text without surrounding white space.
std::string trimmed(const char *text) {
    const char *b = text;
    while (isWhite(*b)) ++b;
    const char *e = b + strlen(b);
    while (e > b && isWhite(e[-1])) --e;
    return std::string(b, e);
}

}  // namespace

char *wrapCommandLine(const char *command) {
    if (command == nullptr) return nullptr;
    std::string out;
    if (strchr(command, '\n') == nullptr) {
        out = command;
    } else {
        out = "(cat <<_USER_\\SCRIPT_\n";
        out += command;
        out +=
            "\n\n_USER_SCRIPT_\n) > $VQB_CHKFILENAME.shell\nchmod u+x $VQB_CHKFILENAME.shell\n"
            "$VQB_JOBFILENAME.shell\nsaveExit=$?\n/bin/rm -f $VQB_JOBFILENAME.shell\n(exit $saveExit)\n";
    }
    if (out.size() >= sizeof g.wrapBuf) return nullptr;
    memcpy(g.wrapBuf, out.c_str(), out.size() + 1);
    return g.wrapBuf;
}

char *unwrapCommandLine(const char *command) {
    free(g.unwrapped);
    g.unwrapped = nullptr;
    if (command == nullptr) return nullptr;
    static const char marker[] = "SCRIPT_\n";
    std::string text(command);
    size_t first = text.find(marker);
    if (first != std::string::npos) {
        std::string script = text.substr(first + strlen(marker));
        size_t second = script.find(marker);
        if (second == std::string::npos) {
            text = script;
        } else {
            size_t lineStart = script.rfind('\n', second);
            script.resize(lineStart == std::string::npos ? 0 : lineStart + 1);
            size_t lastEnd = script.rfind('\n');
            for (size_t i = 0; i < script.size(); ++i) {
                if (script[i] != '\n') continue;
                script[i] = ' ';
                if (i == lastEnd) continue;
                size_t next = script.find('\n', i + 1);
                std::string line =
                    script.substr(i + 1, next == std::string::npos ? std::string::npos : next - i - 1);
                if (!trimmed(line.c_str()).empty()) script[i] = ';';
            }
            text = script;
        }
    }
    g.unwrapped = strdup(text.c_str());
    if (g.unwrapped == nullptr) vqberrno = VQBE_NO_MEM;
    return g.unwrapped;
}

int checkEmptyString(const char *text) { return text == nullptr || trimmed(text).empty() ? 1 : 0; }

int stringIsToken(const char *text, const char *token) {
    if (text == nullptr || token == nullptr) return 0;
    return trimmed(text) == token ? 1 : 0;
}

int stringIsDigitNumber(const char *text) {
    if (text == nullptr) return 0;
    std::string t = trimmed(text);
    if (t.empty()) return 0;
    if (t == "0") return 1;
    if (t[0] == '0') return 0;
    for (char c : t)
        if (c < '0' || c > '9') return 0;
    return 1;
}

char *extractStringValue(const char *text) {
    if (text == nullptr) return nullptr;
    const char *p = text;
    while (isWhite(*p)) ++p;
    if (*p != '"') return nullptr;
    const char *close = strchr(p + 1, '"');
    if (close == nullptr) return nullptr;
    for (const char *q = close + 1; *q != '\0'; ++q)
        if (!isWhite(*q)) return nullptr;
    size_t len = static_cast<size_t>(close - p - 1);
    if (len >= sizeof g.extractBuf) return nullptr;
    memcpy(g.extractBuf, p + 1, len);
    g.extractBuf[len] = '\0';
    return g.extractBuf;
}

char *extractStringValue2(const char *text) {
    free(g.extracted2);
    g.extracted2 = nullptr;
    if (text == nullptr || *text == '\0') return nullptr;
    const char *p = text;
    while (isWhite(*p)) ++p;
    if (*p != '"' || p[1] == '\0') return nullptr;
    std::string rest(p + 1);
    while (!rest.empty() && isWhite(rest.back())) rest.pop_back();
    if (rest.size() < 2 || rest.back() != '"') return nullptr;
    rest.pop_back();
    g.extracted2 = strdup(rest.c_str());
    return g.extracted2;
}

void trimString(char *text) {
    if (text == nullptr || *text == '\0') return;
    std::string t = trimmed(text);
    memmove(text, t.c_str(), t.size() + 1);
}

char *addBackSlashs(char *text) {
    free(g.escaped);
    g.escaped = nullptr;
    if (text == nullptr) return nullptr;
    if (*text == '\0') return text;
    g.escaped = static_cast<char *>(malloc(2 * strlen(text) + 1));
    if (g.escaped == nullptr) return nullptr;
    char *o = g.escaped;
    for (const char *p = text; *p != '\0'; ++p) {
        if (*p == '"' || *p == '`' || *p == '\\' || *p == '$') *o++ = '\\';
        *o++ = *p;
    }
    *o = '\0';
    return g.escaped;
}

int addExcept(submit *req, const char *text, char **errMsg) {
    while (*text == ' ') ++text;
    size_t add = strlen(text);
    size_t have = req->exceptList == nullptr ? 0 : strlen(req->exceptList);
    // The list is grown to what it needs, so its real size never matters.
    char *list = static_cast<char *>(realloc(req->exceptList, have + add + (have ? 2 : 1)));
    if (list == nullptr) {
        int err = errno;
        if (req->exceptList == nullptr && errMsg != nullptr && *errMsg != nullptr) {
            errno = err;
            sprintf(*errMsg, _i18n_msg_get(vq_catd, 33, 2, "%s: %s() failed, %m."), "addExcept", "malloc");
        } else if (errMsg != nullptr && *errMsg != nullptr) {
            sprintf(*errMsg, "%s",
                    _i18n_msg_get(vq_catd, 13, 493, "Unable to allocate memory for -X option"));
        } else {
            sub_perror(_i18n_msg_get(vq_catd, 13, 493, "Unable to allocate memory for -X option"));
        }
        return -1;
    }
    if (have != 0) list[have++] = ';';
    memcpy(list + have, text, add + 1);
    req->exceptList = list;
    return 0;
}

int checkAcResReq(const char *) { return 1; }
