#include "cmd/qzrevive/pack_sub.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/runtime/i18n.h"
#include "base/runtime/option_scanner.h"
#include "base/runtime/os_shim.h"
#include "base/runtime/vq_errno.h"
#include "batch/core/batch_errno.h"
#include "batch/core/hbd_call.h"
#include "batch/core/submit_ext.h"
#include "batch/core/vqb_init.h"
#include "batch/submit/sub_options.h"
#include "batch/submit/sub_usage.h"
#include "batch/submit/pack_submit.h"
#include "batch/submit/submit_rec.h"
#include "cmd/qzrevive/fill_req.h"
#include "cmd/qzrevive/invoker_file.h"
#include "cmd/qzrevive/job_script.h"
#include "cmd/qzrevive/sub_front.h"

namespace {

const char *M(int set, int num, const char *text) { return _i18n_msg_get(vq_catd, set, num, text); }

// Where the packs go.
packSenderFunc gSender = nullptr;

const char *notSubmitted() { return M(8, 1551, "Job not submitted"); }

const int kUnmatchedQuote = 68;  // vqerrno of the word reader

// One line of the pack: a record, or the refusal of a line that made none.
struct Entry {
    int line = 0;
    submit *rec = nullptr;
    char *err = nullptr;
    int argc = 0;
    char **argv = nullptr;
    // The words themselves: the option parser may cut the vector short.
    std::vector<char *> words;
};

// What the option parser allocated for the record: its resource
// requirement, warning action, extension pairs and transfer records (a pack
// job's own array).
void releaseParsed(submit *rec) {
    free(rec->resReq);
    rec->resReq = nullptr;
    free(rec->warningAction);
    rec->warningAction = nullptr;
    freeSubmitExt(&rec->submitExt);
    for (int i = 0; rec->xf != nullptr && i < rec->nxf; i++) {
        free(rec->xf[i].subFn);
        free(rec->xf[i].execFn);
    }
    forgetXferArray_(rec->xf);
    free(rec->xf);
    rec->xf = nullptr;
    rec->nxf = 0;
}

// A record of the pack, with the copies of its command and host list.
void freeRecord(submit *rec) {
    if (rec == nullptr) return;
    free(rec->command);
    for (int i = 0; rec->askedHosts != nullptr && i < rec->numAskedHosts; i++) free(rec->askedHosts[i]);
    free(rec->askedHosts);
    releaseParsed(rec);
    free(rec);
}

void freeEntry(Entry &e) {
    freeRecord(e.rec);
    free(e.err);
    for (char *w : e.words) free(w);
    free(e.argv);
    e = Entry{};
}

// The working set of one run.
struct PackRun {
    int cap = 0;
    std::vector<Entry> entries;
    std::vector<submit *> jobs;
    std::vector<int32_t> lines;
    std::vector<char *> errs;
    char *msgBuf = nullptr;

    ~PackRun() {
        for (Entry &e : entries) freeEntry(e);
        free(msgBuf);
        req2line = nullptr;
        err4Reqs = nullptr;
        errMsg = nullptr;
        packMode = 0;
    }
};

// Reads one line of at most PACK_MAX_LINE characters; the rest of a longer
// one is read and dropped. 1 with a line, 0 at the end, -1 on a read error.
int readLine(FILE *fp, std::string &line, bool &tooLong) {
    line.clear();
    tooLong = false;
    bool any = false;
    int c;
    while ((c = getc(fp)) != EOF) {
        any = true;
        if (c == '\n') return 1;
        if (line.size() < PACK_MAX_LINE)
            line.push_back(static_cast<char>(c));
        else
            tooLong = true;
    }
    if (ferror(fp)) return -1;
    return any ? 1 : 0;
}

// The quotation mark parseLine chose for the line's words.
char quoteOfLine(const std::string &line) {
    const size_t single = line.find('\''), dbl = line.find('"');
    if (single == std::string::npos) return '"';
    return dbl == std::string::npos || single < dbl ? '\'' : '"';
}

// The option parser's text as an entry's refusal: one line, without the
// program's "qzpost: " and with its first letter in upper case.
std::string optionError(const char *text) {
    std::string s = text != nullptr ? text : "";
    while (!s.empty() && s.back() == '\n') s.pop_back();
    if (s.rfind("qzpost: ", 0) == 0) {
        s.erase(0, strlen("qzpost: "));
        if (!s.empty()) s[0] = static_cast<char>(toupper(static_cast<unsigned char>(s[0])));
    }
    if (s.empty()) s = M(8, 1591, "Syntax error");
    return s;
}

// Copies of the record's command and host list, which live in buffers the
// next line reuses. false when memory runs out.
bool keepRecordTexts(submit *rec) {
    if (rec->command != nullptr && (rec->command = strdup(rec->command)) == nullptr) return false;
    if (rec->askedHosts == nullptr) return true;
    auto **hosts = static_cast<char **>(calloc(static_cast<size_t>(rec->numAskedHosts) + 1, sizeof(char *)));
    if (hosts == nullptr) {
        rec->askedHosts = nullptr;
        rec->numAskedHosts = 0;
        return false;
    }
    for (int i = 0; i < rec->numAskedHosts; i++) {
        if (rec->askedHosts[i] != nullptr && (hosts[i] = strdup(rec->askedHosts[i])) == nullptr) {
            rec->askedHosts = hosts;
            return false;
        }
    }
    rec->askedHosts = hosts;
    return true;
}

// The entry of one line that has words. false when memory runs out.
bool entryOf(Entry &e, int mode) {
    auto *rec = static_cast<submit *>(malloc(sizeof(submit)));
    if (rec == nullptr) return false;
    errMsg[0] = '\0';
    optind = 1;
    if (fillReq(e.argc, e.argv, mode, rec) < 0) {
        // The command and host list of a refused line are the shared
        // buffers': only what the parser allocated goes.
        releaseParsed(rec);
        free(rec);
        e.err = strdup(optionError(errMsg).c_str());
        return e.err != nullptr;
    }
    if (!keepRecordTexts(rec)) {
        freeRecord(rec);
        return false;
    }
    e.rec = rec;
    return true;
}

}  // namespace

