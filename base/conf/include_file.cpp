/*
 * Delivers configuration lines with comments cut and continuations joined, and checks the files
 * that #include lines name. getNextLineFilterInclude takes raw lines from getNextLineC_ and joins
 * them through spliceLine; any #include it meets is logged and dropped. getIncludeFileName
 * extracts the quoted path from the text after that word, and openIncludeFile_ checks and opens
 * the path. A joined line lives in one shared string, so it lasts only until the next spliceLine
 * call.
 */
#include "base/conf/include_file.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/conf/conf_msg.h"
#include "base/conf/line_reader.h"

namespace {

// The joined line handed out by spliceLine.
std::string spliced;

// isspace is undefined for negative values, hence the cast.
bool isWhite(char c) { return isspace(static_cast<unsigned char>(c)) != 0; }

const char *skipWhite(const char *s) {
    while (*s != '\0' && isWhite(*s)) ++s;
    return s;
}

// True when the first word of the text is "#include" in any case.
bool isIncludeWord(const char *s) {
    s = skipWhite(s);
    // The word must end after its eight characters, so "#includes" is an ordinary comment.
    return strncasecmp(s, "#include", 8) == 0 && (s[8] == '\0' || isWhite(s[8]));
}

const char *const kFn = "checkFilePathAndPermission()";

void logPath(int num, const char *text, const char *fileName, int lineNum, const char *path) {
    vq_syslog(LOG_ERR, confMsg(23, num, text), kFn, fileName, lineNum, path);
}

const char *const kNotValid =
    "%s: %s around line %d: File path <%s> is not valid or does not exist. Specify a valid absolute file "
    "path "
    "enclosed by double quotes. #include line ignored.";

}  // namespace

int isRelativePath(const char *path) { return (path != nullptr && path[0] == '/') ? 0 : 1; }

int checkLineFeed(const char *text) {
    if (text == nullptr) return 0;
    // A backslash counts only as the last character or before a carriage return: "a\" gives 1,
    // "a\b" gives 0.
    for (const char *p = text; *p != '\0'; ++p)
        if (*p == '\\' && (p[1] == '\0' || p[1] == '\r')) return 1;
    return 0;
}

char *spliceLine(const char *line, FILE *fp, int *lineCounter) {
    std::string current = line != nullptr ? line : "";
    spliced.clear();
    size_t i = 0;
    while (i < current.size()) {
        char c = current[i];
        // The backslash becomes one blank and a carriage return after it is dropped, so "a\"
        // followed by "b" gives "a b". At end of file the text joined so far is returned.
        if (c == '\\' && (i + 1 == current.size() || current[i + 1] == '\r')) {
            spliced += ' ';
            char *next = getNextLineC_(fp, lineCounter, 0);
            if (next == nullptr) break;
            current = next;
            i = 0;
            // This character skips the backslash test, so a continuation line holding just a
            // backslash keeps it and ends the joining.
            if (!current.empty()) spliced += current[i++];  // taken as it stands
            continue;
        }
        spliced += c;
        ++i;
    }
    return spliced.data();
}

char *getNextLineFilterInclude(FILE *fp, int *lineCounter, int, const char *fileName,
                               const int *isIncludedFile, int *sawInclude) {
    for (;;) {
        char *raw = getNextLineC_(fp, lineCounter, 0);
        if (raw == nullptr) return nullptr;
        char *line = spliceLine(raw, fp, lineCounter);
        line = const_cast<char *>(skipWhite(line));
        if (*line == '\0') continue;
        if (*line != '#') {
            // The first "#" ends the line even inside quotes, and only spaces before it are
            // trimmed, not tabs. The line cannot become empty, because its first character is
            // neither white space nor "#".
            char *hash = strchr(line, '#');
            if (hash != nullptr) {
                *hash = '\0';
                while (hash > line && hash[-1] == ' ') *--hash = '\0';
            }
            return line;
        }
        if (!isIncludeWord(line)) continue;
        const int line_ = lineCounter != nullptr ? *lineCounter : 0;
        if (isIncludedFile != nullptr && *isIncludedFile == 1)
            vq_syslog(LOG_ERR,
                      confMsg(23, 550,
                              "%s: %s around line %d: Cannot use #include syntax in a file that is already "
                              "included in configuration. #include line ignored."),
                      "getNextLineFilterInclude()", fileName, line_);
        else
            vq_syslog(LOG_ERR,
                      confMsg(23, 5509,
                              "%s: %s around line %d: All configuration #include lines must come before any "
                              "sections in the configuration file. #include line ignored."),
                      "getNextLineFilterInclude()", fileName, line_);
        // Set but never cleared here, so the caller must zero it before the call.
        if (sawInclude != nullptr) *sawInclude = 1;
    }
}

