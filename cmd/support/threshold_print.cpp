// Threshold and limit printing; see cmd/support/threshold_print.h.
#include "cmd/support/threshold_print.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "base/runtime/i18n.h"
#include "base/runtime/units.h"

namespace {

// These number load indices, not limits: kSwp and kMem pick the two cells shown in the cluster's
// unit, while the enum below uses 9 and 10 for other things, as positions in the limit array.
// Cells below kBuiltinIdx have fixed formats; later ones depend on the index name.
constexpr int kBuiltinIdx = 11;
constexpr int kSwp = 9;
constexpr int kMem = 10;

// Positions in the limit array.
enum {
    kCpu = 0,
    kFile = 1,
    kData = 2,
    kStack = 3,
    kCore = 4,
    kMemLim = 5,
    kOpenFiles = 6,
    kSwap = 8,
    kRun = 9,
    kProcs = 10,
    kThreads = 11
};

// The three formats of one index give cells of equal width for values that fit, so a star or a
// dash does not move the columns after it: for index 0 each of the three takes six characters.
struct Formats {
    const char *busy;
    const char *other;
    const char *dash;
};

// The built-in indices' cell formats.
const Formats kBuiltinFmt[kBuiltinIdx] = {
    {"*%4.1f ", "%5.1f ", "   -  "},    {"*%4.1f ", "%5.1f ", "   -  "},
    {"*%4.1f ", "%5.1f ", "   -  "},    {"*%2.1f ", " %3.1f ", "   - "},
    {"*%6.1f ", "%7.1f ", "      - "},  {"*%4.0f ", "%5.0f ", "    - "},
    {"* %2.0f ", " %3.0f ", "   - "},   {"*%4.0f ", "%5.0f ", "    - "},
    {"*%4.0fM ", "%5.0fM ", "    -  "}, {"*%4.0fM ", "%5.0fM ", "    -  "},
    {"*%4.0fM ", "%5.0fM ", "    -  "},
};
// Seven characters, the least width getPrtFmt gives a named column.
constexpr const char *kFurtherDash = "     - ";

// The cells of the two rows, kept between calls and grown on demand.
struct ThresholdState {
    // sched and stop are separate blocks of nCells cells each. nCells is raised only once both are
    // allocated, so after a failure it stays 0 and the next call allocates again.
    char *sched = nullptr;
    char *stop = nullptr;
    int nCells = 0;
    // Holds the format getPrtFmt built last, so a format must be used before the next one is asked
    // for.
    char fmt[16] = {0};
};
ThresholdState st;

const char *msg(int num, const char *text) { return _i18n_msg_get(vq_catd, 8, num, text); }

const char *idxName(const vqInfo *info, int i) {
    // A missing table or an index past nRes gives an empty name, for which getPrtFmt answers with
    // an unpadded format.
    if (info == nullptr || info->resTable == nullptr || i < 0 || i >= info->nRes) return "";
    return info->resTable[i].name;
}

bool isBusy(const int32_t *busy, int i) {
    // The word is shifted as unsigned so that bit 31 is not taken for a sign. Index 33 reads bit 1
    // of word 1.
    return busy != nullptr && (static_cast<uint32_t>(busy[i / 32]) >> (i % 32) & 1u) != 0;
}

// NaN needs its own test because both comparisons are false for it. The bounds are 2 to the power
// 31, which a float holds exactly.
bool notSet(float v) { return std::isnan(v) || v >= 2147483648.0f || v <= -2147483648.0f; }

bool unitSet() { return unifiedUnit != 0 && unifiedUnit != -1; }

// Moves a leading star right over the blanks that follow it.
void shiftStar(char *cell) {
    // Only the star and the blanks after it change, so the cell keeps its length: "*   5 " stops
    // at k = 4, three blanks are written and the star lands at position 3, giving "   *5 ".
    if (cell[0] != '*') return;
    int k = 1;
    while (cell[k] == ' ') k++;
    if (k == 1) return;
    memset(cell, ' ', static_cast<size_t>(k - 1));
    cell[k - 1] = '*';
}

void cellf(char *cell, const char *format, float v) {
    snprintf(cell, THRESHOLD_CELL_LEN, format, static_cast<double>(v));
}

// A swp or mem value scaled to the cluster's unit, busy or not.
void scaledCell(char *cell, float v, bool busy) {
    float scaled = 0;
    int unit = 0;
    // The cast drops the fraction before scaling. A unit index outside 0 to 7 prints a blank,
    // which keeps the look-up in VQD_UNIT_C within those positions.
    adjScaledInt2Float(static_cast<int>(v), unifiedUnit, &scaled, &unit);
    char letter = unit >= 0 && unit <= 7 ? VQD_UNIT_C[unit] : ' ';
    snprintf(cell, THRESHOLD_CELL_LEN, busy ? "*%4g%c " : "%5g%c ", static_cast<double>(scaled), letter);
}

// Prints the cells from `from` up to but not including `to`. Built-in cells carry their own
// padding, while further ones are padded to their name's width. With names, `cells` is not read
// and may be null.
void printCells(const char *cells, int from, int to, const vqInfo *info, bool withNames) {
    for (int i = from; i < to; i++) {
        if (withNames)
            printf(getPrtFmt(idxName(info, i)), idxName(info, i));
        else if (i < kBuiltinIdx)
            printf("%s", cells + static_cast<size_t>(i) * THRESHOLD_CELL_LEN);
        else
            printf(getPrtFmt(idxName(info, i)), cells + static_cast<size_t>(i) * THRESHOLD_CELL_LEN);
    }
}

bool isSet(const int *limits, int i) {
    // For CPU time, run time and core size a limit of 0 counts as set and is printed; for the
    // others 0 means not set.
    return (i == kCpu || i == kRun || i == kCore) ? limits[i] >= 0 : limits[i] > 0;
}

bool bounded(int v) { return v > 0 && v != PRT_LIMIT_UNLIMITED; }

}  // namespace