void setPackSender_(packSenderFunc sender) { gSender = sender; }

int do_pack_sub(submit *req, int mode) {
    if (req->options != 0 || req->options2 != 0 || req->options3 != 0 || req->command != nullptr)
        subUsage_(req->options, nullptr);
    const std::string file = pFile != nullptr ? pFile : "";
    // Opened with the invoker's rights; a FIFO or a link to one is refused,
    // not waited on.
    struct stat st;
    int fd = -1;
    const int opened = openInvokerFile_(file.c_str(), &fd, &st);
    if (opened == INVOKER_FILE_NOT_REGULAR) {
        fprintf(stderr, "<%s> %s. %s.\n", file.c_str(), M(8, 1595, "is not a regular file"), notSubmitted());
        return -1;
    }
    FILE *fp = opened == INVOKER_FILE_OK ? fdopen(fd, "r") : nullptr;
    if (fp == nullptr) {
        if (fd >= 0) close(fd);
        fprintf(stderr, "%s <%s>. %s.\n", M(8, 1587, "Cannot read file"), file.c_str(), notSubmitted());
        return -1;
    }
    struct Closer {
        FILE *f;
        ~Closer() { fclose(f); }
    } closer{fp};
    if (maxJobsPerPack <= 0) {
        fprintf(stderr, "%s. %s.\n", M(8, 1588, "Pack submission disabled by VQB_MAX_PACK_JOBS in vqd.conf"),
                notSubmitted());
        return -1;
    }

    PackRun run;
    packMode = 1;
    optind = 1;
    run.cap = maxJobsPerPack;
    run.msgBuf = static_cast<char *>(calloc(1, MY_GETOPT_MSG_SIZE));
    try {
        run.entries.reserve(static_cast<size_t>(run.cap));
        run.jobs.reserve(static_cast<size_t>(run.cap) + 1);
        run.lines.reserve(static_cast<size_t>(run.cap) + 1);
        run.errs.reserve(static_cast<size_t>(run.cap));
    } catch (...) {
        free(run.msgBuf);
        run.msgBuf = nullptr;
    }
    if (run.msgBuf == nullptr) {
        vqberrno = VQBE_NO_MEM;
        return -1;
    }
    errMsg = run.msgBuf;
    pFile = nullptr;

    int lineNo = 0, accepted = 0, failed = 0;
    bool more = true;
    std::string line;
    while (more) {
        // Fill one pack.
        bool stop = false;
        while (static_cast<int>(run.entries.size()) < run.cap) {
            bool tooLong = false;
            const int got = readLine(fp, line, tooLong);
            if (got < 0) {
                fprintf(stderr, "%s <%s>. %s.\n", M(8, 1587, "Cannot read file"), file.c_str(), notSubmitted());
                return -1;
            }
            if (got == 0) {
                more = false;
                break;
            }
            lineNo++;
            Entry e;
            e.line = lineNo;
            std::string err;
            bool entry = false;
            if (tooLong) {
                char text[256];
                snprintf(text, sizeof text,
                         M(8, 1589, "This line is too long. The maximum line length is %s characters"), "65536");
                err = text;
                entry = true;
            } else {
                vqerrno = 0;
                std::string words = line + "\n";
                const int parsed = parseLine(words.data(), &e.argc, &e.argv, 0);
                if (e.argv != nullptr) e.words.assign(e.argv, e.argv + e.argc);
                if (parsed < 0) {
                    err = M(8, 1590, "Parse line failed");
                    entry = true;
                } else if (vqerrno == kUnmatchedQuote) {
                    err = quoteOfLine(line) == '"' ? M(8, 1596, "Unmatched double quotation mark (\")")
                                                   : M(8, 1597, "Unmatched single quotation mark (')");
                    entry = true;
                } else if (e.argv != nullptr && e.argc > 1) {
                    if (!entryOf(e, mode)) {
                        freeEntry(e);
                        vqberrno = VQBE_NO_MEM;
                        prtErrMsg(nullptr, nullptr);
                        fprintf(stderr, ". %s.\n", notSubmitted());
                        return -1;
                    }
                    entry = true;
                }
            }
            optind = 1;
            run.msgBuf[0] = '\0';
            if (!entry) {
                freeEntry(e);
                continue;
            }
            if (!err.empty() && (e.err = strdup(err.c_str())) == nullptr) {
                freeEntry(e);
                vqberrno = VQBE_NO_MEM;
                return -1;
            }
            run.entries.push_back(e);
            if (e.err != nullptr && !skipErrorLine) {
                stop = true;
                more = false;
                break;
            }
        }
        if (run.entries.empty()) break;

        const bool full = static_cast<int>(run.entries.size()) == run.cap;
        run.jobs.clear();
        run.lines.clear();
        run.errs.clear();
        bool lineFailed = false;
        for (Entry &e : run.entries) {
            if (e.rec != nullptr) run.jobs.push_back(e.rec);
            run.lines.push_back(e.line);
            run.errs.push_back(e.err);
            lineFailed = lineFailed || e.err != nullptr;
        }
        run.jobs.push_back(nullptr);
        run.lines.push_back(0);
        req2line = run.lines.data();
        err4Reqs = run.errs.data();
        packSubmit pack{static_cast<int32_t>(run.jobs.size() - 1), run.jobs.data()};
        int ok = -1, bad = -1;
        vqbTiming timing;
        vqbTimingStart_(&timing, 0);
        (gSender != nullptr ? gSender : vqb_submitPack)(&pack, nullptr, &ok, &bad);
        vqbTimingEnd_(&timing, 0, "vqb_submitPack");
        req2line = nullptr;
        err4Reqs = nullptr;
        for (Entry &e : run.entries) freeEntry(e);
        run.entries.clear();
        if (ok < 0 && bad < 0) {
            prtErrMsg(nullptr, nullptr);
            fprintf(stderr, ". %s.\n",
                    getenv("QZPOST_CHK_RESREQ") != nullptr ? M(8, 1586, "Job cannot be submitted") : notSubmitted());
            return -1;
        }
        accepted += ok > 0 ? ok : 0;
        failed += bad > 0 ? bad : 0;
        if (stop || !full || (!skipErrorLine && (lineFailed || bad > 0))) more = false;
    }

    FILE *out = getenv("QZPOST_STDERR") != nullptr ? stderr : stdout;
    if (getenv("QZPOST_CHK_RESREQ") != nullptr)
        fprintf(out, M(8, 1592, "%d lines parsed, %d valid resource requirement jobs, %d errors found.\n"),
                accepted + failed, accepted, failed);
    else
        fprintf(out, M(8, 1593, "%d lines parsed, %d jobs submitted, %d errors found.\n"), accepted + failed,
                accepted, failed);
    fflush(out);
    if (failed == 0) return 0;
    return skipErrorLine ? -3 : -2;
}

