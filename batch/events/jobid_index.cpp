// The job-id index file; see batch/events/jobid_index.h.
#include "batch/events/jobid_index.h"

#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "base/runtime/file_replace.h"
#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "batch/core/batch_errno.h"
#include "batch/core/sort_int_list.h"
#include "batch/events/event_read_rules.h"
#include "batch/events/event_record.h"
#include "batch/events/event_types.h"

namespace {

// Keeps a text index of the job numbers in event history files and walks it to pick the history
// files worth reading. An update builds sections in memory, from the oldest file to the newest,
// joins them behind a padded first line and replaces the index whole. A sorted list carries the
// numbers from the scan of an event file to the section writer. The walk needs a stream that
// stands just behind the first line, and keeps its place in the reader struct between calls.
constexpr int kSysCall = 54;
constexpr int kNoMem = VQBE_EVENT_NOMEM;
constexpr int kBadIndex = 149;
constexpr int kPerLine = 10;

int fail(int err) {
    vqberrno = err;
    return -1;
}

// Tells whether a body of this type starts with the job number. A type that getJobIdFromEvent does
// not know either adds nothing to the index.
bool firstNumberType(int type) {
    switch (type) {
        case 1: case 2: case 3: case 10: case 12: case 13: case 14: case 16: case 17: case 18:
        case 22: case 23: case 24: case 25: case 26: case 27: case 28: case 29: case 30:
        case 32: case 34: case 35: case 37: case 38: case 42: case 46: case 47: case 48: case 50: case 73:
            return true;
        default:
            return false;
    }
}

// The sections of the history files from `from` down to `to` appended to
// `out`; false with vqberrno set when a file cannot be read.
bool buildSections(std::string *out, const char *eventFile, int from, int to, int *sections) {
    for (int n = from; n >= to; n--) {
        std::string path = std::string(eventFile) + "." + std::to_string(n);
        sortIntList *list = initSortIntList(0);
        if (list == nullptr) return fail(kNoMem), false;
        int64_t header = 0;
        char *buf = nullptr;
        size_t size = 0;
        // The section goes into a memory stream first, so a file that fails halfway adds nothing
        // to `out`.
        FILE *mem = open_memstream(&buf, &size);
        bool ok = mem != nullptr && getJobIdIndexFromEventFile(path.c_str(), list, &header) == 0 &&
                  writeJobIdIndexToIndexFile(mem, list, header) == 0;
        // fclose settles buf and size, so it must come before they are used; a failed close counts
        // as a failed section.
        if (mem != nullptr && fclose(mem) != 0) ok = false;
        freeSortIntList(list);
        if (ok) out->append(buf, size);
        free(buf);
        if (!ok) {
            // A failed open_memstream or fclose does not set vqberrno; the caller cleared it, so 0
            // here means that no reason was given yet.
            if (vqberrno == 0) vqberrno = kNoMem;
            return false;
        }
        (*sections)++;
    }
    return true;
}

// snprintf cuts the text at 79 characters and resize pads a shorter one with blanks, so the line
// has 80 bytes with its end.
std::string firstLine(const char *versionText, int sections) {
    char line[JOBID_INDEX_LINE + 1];
    snprintf(line, sizeof line, "%s %s %d %d", JOBID_INDEX_TAG, versionText, sections, static_cast<int>(time(nullptr)));
    std::string s(line);
    s.resize(JOBID_INDEX_LINE, ' ');
    return s + "\n";
}

}  // namespace

// The body must end in a null byte, as strlen finds its end. A scan that takes no characters gives
// 0, as does a type without a job number.
int getJobIdFromEvent(const char *body, int type) {
    if (body == nullptr) return 0;
    const char *end = body + strlen(body);
    int32_t v = 0;
    if (firstNumberType(type)) return eventScanInt_(body, end, &v) != 0 ? v : 0;
    // These bodies put the user id before the job id, so the second number is taken: a body
    // starting 100 2345 gives 2345.
    if (type == 4 || type == 5 || type == 72) {
        int32_t first = 0;
        size_t took = eventScanInt_(body, end, &first);
        return took != 0 && eventScanInt_(body + took, end, &v) != 0 ? v : 0;
    }
    if (type == 44) {
        const char *p = body;
        while (p < end && eventIsSpace_(static_cast<unsigned char>(*p))) p++;
        return p < end && *p == '"' && eventScanInt_(p + 1, end, &v) != 0 ? v : 0;
    }
    return 0;
}

