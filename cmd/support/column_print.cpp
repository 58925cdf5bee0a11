/*
 * Formats terminal output in columns and collects name operands. prtLine passes its text to
 * prtLineBuffered, which wraps it by a column count kept between calls, so the pieces of one
 * display line must be printed in order and through these routines. The cell makers return static
 * buffers, one to each routine, so results of different ones can share a printf.
 */
#include "cmd/support/column_print.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/str_util.h"
#include "batch/core/vqb_init.h"

int unFormatSig = 0;

namespace {

const int kLineWidth = 80;
const size_t kCellBuf = 100;

int g_column = 0;
char **g_names = nullptr;
char g_value[kCellBuf], g_value2[kCellBuf], g_dash[kCellBuf], g_dash2[kCellBuf];

}  // namespace

int getBlankLen(void) { return vqbDisplayYear ? 27 : 22; }

void prtLineBuffered(const char *text) {
    if (text == nullptr) return;
    if (unFormatSig) {
        fputs(text, stdout);
        return;
    }
    // The wrapped text is made first and written in one call.
    const int indent = getBlankLen();
    std::string out;
    out.reserve(strlen(text) + 16);
    // Without this a count of 80 left by the last piece would add a wrapped line just before the
    // newline.
    if (text[0] == '\n') g_column = 0;
    for (const char *p = text; *p != '\0'; p++) {
        if (g_column == kLineWidth) {
            out += '\n';
            // After a newline the count runs one ahead of the characters on the line, so with an
            // indent of 22 there are 21 blanks and 58 more characters reach 80.
            out.append(static_cast<size_t>(indent - 1), ' ');
            g_column = indent;
            if (p == text && *p == ' ') continue;
        }
        out += *p;
        if (*p == '\n') g_column = 0;
        g_column++;
    }
    fwrite(out.data(), 1, out.size(), stdout);
}

void prtLine(const char *text) {
    if (text == nullptr) return;
    prtLineBuffered(text);
    fflush(stdout);
}

int getNames(int argc, char **argv, int first, char ***names, int *allFlag, const char *kind) {
    free(g_names);
    size_t room = 16;
    g_names = static_cast<char **>(calloc(room, sizeof(char *)));
    if (g_names == nullptr) return 0;
    *allFlag = 0;
    int count = 0;
    const std::string k = kind ? kind : "";
    for (int i = first; i < argc; i++) {
        const char *word = argv[i];
        if (k == "host" && strcmp(word, "myhostname") == 0) {
            *allFlag = 1;
            count = 1;
            break;
        }
        if ((k == "hostC" || k == "queueC" || k == "user") && strcmp(word, "all") == 0) {
            *allFlag = 1;
            count = 0;
            break;
        }
        if (repeatedName(word, g_names, count)) continue;
        // Grows at 15 of 16 names, so one null entry always follows the last; realloc does not
        // clear the new half, hence the memset.
        if (static_cast<size_t>(count) + 1 >= room) {
            auto **bigger = static_cast<char **>(realloc(g_names, room * 2 * sizeof(char *)));
            if (bigger == nullptr) break;  // hand out what was collected
            g_names = bigger;
            memset(g_names + room, 0, room * sizeof(char *));
            room *= 2;
        }
        g_names[count++] = argv[i];
    }
    if (count == 1 && k == "queue" && strcmp(g_names[0], "default") == 0) *allFlag = 1;
    *names = g_names;
    return count;
}

void prtWord(int width, const char *word, int alignment) {
    if (word == nullptr) word = "";
    if (width < 0) width = 0;
    int len = static_cast<int>(strlen(word));
    if (alignment < 0) {
        printf("%*.*s ", width, width, word);
    } else if (alignment > 0 && len < width) {
        // Width 10 and a word of 3 give a first field of 6 (3 blanks, the word) and 4 blanks after
        // it; an odd blank goes to the right.
        int firstField = len + (width - len) / 2;
        printf("%*s%*s ", firstField, word, width - firstField, "");
    } else {
        // Centred words that fill or exceed the cell also come here and are cut.
        printf("%-*.*s ", width, width, word);
    }
}

void prtWordL(int width, const char *text) { printf("%-*s ", width, text ? text : ""); }

char *prtValue(int width, int value) {
    snprintf(g_value, sizeof g_value, "%*d ", width, value);
    return g_value;
}

char *prtValue2(int width, int value) {
    snprintf(g_value2, sizeof g_value2, " %*d", width, value);
    return g_value2;
}

char *prtDash(int width) {
    snprintf(g_dash, sizeof g_dash, "%*s ", width, "-");
    return g_dash;
}

char *prtDash2(int width) {
    snprintf(g_dash2, sizeof g_dash2, " %*s", width, "-");
    return g_dash2;
}