int do_swrun_sub(int argc, char **argv) {
    // The list file is the invoker's: a privileged run takes no path from
    // the environment and writes the task line to standard output.
    const char *listName = osInvokerEnv_("VQB_TASKLIST");
    FILE *out = stdout;
    if (listName != nullptr) {
        out = fopen(listName, "ae");
        if (out == nullptr) {
            fprintf(stderr, M(33, 6, "%s: %s(%s) failed, %m."), "do_swrun_sub", "fopen", listName);
            fputs("\n", stderr);
            return -1;
        }
    }
    static const char kTmpl[] =
        "Ep:E:T:ar|app:a:wa:wt:w:jw:f:k:R:mig:m:Jd:J:Lp:L:ul|u:is:i:outdir:oo:o:extsched:ext:eo:e:Zs|ns:n:q:Q:b:"
        "tty|t:sla:sp:s:cwd:c:v:pack:p:We:W:F:D:S:C:M:U:P:p|ISp|ISs|Ip|Is|IS|IX|I|rnc:rn|r|H|XF|x|N|B|h|V|G:K|g:"
        "jsdl_strict:jsdl:";
    static const char *const kTaken[] = {"E", "Ep", "e", "i", "J", "j", "o", "M", "Q", "W"};
    const char *prog = argc > 0 && argv[0] != nullptr ? argv[0] : "";
    std::string task;
    optind = 1;
    for (;;) {
        char *opt = my_getopt(argc, argv, kTmpl, nullptr);
        if (opt == nullptr) break;
        if (strcmp(opt, ":") == 0) {
            if (out != stdout) fclose(out);
            return -1;
        }
        bool taken = false;
        for (const char *t : kTaken) taken = taken || strcmp(opt, t) == 0;
        if (!taken) {
            fprintf(out, "#%s: illegal option -- %s for swrun ignored\n", prog, opt);
            continue;
        }
        task += " -";
        task += opt;
        if (optarg != nullptr) {
            task += " \"";
            task += optarg;
            task += "\"";
        }
    }
    for (int i = optind; i < argc; i++) {
        const char q = strchr(argv[i], '$') != nullptr ? '\'' : '"';
        task += ' ';
        task += q;
        task += argv[i];
        task += q;
    }
    fprintf(out, "%s\n", task.c_str());
    fclose(out);
    return 0;
}