// Collects the numbers line by line and fills the list at the end. The list gets nothing unless
// the scan reached the end of the file, but the header value may be set even when the call fails.
int getJobIdIndexFromEventFile(const char *path, sortIntList *list, int64_t *header) {
    static const char kFunc[] = "getJobIdIndexFromEventFile";
    FILE *fp = path != nullptr ? fopen(path, "re") : nullptr;
    if (fp == nullptr) return fail(kSysCall);
    char c = 0;
    int first = 0;
    // After a match the rest of the header line comes out of the first getline below; without one,
    // the characters taken belong to a record and the stream goes back.
    if (fscanf(fp, "%c%d", &c, &first) == 2 && c == '#') {
        *header = first;
    } else {
        vq_syslog(LOG_INFO, _i18n_msg_get(vq_catd, 13, 5501, "%s: fscanf(%s) failed: old event file format"), kFunc,
                  path);
        if (fseek(fp, 0, SEEK_SET) != 0)
            vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 9, "%s: %s(%d) failed, %m."), kFunc, "fseek", 0);
        *header = 0;
    }
    // The numbers are gathered first and put into the list in the order
    // that places each at its front: a file's size never makes this slower
    // than a sort.
    std::vector<int> ids;
    size_t compactAt = 1 << 20;
    char *line = nullptr;
    size_t cap = 0;
    int err = 0;
    eventParseCtx ctx{};
    eventRec rec{};
    for (;;) {
        // getline returns -1 at the end of the file and on failure alike; the cleared errno lets
        // ENOMEM be told apart. VQBE_EOF then marks a complete scan.
        errno = 0;
        ssize_t got = getline(&line, &cap, fp);
        if (got < 0) {
            err = errno == ENOMEM ? kNoMem : ferror(fp) ? kSysCall : VQBE_EOF;
            break;
        }
        // A record line's head reads the same as it stands (white space is
        // passed over there); other lines are made what the line reader
        // hands out.
        size_t len = static_cast<size_t>(got);
        if (line[0] == '"') {
            if (len > 0 && line[len - 1] == '\n') line[--len] = '\0';
        } else {
            len = normalizeEventLine_(line, len);
        }
        if (len == 0 || line[0] == '#') continue;
        if (parseEventLineN_(line, len, &rec, &ctx, 0) != 0 || getEventKind(rec.type) != 1) continue;
        int id = getJobIdFromEvent(ctx.bodyStart, rec.type);
        if (id == 0 || (!ids.empty() && ids.back() == id)) continue;
        ids.push_back(id);
        // Memory stays bounded by the distinct numbers of the file.
        if (ids.size() >= compactAt) {
            std::sort(ids.begin(), ids.end());
            ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
            // Waiting for twice the numbers left avoids a sort at each new number: 800000 left
            // give 1600000, while 300000 leave the limit at 1048576.
            compactAt = std::max(compactAt, 2 * ids.size());
        }
    }
    free(line);
    fclose(fp);
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    const bool ascending = list->value != 0;
    // For a descending list 12, 25, 40 go in as sorted and end up as 40, 25, 12; an ascending list
    // needs them reversed.
    if (ascending) std::reverse(ids.begin(), ids.end());
    for (auto it = ids.begin(); err == VQBE_EOF && it != ids.end(); ++it)
        if (insertSortIntList(list, *it) != 0) err = kNoMem;
    return err == VQBE_EOF ? 0 : fail(err);
}

