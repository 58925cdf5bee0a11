/*
 * Loads a configuration file into memory and hands its lines out one at a time. vq_getconf reads
 * the whole file into a single block under a confHandle and closes it, so the walk needs no file
 * access. The position lives in the handle's tree (curNode and lineCount); readNextLine advances
 * it for both public readers, so calls with different flags share one position. Cleaned lines are
 * returned in g_longLine, one buffer for all handles, which getNextLineC_conf clears on entry.
 * vq_freeconf ends the handle and the stored lines with it.
 */
#include "base/conf/conf_handle.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/conf/line_reader.h"
#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/str_util.h"
#include "base/runtime/vq_errno.h"

namespace {

// The line handed back last by the flag form of getNextLineC_conf.
std::string g_longLine;

// Recurses into the branches but loops along fwPtr, so stack depth grows with nesting and not with
// the number of blocks in a row. The next pointer is read before the node is freed.
void freeNode(confNode *node) {
    while (node) {
        confNode *next = node->fwPtr;
        freeNode(node->leftPtr);
        freeNode(node->rightPtr);
        for (int i = 0; i < node->numLines; i++) free(node->lines[i]);
        free(node->lines);
        free(node->cond);
        free(node->fname);
        free(node);
        node = next;
    }
}

// The next stored line of the walk with its file line number, or null at the
// end of the file.
char *readNextLine(confTree *tree, int *lineNum) {
    while (tree->curNode) {
        confNode *node = tree->curNode;
        if (!node->cond && tree->lineCount < node->numLines) {
            *lineNum = node->beginLineNum + tree->lineCount;
            return node->lines[tree->lineCount++];
        }
        tree->curNode = node->fwPtr;
        tree->lineCount = 0;
    }
    return nullptr;
}

}  // namespace

confHandle *vq_getconf(const char *filename) {
    vqerrno = 0;
    if (!filename) {
        vq_syslog(LOG_ERR, "%s: %s.", "vq_getconf", _i18n_msg_get(vq_catd, 23, 6000, "Null filename"));
        vqerrno = 80;
        return nullptr;
    }
    FILE *fp = fopen(filename, "r");
    if (!fp) {
        vq_syslog(LOG_ERR, "%s: %s <%s>.", "vq_getconf",
                  _i18n_msg_get(vq_catd, 23, 6001, "Can't open configuration file"), filename);
        vqerrno = 80;
        return nullptr;
    }
    std::vector<char *> lines;
    bool failed = false;
    int lineNo = 0;
    char *line;
    while ((line = getNextLineD_(fp, &lineNo, 0)) != nullptr) {
        char *copy = strdup(line);
        if (!copy) {
            failed = true;
            break;
        }
        lines.push_back(copy);
    }
    if (vqerrno == 23) failed = true;
    fclose(fp);

    auto *conf = static_cast<confHandle *>(calloc(1, sizeof(confHandle)));
    auto *tree = conf ? static_cast<confTree *>(calloc(1, sizeof(confTree))) : nullptr;
    auto *node = tree ? static_cast<confNode *>(calloc(1, sizeof(confNode))) : nullptr;
    char **array = nullptr;
    if (node && !lines.empty()) array = static_cast<char **>(malloc(lines.size() * sizeof(char *)));
    char *name = node ? strdup(filename) : nullptr;
    // One test covers the reading and every allocation, so a half-built handle never gets out.
    // free accepts the pointers that are still null, and the file is already closed.
    if (failed || !name || (!lines.empty() && !array)) {
        for (char *l : lines) free(l);
        free(array);
        free(name);
        free(node);
        free(tree);
        free(conf);
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 8, "%s: %s(%d) failed."), "vq_getconf", "malloc",
                  static_cast<int>(sizeof(confNode)));
        vqerrno = 23;
        return nullptr;
    }
    for (size_t i = 0; i < lines.size(); i++) array[i] = lines[i];
    // From here the node owns the strings; the vector only drops its pointers.
    node->lines = array;
    node->numLines = static_cast<int32_t>(lines.size());
    node->beginLineNum = 1;
    // An empty file still gives a valid handle: it has no root, the spare node is freed, and the
    // first read returns null.
    tree->rootNode = lines.empty() ? nullptr : node;
    if (lines.empty()) free(node);
    tree->fname = name;
    tree->curNode = tree->rootNode;
    conf->confhandle = tree;
    return conf;
}

void vq_freeconf(confHandle *conf) {
    if (!conf) return;
    if (conf->confhandle) {
        freeNode(conf->confhandle->rootNode);
        free(conf->confhandle->fname);
        free(conf->confhandle);
    }
    for (int i = 0; i < conf->numConds; i++) free(conf->conds[i]);
    free(conf->conds);
    free(conf->values);
    free(conf);
}

char *getNextLineC_conf(confHandle *conf, int *lineNum, int flag) {
    g_longLine.clear();
    if (!conf || !conf->confhandle) return nullptr;
    int dummy = 0;
    if (!lineNum) lineNum = &dummy;
    confTree *tree = conf->confhandle;
    char *stored;
    // The pointer returned here belongs to the handle and must not be freed by the caller. Lines
    // holding only a comment or blanks come back as they are.
    if (flag == 0) {
        while ((stored = readNextLine(tree, lineNum)) != nullptr)
            if (stored[0] != '\0') return stored;
        return nullptr;
    }
    std::string joined;
    bool joining = false;
    while ((stored = readNextLine(tree, lineNum)) != nullptr) {
        std::string clean;
        bool continues = false;
        for (const char *p = stored; *p; p++) {
            if (*p == '#') break;
            if (*p == '\\') {
                if (p[1] == '\0') {
                    continues = true;
                    break;
                }
                if (p[1] == ' ' || p[1] == '\t' || p[1] == '\n' || p[1] == '\r' || p[1] == '\v' ||
                    p[1] == '\f') {
                    p++;
                    continue;
                }
                clean += '\\';
                continue;
            }
            clean += (*p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f') ? ' ' : *p;
        }
        // Blanks before a continuing backslash stay, as they may separate words: "a \" then "b"
        // gives "a b", while "a\" then "b" gives "ab".
        if (!continues)
            while (!clean.empty() && clean.back() == ' ') clean.pop_back();
        if (!clean.empty() || joining) joined += clean;
        joining = joining || continues;
        if (!continues) {
            joining = false;
            // Blank and comment-only lines end up empty here, and the walk goes on to the next
            // stored line.
            if (!joined.empty()) {
                g_longLine = joined;
                return g_longLine.data();
            }
        }
    }
    return nullptr;
}

char *getNextLine_conf(confHandle *conf, int flag) {
    int lineNum = 0;
    return getNextLineC_conf(conf, &lineNum, flag);
}
