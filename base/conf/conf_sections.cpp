/*
 * Finds sections in a configuration handle and maps the rows of vertical sections onto a key list.
 * getBeginLine_conf yields the section name; the caller then skips the section with
 * doSkipSection_conf or reads its lines, testing them with isSectionEnd. In a vertical section
 * keyMatch must see the title line first, since mapValues places the values by the columns it
 * stored in position. Faulty End lines are logged and still close the section.
 */
#include "base/conf/conf_sections.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/conf/conf_handle.h"
#include "base/conf/line_reader.h"
#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/str_util.h"
#include "base/runtime/vq_errno.h"

namespace {

// The name messages give for the handle's file.
const char *handleFileName(confHandle *conf) {
    confTree *tree = conf->confhandle;
    // A node's own file name goes before the handle's; with neither, "" keeps the result fit for
    // %s.
    if (tree && tree->curNode && tree->curNode->fname && tree->curNode->fname[0]) return tree->curNode->fname;
    return tree && tree->fname ? tree->fname : "";
}

// First word of the line and the cursor behind it; null for a blank line.
char *firstWord(char **cursor) { return getNextWord_(cursor); }

}  // namespace

char *getBeginLine_conf(confHandle *conf, int *lineNum) {
    if (!conf) return nullptr;
    char *line;
    while ((line = getNextLineC_conf(conf, lineNum, 1)) != nullptr) {
        char *cursor = line;
        char *word = firstWord(&cursor);
        if (!word) continue;
        if (strcasecmp(word, "begin") == 0) return cursor;
        std::string first = word;
        vq_syslog(LOG_ERR,
                  _i18n_msg_get(vq_catd, 23, 5421,
                                "Line %d file %s <%s%s> is incorrect, expect 'Begin' keyword, ignored."),
                  *lineNum, handleFileName(conf), first.c_str(), cursor);
    }
    return nullptr;
}

void doSkipSection_conf(confHandle *conf, int *lineNum, const char *fname, const char *section) {
    if (!conf) return;
    char *line;
    while ((line = getNextLineC_conf(conf, lineNum, 1)) != nullptr) {
        char *cursor = line;
        char *word = firstWord(&cursor);
        // Any End line stops the skip, whatever its name: "End Queue" while skipping Host is
        // logged, but reading on could swallow the sections that follow.
        if (!word || strcasecmp(word, "end") != 0) continue;
        word = getNextWord_(&cursor);
        if (!word)
            vq_syslog(LOG_ERR,
                      _i18n_msg_get(vq_catd, 23, 5419, "%s(%d): Section ended without section name, ignored"),
                      fname, *lineNum);
        else if (strcasecmp(word, section) != 0)
            vq_syslog(LOG_ERR,
                      _i18n_msg_get(vq_catd, 23, 5420,
                                    "%s(%d): Section %s ended with wrong section name: %s, ignored"),
                      fname, *lineNum, section, word);
        return;
    }
    vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 33, "%s: %s(%d): Premature EOF in section %s"),
              "doSkipSection_conf", fname, *lineNum, section);
}

int isSectionEnd(char *line, const char *fname, int *lineNum, const char *section) {
    if (!line) return 0;
    char *cursor = line;
    char *word = firstWord(&cursor);
    if (!word || strcasecmp(word, "end") != 0) return 0;
    word = getNextWord_(&cursor);
    if (!word) {
        vq_syslog(
            LOG_ERR,
            _i18n_msg_get(vq_catd, 23, 5400,
                          "%s(%d): section %s ended without section name. Section should end with 'End %s'. "
                          "Missing section name ignored, creating %s"),
            fname, *lineNum, section, section, section);
        putEnv("VQD_CONF_WARNING", "y");
    } else if (strcasecmp(word, section) != 0) {
        vq_syslog(
            LOG_ERR,
            _i18n_msg_get(vq_catd, 23, 5401,
                          "%s(%d): section %s ended with wrong section name, %s. Section should end with "
                          "'End %s'. Incorrect section name ignored, creating %s."),
            fname, *lineNum, section, word, section, section);
        putEnv("VQD_CONF_WARNING", "y");
    }
    return 1;
}

int keyMatch(confKeyEnt *keyList, const char *line, int exact) {
    // Forgets the columns of an earlier title line, so that -1 means "not seen in this line" for
    // the duplicate test below and for mapValues.
    for (int i = 0; keyList[i].key; i++) keyList[i].position = -1;
    std::string copy = line ? line : "";
    char *cursor = copy.data();
    char *word;
    int column = 0;
    while ((word = getNextWord_(&cursor)) != nullptr) {
        int found = -1;
        for (int i = 0; keyList[i].key; i++)
            if (strcasecmp(keyList[i].key, word) == 0) {
                found = i;
                break;
            }
        // With the keys HOST and MODEL, "model host" stores 0 for MODEL and 1 for HOST; "model
        // model" fails at the second word, because the position is already 0.
        if (found < 0 || keyList[found].position != -1) return 0;
        keyList[found].position = column++;
    }
    // Without exact, missing keys keep -1 and the line is still accepted, even an empty one.
    if (exact)
        for (int i = 0; keyList[i].key; i++)
            if (keyList[i].position == -1) return 0;
    return 1;
}

char *getNextValue(char **line) { return getNextValueQ_(line, '(', ')'); }

// Leaves the positions alone, so the next row can be mapped with the same title line.
void freekeyval(confKeyEnt *keyList) {
    for (int i = 0; keyList[i].key; i++) {
        free(keyList[i].val);
        keyList[i].val = nullptr;
    }
}

// Needs the positions that keyMatch stored for the title line. The values of the previous row are
// freed first, so copy what must outlive the next call.
int mapValues(confKeyEnt *keyList, const char *line) {
    freekeyval(keyList);
    int columns = 0;
    for (int i = 0; keyList[i].key; i++)
        if (keyList[i].position != -1) columns++;
    std::string copy = line ? line : "";
    char *cursor = copy.data();
    int read = 0;
    char *value;
    bool failed = false;
    while ((value = getNextValue(&cursor)) != nullptr) {
        int slot = -1;
        for (int i = 0; keyList[i].key; i++)
            if (keyList[i].position == read) {
                slot = i;
                break;
            }
        // More values than columns: with two columns the third value looks for position 2, which
        // no key has.
        if (slot < 0) {
            failed = true;
            break;
        }
        // "-" is stored as "", which keeps null for keys whose column is absent.
        keyList[slot].val = strdup(strcmp(value, "-") == 0 ? "" : value);
        read++;
    }
    // A short row shows up in the count, for example 2 values read for 3 columns; the values
    // stored so far are then dropped, so no half-filled row reaches the caller.
    if (failed || vqerrno != 0 || read != columns) {
        freekeyval(keyList);
        return -1;
    }
    return 0;
}