// The list must be in descending order for the walk to accept the section. With header 7 and the
// numbers 40, 25, 12 the lines are "#7 3 12 40" and "40 25 12".
int writeJobIdIndexToIndexFile(FILE *fp, sortIntList *list, int64_t header) {
    int lo = 0, hi = 0;
    getMinSortIntList(list, &lo);
    getMaxSortIntList(list, &hi);
    const int total = getTotalSortIntList(list);
    char lows[24], highs[24];
    snprintf(lows, sizeof lows, "%lld", static_cast<long long>(lo));
    snprintf(highs, sizeof highs, "%lld", static_cast<long long>(hi));
    bool ok = fprintf(fp, "#%d %d %s %s\n", static_cast<int>(header), total, lows, highs) >= 0;
    int n = 0, value = 0;
    for (sortIntList *at = list; ok && (at = getNextSortIntList(list, at, &value)) != nullptr;) {
        ok = fprintf(fp, n % kPerLine == 0 ? "%d" : " %d", value) >= 0;
        // The check after the loop ends a shorter last line: 12 numbers make lines of ten and two,
        // and 20 leave no empty line.
        if (ok && ++n % kPerLine == 0) ok = fputc('\n', fp) != EOF;
    }
    if (ok && n % kPerLine != 0) ok = fputc('\n', fp) != EOF;
    return ok ? 0 : fail(kSysCall);
}

// A missing index is no error and leads to a full build; a foreign first line ends the call after
// the file is removed.
int updateJobIdIndexFile(const char *indexFile, const char *eventFile, int numHistFiles) {
    static const char kFunc[] = "updateJobIdIndexFile";
    vqberrno = 0;
    if (indexFile == nullptr || eventFile == nullptr) return fail(kSysCall);
    std::string versionText = "9.11";
    std::string kept;  // the sections an extension keeps
    int sections = 0;
    bool extend = false;
    if (FILE *old = fopen(indexFile, "re")) {
        char tag[32], ver[16];
        int count = 0, when = 0;
        int got = fscanf(old, "%31s %15s %d %d", tag, ver, &count, &when);
        if (got < 4 || strcmp(tag, JOBID_INDEX_TAG) != 0) {
            vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 13, 5506, "%s: %s is not an jobid index file"), kFunc,
                      indexFile);
            fclose(old);
            unlink(indexFile);
            return fail(kBadIndex);
        }
        // One file more than sections is taken as one log switch since the last update: with 4
        // sections and 5 files, the old sections stand for files 5 to 2, and file 1 is added
        // behind them. Another difference leads to a rebuild.
        if (numHistFiles == count + 1) {
            extend = true;
            versionText = ver;
            sections = count;
            // Everything after the first line.
            int ch;
            while ((ch = getc(old)) != EOF && ch != '\n') {
            }
            char buf[65536];
            size_t n;
            while ((n = fread(buf, 1, sizeof buf, old)) > 0) kept.append(buf, n);
            if (ferror(old)) {
                fclose(old);
                return fail(kSysCall);
            }
        }
        fclose(old);
    } else if (errno != ENOENT) {
        return fail(kSysCall);
    }
    std::string fresh;
    const bool built = extend ? buildSections(&fresh, eventFile, 1, 1, &sections)
                              : buildSections(&fresh, eventFile, numHistFiles, 1, &sections);
    // Taken now, so that the replacement below cannot change the reason reported for a failed
    // build.
    const int err = vqberrno;
    // A build that stopped early still names the sections written.
    const std::string text = firstLine(versionText.c_str(), sections) + kept + fresh;
    const char *step = nullptr;
    int rc = replaceFile(indexFile, [&text](FILE *fp) {
        if (fchmod(fileno(fp), 0644) != 0) return false;
        return fwrite(text.data(), 1, text.size(), fp) == text.size();
    }, &step);
    if (rc != 0) {
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 6, "%s: %s(%s) failed, %m."), kFunc, step, indexFile);
        return fail(kSysCall);
    }
    // A failed extension has by now written back the old sections with their old count, so a later
    // call with the same number of files tries it again.
    if (!built) return fail(err != 0 ? err : kSysCall);
    vqberrno = 0;
    return 0;
}

