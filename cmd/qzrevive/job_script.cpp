#include "cmd/qzrevive/job_script.h"

#include <syslog.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/conf/line_reader.h"
#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/vq_errno.h"
#include "batch/submit/submit_rec.h"
#include "cmd/qzrevive/fill_req.h"

namespace {

const char *M(int set, int num, const char *text) { return _i18n_msg_get(vq_catd, set, num, text); }

// Room of a new vector; it grows by as much when fewer than two entries
// would stay free.
const int kVectorStep = 40;

// The here-document around a collected script. The opening delimiter is
// quoted with a backslash so that the shell leaves the script text alone.
const char kHereOpen[] = "( cat <<_USER_\\SCRIPT_\n";
const char kTrailer[] =
    "\n_USER_SCRIPT_\n) > $VQB_CHKFILENAME.shell\nchmod u+x $VQB_CHKFILENAME.shell\n$VQB_JOBFILENAME.shell\n"
    "saveExit=$?\n/bin/rm -f $VQB_JOBFILENAME.shell\n(exit $saveExit)\n";

// The embedded vector of the script being read.
struct ScriptState {
    char **argv = nullptr;
    int argc = 0;
    int cap = 0;
};
ScriptState gScript;

void freeVector(char **argv, int argc) {
    for (int i = 0; argv != nullptr && i < argc; i++) free(argv[i]);
    free(argv);
}

bool isBlank(char c) { return isspace(static_cast<unsigned char>(c)) != 0; }

// Appends a copy of `word`, keeping the null entry at the end. false when
// memory runs out (the vector is as it was).
bool pushWord(char ***argv, int *argc, int *cap, const char *word) {
    if (*cap - *argc < 2) {
        auto *grown = static_cast<char **>(realloc(*argv, sizeof(char *) * static_cast<size_t>(*cap + kVectorStep)));
        if (grown == nullptr) return false;
        *argv = grown;
        *cap += kVectorStep;
    }
    char *copy = strdup(word);
    if (copy == nullptr) return false;
    (*argv)[(*argc)++] = copy;
    (*argv)[*argc] = nullptr;
    return true;
}

// The next quotation marks of a line being split. The text ahead of the
// cursor is never changed by the word reader, so a mark found once stays
// the next one until the cursor passes it: the marks of a line are searched
// for once in all, not once per word.
struct QuoteMarks {
    const char *at[2] = {nullptr, nullptr};  // next single, next double quote
    bool none[2] = {false, false};           // no such mark in the rest
};

const char *nextMark(QuoteMarks &m, int k, const char *rest) {
    const char c = k == 0 ? '\'' : '"';
    if (m.none[k]) return nullptr;
    if (m.at[k] == nullptr || m.at[k] < rest || *m.at[k] != c) {
        m.at[k] = strchr(rest, c);
        m.none[k] = m.at[k] == nullptr;
    }
    return m.at[k];
}

// The quotation mark a word is read with: the double quote, unless the rest
// of the line holds a single quote before any double quote.
char quoteFor(QuoteMarks &m, const char *rest) {
    const char *single = nextMark(m, 0, rest);
    if (single == nullptr) return '"';
    const char *dbl = nextMark(m, 1, rest);
    return dbl == nullptr || single < dbl ? '\'' : '"';
}

}  // namespace

void resetJobScript_(void) {
    freeVector(gScript.argv, gScript.argc);
    gScript = ScriptState{};
}