void formatThresholdCell(char *cell, const char *format, int index, float value) {
    if (notSet(value)) {
        // The dash is chosen by index so that it fills the column of the value it replaces.
        const char *dash = index >= 0 && index < kBuiltinIdx ? kBuiltinFmt[index].dash : kFurtherDash;
        snprintf(cell, THRESHOLD_CELL_LEN, "%s", dash);
        return;
    }
    cellf(cell, format, value);
}

void fillThresholdCells(const float *thresholds, char *cells, const int32_t *busy, int nIdx,
                        const vqInfo *info) {
    for (int i = 0; i < nIdx; i++) {
        char *cell = cells + static_cast<size_t>(i) * THRESHOLD_CELL_LEN;
        const float v = thresholds[i];
        const bool b = isBusy(busy, i);
        if (i < kBuiltinIdx) {
            // Without a cluster unit, swp and mem fall through to the table's formats, which print
            // an M.
            if ((i == kSwp || i == kMem) && unitSet()) {
                if (b)
                    scaledCell(cell, v, true);
                else if (notSet(v))
                    formatThresholdCell(cell, "", i, v);
                else
                    scaledCell(cell, v, false);
            } else if (b) {
                cellf(cell, kBuiltinFmt[i].busy, v);
            } else {
                formatThresholdCell(cell, kBuiltinFmt[i].other, i, v);
            }
        } else {
            const char *name = idxName(info, i);
            const char *busyFmt = "*%6.1f";
            const char *otherFmt = "%6.1f";
            // Both names match in any case and print without decimals.
            if (strcasecmp(name, "tlu") == 0) {
                busyFmt = "*%6.0f";
                otherFmt = "%6.0f";
            } else if (strcasecmp(name, "llu") == 0) {
                busyFmt = "*%13.0f";
                otherFmt = "%12.0f";
            }
            if (b)
                cellf(cell, busyFmt, v);
            else
                formatThresholdCell(cell, otherFmt, i, v);
        }
        shiftStar(cell);
    }
}

int getDispEnd(const vqInfo *info, int first, int end) {
    if (info == nullptr) return first;
    // 10 is the width of the row label, as in " loadSched"; each column adds its name's length, at
    // least 7, and a blank. Nine short names would need 10 + 9 * 8 = 82, so the group ends after
    // eight, at 74.
    int width = 10;
    for (int i = first; i < end; i++) {
        int len = static_cast<int>(strlen(idxName(info, i)));
        width += (len > 7 ? len : 7) + 1;
        if (width > 80) return i;
    }
    return end;
}