// Goes on behind the section of the previous call, so file numbers come back in falling order.
// After a match jobIds holds that section's numbers until the next call. A return of 0 closes the
// stream, and a further call fails with 54.
int getNextFileNumFromIndexS(jobIdIndexS *x, int numJobs, const int64_t *jobIds, char **) {
    if (x == nullptr || x->fp == nullptr) return fail(kSysCall);
    // A section that does not read as the index gives it leaves the index
    // of no further use: closed, and this and every later call fail, so
    // that the walk reads one file after another as without an index,
    // never skipping a file on the word of a bad section.
    auto unusable = [x]() {
        free(x->jobIds);
        x->jobIds = nullptr;
        x->totalJobIds = 0;
        fclose(x->fp);
        x->fp = nullptr;
        return fail(kSysCall);
    };
    for (;;) {
        x->curSection++;
        free(x->jobIds);
        x->jobIds = nullptr;
        x->totalJobIds = 0;
        if (x->curSection >= x->fileCount) {
            fclose(x->fp);
            x->fp = nullptr;
            return 0;
        }
        long header = 0;
        int count = 0;
        long long lo = 0, hi = 0;
        // The # in the format skips no white space, so the stream must stand exactly on the
        // header.
        if (fscanf(x->fp, "#%ld %d %lld %lld", &header, &count, &lo, &hi) != 4 || count < 0) return unusable();
        x->timeStamp = header;
        x->minJobId = lo;
        x->maxJobId = hi;
        // The count's numbers, in descending order, inside the section's
        // range; a count is believed only as far as the numbers are there.
        std::vector<int> ids;
        ids.reserve(static_cast<size_t>(std::min(count, 1 << 16)));
        for (int i = 0; i < count; i++) {
            long long v = 0;
            // Equal neighbours are refused too: 40 25 25 makes the section unusable.
            if (fscanf(x->fp, "%lld", &v) != 1 || v < lo || v > hi || v < INT32_MIN || v > INT32_MAX ||
                (!ids.empty() && v >= ids.back()))
                return unusable();
            ids.push_back(static_cast<int>(v));
        }
        // Then the next section's header, or the end: no number more.
        int c;
        while ((c = fgetc(x->fp)) != EOF && isspace(c)) {
        }
        if (c == EOF ? ferror(x->fp) != 0 : c != '#') return unusable();
        // The # goes back for the next header; pushing back EOF does nothing.
        ungetc(c, x->fp);
        if (count == 0) continue;
        x->jobIds = static_cast<int *>(malloc(ids.size() * sizeof(int)));
        if (x->jobIds == nullptr) return fail(kNoMem);
        memcpy(x->jobIds, ids.data(), ids.size() * sizeof(int));
        x->totalJobIds = count;
        for (int j = 0; j < numJobs; j++) {
            // The low 32 bits are what is searched: 8589934692, which is 2 * 4294967296 + 100, is
            // looked up as 100.
            const int64_t want = jobIds[j] == -1 ? -1 : static_cast<int32_t>(jobIds[j] & 0xFFFFFFFF);
            if (want < x->minJobId || want > x->maxJobId) continue;
            for (int i = 0; i < count; i++) {
                // Section 1 belongs to the oldest file, which has the highest number: with
                // fileCount 5, a match in section 2 gives file 4.
                if (x->jobIds[i] == want) return x->fileCount - x->curSection + 1;
                // Descending order allows an early stop: the search for 30 in 40, 25, 12 ends at
                // 25.
                if (x->jobIds[i] < want) break;
            }
        }
    }
}

// Leaves the struct itself to the caller; the cleared pointers make a second call harmless.
void freeJobIdIndexS(jobIdIndexS *x) {
    if (x == nullptr) return;
    free(x->jobIds);
    x->jobIds = nullptr;
    x->totalJobIds = 0;
    if (x->fp != nullptr) fclose(x->fp);
    x->fp = nullptr;
}