// Returns 1 with the path in pathOut, which must hold VQ_INCLUDE_PATH_SIZE bytes, or 0 after
// logging, with pathOut untouched.
int getIncludeFileName(const char *rest, char *pathOut, const char *fileName, int lineNum) {
    const char *fn = "getIncludeFileName()";
    const char *s = skipWhite(rest != nullptr ? rest : "");
    if (*s == '\0') {
        vq_syslog(
            LOG_ERR,
            confMsg(23, 5501,
                    "%s: %s around line %d: There is nothing after #include. Specify a valid absolute file "
                    "path enclosed by double quotes. #include line ignored."),
            fn, fileName, lineNum);
        return 0;
    }
    if (*s != '"') {
        vq_syslog(LOG_ERR,
                  confMsg(23, 5501,
                          "%s: %s around line %d: File path must be enclosed by double quotes. #include line "
                          "ignored."),
                  fn, fileName, lineNum);
        return 0;
    }
    if (checkLineFeed(s)) {
        vq_syslog(LOG_ERR,
                  confMsg(23, 5500,
                          "%s: %s around line %d: Include file path cannot contain a line feed character "
                          "(\"\\\"). #include line ignored."),
                  fn, fileName, lineNum);
        return 0;
    }
    const char *open = s;
    // A comment may follow the path, so the closing quote is sought backwards from the first "#".
    // For "/etc/x" in quotes and then # note, the blank is stepped over and six characters remain.
    // A path containing "#" is therefore refused.
    const char *end = strchr(open + 1, '#');
    if (end == nullptr) end = open + strlen(open);
    const char *close = end - 1;
    while (close > open && isWhite(*close)) --close;
    // When the opening quote stands alone, close lands on it and the line is refused.
    if (close == open || *close != '"') {
        vq_syslog(LOG_ERR,
                  confMsg(23, 5503,
                          "%s: %s around line %d: File path must be enclosed by double quotes. #include line "
                          "ignored."),
                  fn, fileName, lineNum);
        return 0;
    }
    // An empty pair of quotes gives length 0 and passes here; openIncludeFile_ refuses the empty
    // path.
    size_t len = static_cast<size_t>(close - open - 1);
    if (len > VQ_INCLUDE_PATH_SIZE - 1) {
        vq_syslog(LOG_ERR,
                  confMsg(23, 5502,
                          "%s: %s(%d): The file path cannot be longer that 4096 characters. #include line "
                          "ignored."),
                  fn, fileName, lineNum);
        return 0;
    }
    memcpy(pathOut, open + 1, len);
    pathOut[len] = '\0';
    return 1;
}

// On success returns 0 and the caller owns the descriptor in fdOut; each failure is logged and
// returns -1 with no descriptor left open.
int openIncludeFile_(const char *fileName, const char *path, int lineNum, int *fdOut) {
    if (path == nullptr || *path == '\0') {
        vq_syslog(
            LOG_ERR,
            confMsg(23, 5503,
                    "%s: %s around line %d: You must specify a valid absolute file path enclosed by double "
                    "quotes. #include line ignored."),
            kFn, fileName, lineNum);
        return -1;
    }
    if (isRelativePath(path)) {
        logPath(5504, kNotValid, fileName, lineNum, path);
        return -1;
    }
    struct stat st;
    if (stat(path, &st) != 0) {
        logPath(5505, kNotValid, fileName, lineNum, path);
        return -1;
    }
    // Everything below looks at the file as opened; O_NONBLOCK keeps a FIFO
    // from holding the reader up before it is refused.
    int fd = open(path, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 || fstat(fd, &st) != 0) {
        if (fd >= 0) close(fd);
        logPath(5505, kNotValid, fileName, lineNum, path);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        logPath(5509,
                "%s: %s around line %d: Include file <%s> is not a regular file or a link to regular file. "
                "Specify a valid absolute file path enclosed by double quotes. #include line ignored.",
                fileName, lineNum, path);
        return -1;
    }
    const unsigned bits = st.st_mode & 0777;
    // The mode must be exactly 0644, so tighter ones such as 0600 are refused too. Set-id and
    // sticky bits are masked out and not compared.
    if (bits != 0644) {
        close(fd);
        vq_syslog(
            LOG_ERR,
            confMsg(23, 5506,
                    "%s: %s around line %d: Include file <%s> cannot have file permissions mode <%03o>. Set "
                    "file permissions so that group accounts and other accounts cannot write to the file "
                    "(644). #include line ignored."),
            kFn, fileName, lineNum, path, bits);
        return -1;
    }
    int flags = fcntl(fd, F_GETFL);
    // Non-blocking mode was needed only for the open, so the caller gets a descriptor without it.
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (fdOut != nullptr)
        *fdOut = fd;
    else
        close(fd);
    return 0;
}

int checkFilePathAndPermission(const char *fileName, const char *path, int lineNum) {
    // The null slot makes this a check alone: the file is opened, examined and closed again.
    return openIncludeFile_(fileName, path, lineNum, nullptr);
}