const char *getPrtFmt(const char *name) {
    if (name == nullptr || name[0] == '\0') {
        snprintf(st.fmt, sizeof st.fmt, "%%s ");
        return st.fmt;
    }
    int len = static_cast<int>(strlen(name));
    int width = strcasecmp(name, "llu") == 0 ? 13 : (len > 7 ? len : 7);
    // A three-letter name other than llu gives "%7s ", a name of ten letters "%10s ".
    snprintf(st.fmt, sizeof st.fmt, "%%%ds ", width);
    return st.fmt;
}

int printThresholds(const float *schedThresholds, const float *stopThresholds, const int32_t *schedBusy,
                    const int32_t *stopBusy, int nIdx, const vqInfo *info) {
    if (nIdx < 0) nIdx = 0;
    const int cells = nIdx > kBuiltinIdx ? nIdx : kBuiltinIdx;
    if (cells > st.nCells) {
        free(st.sched);
        free(st.stop);
        // Nulled because its calloc is skipped when the one for sched fails; the next call would
        // otherwise free the old block again.
        st.stop = nullptr;
        st.nCells = 0;
        st.sched = static_cast<char *>(calloc(static_cast<size_t>(cells), THRESHOLD_CELL_LEN));
        if (st.sched != nullptr)
            st.stop = static_cast<char *>(calloc(static_cast<size_t>(cells), THRESHOLD_CELL_LEN));
        if (st.sched == nullptr || st.stop == nullptr) {
            fprintf(stderr, _i18n_msg_get(vq_catd, 33, 1, "%s: %s() failed."), "printThresholds", "calloc");
            fputc('\n', stderr);
            return -1;
        }
        st.nCells = cells;
    }
    printf("%s", "           r15s   r1m  r15m   ut      pg    io   ls    it    tmp    swp    mem\n");
    fillThresholdCells(schedThresholds, st.sched, schedBusy, nIdx, info);
    // A record of fewer indices than the built-in ones prints only its own
    // cells: the others hold what an earlier record left.
    const int builtin = nIdx < kBuiltinIdx ? nIdx : kBuiltinIdx;
    printf(" loadSched");
    printCells(st.sched, 0, builtin, info, false);
    if (stopThresholds != nullptr) {
        printf("\n loadStop ");
        fillThresholdCells(stopThresholds, st.stop, stopBusy, nIdx, info);
        printCells(st.stop, 0, builtin, info, false);
    }
    printf("\n");
    int start = kBuiltinIdx;
    while (start < nIdx) {
        int end = getDispEnd(info, start, nIdx);
        // getDispEnd returns start for a null table, or when the group's first name has 70
        // characters or more (10 + 71 = 81). The loop would then repeat forever without this
        // break.
        if (end <= start) break;
        printf("\n          ");
        printCells(nullptr, start, end, info, true);
        printf("\n loadSched");
        printCells(st.sched, start, end, info, false);
        if (stopThresholds != nullptr) {
            printf("\n loadStop ");
            printCells(st.stop, start, end, info, false);
        }
        printf("\n");
        start = end;
    }
    return 0;
}

void prtLimit(int limit, const char *hostSpec, float cpuFactor) {
    if (cpuFactor == 0.0f) return;
    // A faster host needs less time: 7200 seconds at a factor of 2 are 7200 / 120 = 60.0 minutes.
    // A factor of 0 has to be turned away before this division.
    double minutes = limit / (static_cast<double>(cpuFactor) * 60.0);
    char text[81];
    if (hostSpec != nullptr)
        snprintf(text, sizeof text, " %-.1f min of %s", minutes, hostSpec);
    else
        snprintf(text, sizeof text, " %-.1f min", minutes);
    printf("%s", text);
}