int parseLine(char *line, int *embedArgc, char ***embedArgv, int flags) {
    const bool pack = packMode != 0;
    const char *prog = nullptr;
    const char *keyword = nullptr;
    if (flags & SCRIPT_SUBMIT) {
        prog = "qzpost";
        keyword = "QZPOST";
    } else if (flags & SCRIPT_RESTART) {
        prog = "qzrevive";
        keyword = "QZREVIVE";
    } else if (flags & SCRIPT_QSUB) {
        prog = "qsub";
        keyword = "QSUB";
    } else if (pack) {
        prog = "qzpost";
        keyword = "";
    } else {
        fputs(M(8, 1568, "Invalid option"), stderr);
        return -1;
    }

    // A pack line gets a vector of its own; a script's lines share one.
    char **argv = nullptr;
    int argc = 0, cap = 0;
    if (pack || gScript.argv == nullptr) {
        argv = static_cast<char **>(malloc(sizeof(char *) * kVectorStep));
        if (argv == nullptr) {
            fprintf(stderr, M(33, 1, "%s: %s() failed."), "parseLine", "malloc");
            return -1;
        }
        argv[0] = nullptr;
        cap = kVectorStep;
        if (!pushWord(&argv, &argc, &cap, prog)) {
            free(argv);
            fprintf(stderr, M(33, 1, "%s: %s() failed."), "parseLine", "malloc");
            return -1;
        }
        if (!pack) {
            gScript.argv = argv;
            gScript.argc = argc;
            gScript.cap = cap;
        }
    }
    if (!pack) {
        argv = gScript.argv;
        argc = gScript.argc;
        cap = gScript.cap;
    }
    *embedArgc = argc;
    *embedArgv = argv;
    auto dropPackVector = [&]() {
        if (!pack) return;
        freeVector(argv, argc);
        *embedArgv = nullptr;
        *embedArgc = 0;
    };

    char *p = line;
    while (isBlank(*p)) p++;
    if (*p == '\0') {
        dropPackVector();
        return 0;
    }
    if (!pack) {
        if (*p != '#') {
            noCommand = 0;
            return 0;
        }
        p++;
        while (isBlank(*p)) p++;
        const size_t kwLen = strlen(keyword);
        if (strncmp(p, keyword, kwLen) != 0) return 0;
        p += kwLen;
        while (isBlank(*p)) p++;
        if (*p != '-') return 0;
    } else if (*p == '#') {
        dropPackVector();
        return 0;
    }

    int rc = 0;
    QuoteMarks marks;
    for (;;) {
        const char q = quoteFor(marks, p);
        char *word = getNextValueQ_(&p, q, q);
        if (word == nullptr || word[0] == '#') break;
        if (!pushWord(&argv, &argc, &cap, word)) {
            fprintf(stderr, M(33, 1, "%s: %s() failed."), "parseLine", "realloc");
            rc = -1;
            break;
        }
    }
    if (!pack) {
        gScript.argv = argv;
        gScript.argc = argc;
        gScript.cap = cap;
    }
    *embedArgc = argc;
    *embedArgv = argv;
    return rc;
}

int parseScript(FILE *in, int *embedArgc, char ***embedArgv, int flags, char *unused) {
    (void)unused;
    if (logclass & (LC_SCHED | LC_EXEC | LC_TRACE)) vq_syslog(LOG_DEBUG, "%s: Entering this routine...", "parseScript");
    const char *prompt = (flags & SCRIPT_SUBMIT) ? "qzpost> " : (flags & SCRIPT_QSUB) ? "qsub> " : nullptr;
    const bool collect = (flags & SCRIPT_COLLECT) != 0;
    const bool tty = isatty(fileno(in)) != 0;
    auto showPrompt = [&]() {
        if (tty && prompt != nullptr) {
            fputs(prompt, stdout);
            fflush(stdout);
        }
    };

    std::string script;
    bool collected = false;
    if (collect) showPrompt();
    char *buf = nullptr;
    size_t bufSize = 0;
    // One growing buffer: a directive that goes on on the next line is
    // joined in place, so a long run of continued lines costs linear time.
    std::string line;
    bool joining = false;  // `line` holds a directive that goes on
    int rc = 0;
    for (;;) {
        errno = 0;
        const ssize_t n = getline(&buf, &bufSize, in);
        if (n < 0) {
            if (ferror(in)) {
                fprintf(stderr, M(33, 1, "%s: %s() failed."), "parseScript", errno == ENOMEM ? "realloc" : "fgets");
                rc = -1;
                break;
            }
            // A continuation at the end of the input still counts.
            if (!joining) break;
        } else {
            if (!joining) line.clear();
            const size_t start = line.size();
            // NUL bytes are dropped, as the shell drops them: the job text is
            // handed on as a C string, and a NUL kept in it would cut off the
            // rest of the script and the trailer.
            for (ssize_t i = 0; i < n; i++)
                if (buf[i] != '\0') line += buf[i];
            const char *piece = line.data() + start;
            const size_t pieceLen = line.size() - start;
            // A directive line is one that starts with '#' and names QZPOST;
            // a joined line already is one.
            const bool directive =
                joining || (pieceLen > 0 && piece[0] == '#' && memmem(piece, pieceLen, "QZPOST", 6) != nullptr);
            const size_t len = line.size();
            if (directive && len >= 2 && line[len - 2] == '\\' && line[len - 1] == '\n') {
                line.resize(len - 2);
                joining = true;
                continue;
            }
            joining = false;
        }
        if (parseLine(line.data(), embedArgc, embedArgv, flags) < 0) {
            rc = -1;
            break;
        }
        if (collect) {
            try {
                if (!collected) script = kHereOpen;
                script += line;
            } catch (...) {
                fprintf(stderr, M(33, 1, "%s: %s() failed."), "parseScript", "realloc");
                rc = -1;
                break;
            }
            collected = true;
            showPrompt();
        }
        if (n < 0) break;
    }
    free(buf);
    if (rc < 0 || !collect) return rc;
    try {
        if (collected) script += kTrailer;
    } catch (...) {
        fprintf(stderr, M(33, 1, "%s: %s() failed."), "parseScript", "realloc");
        return -1;
    }
    char *text = strdup(script.c_str());
    if (text == nullptr) {
        fprintf(stderr, M(33, 1, "%s: %s() failed."), "parseScript", "malloc");
        return -1;
    }
    free(commandBuf);
    commandBuf = text;
    return 0;
}