void prtResourceLimit(const int *limits, const char *hostSpec, float cpuFactor, const int *procLimits,
                      const int *hostLimits) {
    // CPU and run time, in minutes of the host-spec host.
    const struct {
        int idx;
        int num;
        const char *label;
    } times[] = {{kCpu, 1402, "CPULIMIT"}, {kRun, 1403, "RUNLIMIT"}};
    for (const auto &t : times) {
        if (!isSet(limits, t.idx)) continue;
        printf("\n %-24s\n", msg(t.num, t.label));
        prtLimit(limits[t.idx], hostSpec, cpuFactor);
        printf("\n");
    }
    if (procLimits != nullptr) {
        const bool label = bounded(procLimits[2]);
        if (label) printf("\n %-24s\n", msg(1404, "PROCLIMIT"));
        // A minimum and default of 1 with a maximum of 8 print just 8, while 2, 4 and 8 are all
        // printed.
        if (procLimits[0] == 1 && procLimits[1] == 1 && procLimits[2] != PRT_LIMIT_UNLIMITED) {
            printf(" %-d", procLimits[2]);
        } else {
            for (int i = 0; i < 3; i++)
                if (bounded(procLimits[i])) printf(" %-d", procLimits[i]);
        }
        if (label) printf("\n");
    }
    if (hostLimits != nullptr) {
        const bool label = bounded(hostLimits[1]);
        if (label) printf("\n %-24s\n", msg(1404, "HOSTLIMIT_PER_JOB"));
        for (int i = 0; i < 2; i++)
            if (bounded(hostLimits[i])) printf(" %-d", hostLimits[i]);
        if (label) printf("\n");
    }

    struct Row {
        int idx;
        int num;
        const char *label;
    };
    static const Row rows[] = {
        {kFile, 1405, "FILELIMIT"},     {kData, 1406, "DATALIMIT"},      {kStack, 1407, "STACKLIMIT"},
        {kCore, 1408, "CORELIMIT"},     {kMemLim, 1409, "MEMLIMIT"},     {kSwap, 1410, "SWAPLIMIT"},
        {kProcs, 1411, "PROCESSLIMIT"}, {kThreads, 1412, "THREADLIMIT"}, {kOpenFiles, 1413, "OPENFILELIMIT"}};
    // Labels and values are printed in two passes over the same table with the same isSet test,
    // which keeps each value in the order of its label. A row added to the table appears in both.
    bool any = false;
    for (const Row &r : rows) {
        if (!isSet(limits, r.idx)) continue;
        if (!any) printf("\n");
        any = true;
        printf(" %s", msg(r.num, r.label));
    }
    if (!any) return;
    printf("\n");
    for (const Row &r : rows) {
        if (!isSet(limits, r.idx)) continue;
        const int v = limits[r.idx];
        // The file limit stays in K even when a cluster unit is set, and the three counts have no
        // unit. The other sizes are rescaled when there is a unit.
        if (r.idx == kFile) {
            printf(" %6d K ", v);
        } else if (r.idx == kProcs || r.idx == kThreads || r.idx == kOpenFiles) {
            printf(" %6d      ", v);
        } else if (unitSet()) {
            float scaled = 0;
            int unit = 0;
            adjScaledInt2Float(v, unifiedUnit, &scaled, &unit);
            printf(" %6g %c ", static_cast<double>(scaled), unit >= 0 && unit <= 7 ? VQD_UNIT_C[unit] : ' ');
        } else {
            printf(" %6d K ", v);
        }
    }
    printf("\n");
}

void prtAppMemLimitType(int flags) {
    if (flags == 2147483647) return;
    printf("%s", msg(1415, "\nMEMLIMIT_TYPE: \n"));
    // The bits are independent: 5 prints JOB and PROCESS, and 0 leaves only the heading.
    if (flags & 0x1) printf("%s ", msg(1416, "JOB"));
    if (flags & 0x2) printf("%s ", msg(1417, "TASK"));
    if (flags & 0x4) printf("%s ", msg(1418, "PROCESS"));
    printf("\n");
}

void prtPamInfo(int setting) {
    if (setting == -1) return;
    printf("\n");
    printf(" %s", setting == 1 ? msg(1419, "LINUX-PAM: enable") : msg(1420, "LINUX-PAM: disable"));
    printf("\n");
}
