/*
 * Builds the line model of the configuration files in memory. LiC_readFileByConf, or a direct
 * caller of the listener functions, feeds one physical line at a time; listenLine joins continued
 * lines, classifies them and gathers a section until its End, when it is built and its items enter
 * the hash table. Progress sits in one shared state, so files are read one after another, each
 * closed by LiC_endOfFileLines. The root must exist and the file's line list be registered first,
 * or its lines are dropped. Text that cannot be modelled is kept verbatim.
 */
#include "batchconf/liveconf/line_model.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/conf/cond_reader.h"
#include "base/conf/line_reader.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "batchconf/liveconf/item_lookup.h"
#include "batchconf/liveconf/item_values.h"
#include "batchconf/liveconf/model_writer.h"
#include "batchconf/liveconf/persist_state.h"
#include "batchconf/liveconf/raw_lines.h"

struct confMappingFile *LiC_Psis_confMappingFile = nullptr;
void (*LiC_Psis_getName4LimitV)(const char *, int, char *) = nullptr;
int LiC_Psis_newStart = 0;

namespace {

// The reader's state between calls.
struct LineReaderState {
    // 1 from a Begin line until its section closes; meanwhile logical lines go to
    // sectionOrgLineList and not to the file's top level.
    int sectionFlag = 0;
    std::string lastSectionName;
    bool pending = false;  // a logical line is being joined
    std::string longText;
    // The flag of the first physical line; it decides for the whole joined line.
    int longFlag = 0;
    std::unique_ptr<lineRaw> longRaw;  // its bytes, when the file's bytes are fed
    namedList *sectionOrgLineList = nullptr;
    // Set by a Begin line and kept through comments and empty lines, until the first other line
    // shows whether the section is horizontal or vertical.
    int isLastHeader = 0;
    int toBeContinued = 0;
};
// One state for the whole process: two files cannot be read in turns, line by line, without mixing
// their sections.
LineReaderState rs;

bool classOn() { return logclassArray && (logclassArray[LC2_LIVECONF] || logclassArray[0]); }

void allocFailed(const char *fn, const char *what) {
    if (!LiC_Psis_persistCheckMode) vq_syslog(LOG_ERR, "%s: %s() failed.", fn, what);
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\b' || c == '\f'; }

void freeOrgLines(namedList *&list) {
    if (list) listDestroy(list, LiC_freeOrgLineList);
    list = nullptr;
}

// 1 when text, after leading blanks, starts with word (any case) and a
// white-space character.
bool startsWithWord(const char *text, const char *word) {
    while (isBlank(*text)) text++;
    size_t n = strlen(word);
    // The character after the word must be white space, so "Beginning" is no Begin line; a bare
    // "Begin" matches through the newline that ends each logical line.
    return strncasecmp(text, word, n) == 0 && text[n] != '\0' && isspace(static_cast<unsigned char>(text[n]));
}

}  // namespace

int LiC_createConfMappingRoot(void) {
    if (LiC_Psis_confMappingFile) return 0;
    auto *root = static_cast<confMappingFile *>(calloc(1, sizeof(confMappingFile)));
    if (!root) return -1;
    h_initTab_(&root->itemTable, LIC_ITEM_TABLE_SIZE);
    root->listOfLineList = listCreate("listOfLineList");
    root->listOfOperationTable = listCreate("listOfOperationTable");
    // The three allocations are tested together and undone together; the global pointer is set
    // only once all exist, so other functions see a complete root or none.
    if (!root->itemTable.slotPtr || !root->listOfLineList || !root->listOfOperationTable) {
        if (root->listOfLineList) listDestroy(root->listOfLineList, nullptr);
        if (root->listOfOperationTable) listDestroy(root->listOfOperationTable, nullptr);
        if (root->itemTable.slotPtr) h_delTab_(&root->itemTable);
        free(root);
        return -1;
    }
    LiC_Psis_confMappingFile = root;
    return 0;
}

void LiC_freeConfMappingRoot(void) {
    confMappingFile *root = LiC_Psis_confMappingFile;
    LiC_resetLineReader();
    if (!root) return;
    listDestroy(root->listOfLineList, LiC_freeFileLineEntry);
    listDestroy(root->listOfOperationTable, LiC_freeOperationEntry);
    LiC_freeItemTable(&root->itemTable);
    free(root);
    LiC_Psis_confMappingFile = nullptr;
}

void LiC_resetLineReader(void) {
    freeOrgLines(rs.sectionOrgLineList);
    rs.sectionFlag = 0;
    rs.lastSectionName.clear();
    rs.pending = false;
    rs.longText.clear();
    rs.longFlag = 0;
    rs.longRaw.reset();
    rs.isLastHeader = 0;
    rs.toBeContinued = 0;
}

// After success the list belongs to the model; on -1 it still belongs to the caller.
int LiC_registerLineList(int fileId, struct namedList *lineList) {
    if (!LiC_Psis_confMappingFile || !lineList) return -1;
    auto *entry = static_cast<fileLineEntry *>(calloc(1, sizeof(fileLineEntry)));
    if (!entry) return -1;
    entry->fileId = fileId;
    entry->lineList = lineList;
    if (listInsertEntryAtBack(LiC_Psis_confMappingFile->listOfLineList, entry) < 0) {
        free(entry);
        return -1;
    }
    return 0;
}

// The entry itself is linked into the list, not a copy, and goes to LiC_freeOperationEntry with
// the root, so it must stay valid and be in no other list.
int LiC_registerOperation(struct operationEntry *entry) {
    if (!LiC_Psis_confMappingFile || !entry) return -1;
    return listInsertEntryAtBack(LiC_Psis_confMappingFile->listOfOperationTable, entry) < 0 ? -1 : 0;
}

struct operationEntry *LiC_getOperationEntry(const char *sectionName) {
    if (!LiC_Psis_confMappingFile || !sectionName) return nullptr;
    namedList *l = LiC_Psis_confMappingFile->listOfOperationTable;
    for (listEntry *p = l->forw; p != l; p = p->forw) {
        auto *op = static_cast<operationEntry *>(p);
        if (op->sectionName && strcasecmp(op->sectionName, sectionName) == 0) return op;
    }
    return nullptr;
}

int LiC_getObjectType(const char *sectionName) {
    operationEntry *op = LiC_getOperationEntry(sectionName);
    return op ? op->objectType : -1;
}

struct fileLineEntry *LiC_getFileLineListEntry(int fileId) {
    if (!LiC_Psis_confMappingFile) return nullptr;
    namedList *l = LiC_Psis_confMappingFile->listOfLineList;
    for (listEntry *p = l->forw; p != l; p = p->forw)
        if (static_cast<fileLineEntry *>(p)->fileId == fileId) return static_cast<fileLineEntry *>(p);
    return nullptr;
}

struct namedList *LiC_getFileLineList(int fileId) {
    fileLineEntry *f = LiC_getFileLineListEntry(fileId);
    return f ? f->lineList : nullptr;
}

void LiC_setTimebaseFlag(int fileId) {
    if (fileLineEntry *f = LiC_getFileLineListEntry(fileId)) f->timebaseFlag = 1;
}

int LiC_getTimebaseFlag(int fileId) {
    fileLineEntry *f = LiC_getFileLineListEntry(fileId);
    return f ? f->timebaseFlag : 0;
}

struct hashTable *LiC_getItemTable(void) {
    return LiC_Psis_confMappingFile ? &LiC_Psis_confMappingFile->itemTable : nullptr;
}

namespace {

// The stored lines of a line tree in file order, each with whether the
// readers see it: a block applies only when its condition holds and every
// block around it applies. The tree is walked without recursion (blocks may
// nest to any depth).
struct TreeLine {
    int lineNum;
    const char *text;
    bool active;
};

// Walks the tree with an explicit stack, each node paired with whether the blocks around it apply.
// The last pushed is taken first, so the then-branch is done before the else-branch and both
// before the node that follows.
void collectTreeLines(confHandle *conf, confNode *root, bool active, std::vector<TreeLine> &out) {
    std::unordered_set<std::string> holding;
    // Conditions are matched by their text: two blocks with the same condition hold or fail
    // together.
    for (int i = 0; i < conf->numConds; i++)
        if (conf->values && conf->values[i] != 0 && conf->conds[i]) holding.insert(conf->conds[i]);
    std::vector<std::pair<confNode *, bool>> todo;
    todo.emplace_back(root, active);
    while (!todo.empty()) {
        auto [node, on] = todo.back();
        todo.pop_back();
        for (int i = 0; i < node->numLines; i++)
            out.push_back({node->beginLineNum + i, node->lines[i] ? node->lines[i] : "", on});
        // Pushed in reverse of the reading order: then-branch, else-branch,
        // the node that follows.
        if (node->fwPtr) todo.emplace_back(node->fwPtr, on);
        if (node->cond) {
            // The text is trimmed in the tree itself, and before the lookup, because the lookup
            // compares whole strings.
            LiC_trimCommentsOneCond(node->cond);
            bool holds = holding.count(node->cond) != 0;
            if (node->rightPtr) todo.emplace_back(node->rightPtr, on && !holds);
            if (node->leftPtr) todo.emplace_back(node->leftPtr, on && holds);
        }
    }
}

}  // namespace

// Feeds a file's lines to the listener and closes it with LiC_endOfFileLines. Given the root node
// of a tree with a file name, it reads the file again and pairs each physical line with the tree's
// line of that number, so that bytes and conditional state stay together. Given another node it
// can feed only the tree's text. The flag tells whether the starting node applies.
int LiC_readFileByConf(int fileId, struct confHandle *conf, struct confNode *node, int flag) {
    static const char fn[] = "LiC_readFileByConf";
    // No handle: the file could not be read whole. A model without it must
    // never be written back, so the engine stops here.
    if (!conf) {
        LiC_setPersistFail(1, nullptr);
        return -1;
    }
    if (!node) return -1;
    // With persistence off nothing is fed and the call succeeds; a missing handle has already
    // counted as a failure above.
    if (!LiC_Psis_enablePersist) return 0;
    std::vector<TreeLine> lines;
    try {
        collectTreeLines(conf, node, flag != 0, lines);
    } catch (const std::bad_alloc &) {
        allocFailed(fn, "calloc");
        LiC_setPersistFail(1, nullptr);
        return -1;
    }
    confTree *tree = conf->confhandle;
    const char *path = tree ? tree->fname : nullptr;
    if (!tree || node != tree->rootNode || !path) {
        // A part of a tree: its lines in reading order, without the file's bytes.
        std::stable_sort(lines.begin(), lines.end(),
                         [](const TreeLine &a, const TreeLine &b) { return a.lineNum < b.lineNum; });
        for (const TreeLine &l : lines)
            if (int rc = LiC_lineListenerFunc(fileId, l.text, l.active ? 1 : 0); rc != 0) return rc;
        return LiC_endOfFileLines(fileId);
    }
    // The whole file: every physical line in file order, with the bytes the
    // file holds. A line the tree does not reach (a block left out by the
    // reader) is one the readers never see.
    std::string bytes;
    if (LiC_readWholeFile(path, bytes) != 0) {
        vq_syslog(LOG_ERR, "%s: %s(%s) failed, %m.", fn, "read", path);
        LiC_setPersistFail(1, path);
        return -1;
    }
    // A byte-order mark is no part of the first line, as the readers read
    // it: the file keeps it aside, for the writer.
    const bool marked = LiC_takeByteOrderMark(bytes);
    if (fileLineEntry *file = LiC_getFileLineListEntry(fileId)) file->byteOrderMark = marked ? 1 : 0;
    std::vector<std::string> physical = LiC_splitPhysicalLines(bytes);
    bytes.clear();
    bytes.shrink_to_fit();
    // Indexed by line number, which starts at 1; slot 0 stays unused, and a null slot marks a line
    // the tree did not reach.
    std::vector<const TreeLine *> byNum(physical.size() + 1, nullptr);
    for (const TreeLine &l : lines) {
        // Each tree line must have a number within the file, be the first to claim it and equal
        // the normalised text there. Without this test the bytes of one line could be saved under
        // the text of another.
        bool fits = l.lineNum >= 1 && static_cast<size_t>(l.lineNum) <= physical.size() && !byNum[l.lineNum] &&
                    LiC_normaliseLine(physical[l.lineNum - 1]) == l.text;
        if (!fits) {
            // The file changed after the conditional reader read it.
            vq_syslog(LOG_ERR, "%s: <%s> line %d is not the line read; file changed while read", fn, path,
                      l.lineNum);
            LiC_setPersistFail(8, path);
            return -1;
        }
        byNum[l.lineNum] = &l;
    }
    for (size_t i = 0; i < physical.size(); i++) {
        const std::string &phys = physical[i];
        const TreeLine *l = byNum[i + 1];
        std::string norm = l ? std::string(l->text) : LiC_normaliseLine(phys);
        // A last line of blanks without newline is no line to the reader.
        bool tail = i + 1 == physical.size() && phys.back() != '\n';
        // A line the tree did not reach gets flag 0, which also marks the file as having
        // conditional lines. An unread last line without newline gets 1, so that trailing blanks
        // alone do not set that mark.
        int lineFlag = l ? (l->active ? 1 : 0) : (tail ? 1 : 0);
        if (int rc = LiC_lineListenerRaw(fileId, norm.c_str(), phys.data(), phys.size(), lineFlag); rc != 0)
            return rc;
    }
    return LiC_endOfFileLines(fileId);
}

const char *LiC_slashCheck(const char *line) {
    if (!line || !*line || strchr(line, '#')) return nullptr;
    const char *slash = strrchr(line, '\\');
    if (!slash) return nullptr;
    for (const char *p = slash + 1; *p; p++)
        if (!isBlank(*p)) return nullptr;
    return slash;
}

// Sorts a logical line into a kind, and both reads and changes rs.isLastHeader, so it must run
// once for each line and in file order. Comments and empty lines return before that flag is
// touched.
int LiC_lineTypeCheck(const char *text) {
    // Backslashes and newlines are skipped as well, so a continued line with nothing but blanks
    // counts as empty, and one whose first other character is '#' as a comment.
    const char *p = text;
    while (*p && (isBlank(*p) || *p == '\\' || *p == '\n')) p++;
    if (text[0] == '#' || *p == '#') return LINE_COMMENT;
    if (*p == '\0') return LINE_EMPTY;
    if (startsWithWord(text, "begin")) {
        rs.isLastHeader = 1;
        return LINE_BEGIN;
    }
    if (startsWithWord(text, "end")) return LINE_END;
    // The first line that counts after Begin settles the layout. An '=' before any '#' on one of
    // its physical lines makes it an item, as in "QUEUE_NAME = night"; "HOST_NAME MXJ # a=b" has
    // its '=' after the '#' and is a title.
    if (rs.isLastHeader) {
        rs.isLastHeader = 0;
        std::string copy(text);
        size_t start = 0;
        while (start <= copy.size()) {
            size_t nl = copy.find('\n', start);
            std::string phys = copy.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
            size_t eq = phys.find('='), hash = phys.find('#');
            if (eq != std::string::npos && (hash == std::string::npos || eq < hash)) return LINE_ITEM;
            if (nl == std::string::npos) break;
            start = nl + 1;
        }
        return LINE_TITLE;
    }
    return LINE_ITEM;
}

namespace {

// Keeps text the engine cannot model as verbatim entries of the file's top
// level, each with its bytes; the raw lines of orgLines are taken.
int keepVerbatim(fileLineEntry *file, namedList *orgLines) {
    if (!file || !orgLines) return 0;
    for (listEntry *p = orgLines->forw; p != orgLines; p = p->forw) {
        auto *o = static_cast<orgLine *>(p);
        int kind = o->kind == LINE_EMPTY ? LINE_EMPTY : LINE_COMMENT;
        if (LiC_putLineEntry(file->lineList, kind, o->text) != 0) return -1;
        // The new entry is the last of the list. The bytes move to it, and clearing o->raw keeps
        // the later freeing of orgLines from freeing them again.
        static_cast<lineEntry *>(file->lineList->back)->raw = o->raw;
        o->raw = nullptr;
    }
    return 0;
}

// One line of the file's top level, with its bytes (taken).
int putTopLine(fileLineEntry *file, int kind, const char *text, lineRaw *raw) {
    // The raw bytes are taken in every case: stored with the entry, or freed here when there is no
    // file or no memory.
    if (!file) {
        LiC_freeLineRaw(raw);
        return 0;
    }
    if (LiC_putLineEntry(file->lineList, kind, text) != 0) {
        LiC_freeLineRaw(raw);
        return -1;
    }
    static_cast<lineEntry *>(file->lineList->back)->raw = raw;
    return 0;
}

int noMemory(const char *fn, const char *what) {
    allocFailed(fn, what);
    LiC_setPersistFail(1, nullptr);
    return -1;
}

// Closes the open section: built into the model, or kept verbatim when it
// cannot be modelled.
int closeSection(fileLineEntry *file) {
    // Building the section copies the bytes, so after a failure the gathered lines are still whole
    // and can be kept verbatim. The list is freed whichever way it went.
    rs.sectionFlag = 0;
    int rc = 0;
    if (file && rs.sectionOrgLineList && LiC_putSectionEntry(file, LINE_SECTION, rs.sectionOrgLineList) != 0)
        rc = keepVerbatim(file, rs.sectionOrgLineList);
    freeOrgLines(rs.sectionOrgLineList);
    return rc;
}

// Takes one physical line. It returns early while the line is continued, and else takes the joined
// line out of the state, classifies it and puts it into the open section or at the file's top
// level. A null raw means that the caller has no bytes.
int listenLine(int fileId, const char *line, const char *raw, size_t rawLen, int flag) {
    static const char fn[] = "LiC_lineListenerFunc";
    fileLineEntry *file = LiC_getFileLineListEntry(fileId);
    if (classOn()) vq_syslog(LOG_DEBUG3, "%s: Flag:<%d> Line:<%s>", fn, flag, line ? line : "");
    if (!line) return -1;
    if (flag == 0) LiC_setTimebaseFlag(fileId);
    try {
        std::string myLine(line);
        // A bare End inside a section names the section it closes; outside
        // any section it is kept as it stands.
        if (myLine == "End" && rs.sectionFlag) myLine = "End " + rs.lastSectionName;
        if (!rs.pending) {
            rs.pending = true;
            rs.longText = myLine + "\n";
            rs.longFlag = flag;
            // Bytes are gathered only when the first line brought them; norm and bytes then grow
            // by one entry per physical line and stay paired by index.
            if (raw) rs.longRaw.reset(new lineRaw);
        } else {
            rs.longText += myLine + "\n";
        }
        if (rs.longRaw) {
            rs.longRaw->norm.push_back(myLine + "\n");
            rs.longRaw->bytes.push_back(raw ? std::string(raw, rawLen) : myLine + "\n");
        }
        if (LiC_slashCheck(myLine.c_str())) return 0;
    } catch (const std::bad_alloc &) {
        return noMemory(fn, "calloc");
    }
    std::string text = std::move(rs.longText);
    int lflag = rs.longFlag;
    // From here the bytes are owned by hand: each path below hands lraw on or frees it.
    lineRaw *lraw = rs.longRaw.release();
    rs.pending = false;
    rs.longText.clear();
    // A line no reader sees neither opens a section nor is its title: the
    // title is the first line after Begin that the readers see.
    int header = rs.isLastHeader;
    int kind = LiC_lineTypeCheck(text.c_str());
    if (lflag == 0) {
        // LiC_lineTypeCheck has already changed the flag, so it is put back. An inactive "Begin
        // Queue" therefore opens no section, and an inactive line right after an active Begin
        // leaves the next active line to be the title.
        rs.isLastHeader = header;
        if (kind != LINE_COMMENT) kind = LINE_OUTOFTIME;
    }
    if (kind == LINE_BEGIN) {
        // A Begin inside an open section: what was read of that section is
        // kept verbatim.
        if (rs.sectionFlag && keepVerbatim(file, rs.sectionOrgLineList) != 0) {
            LiC_freeLineRaw(lraw);
            return noMemory(fn, "calloc");
        }
        freeOrgLines(rs.sectionOrgLineList);
        rs.sectionFlag = 1;
        // Cuts the final newline, takes the last physical line and drops the six characters of
        // "Begin ": "Begin Queue" gives "Queue", and a later bare End becomes "End Queue". A Begin
        // without a name gives an empty one.
        std::string last = text.substr(0, text.size() - 1);
        size_t nl = last.rfind('\n');
        if (nl != std::string::npos) last = last.substr(nl + 1);
        rs.lastSectionName = last.size() > 6 ? last.substr(6) : std::string();
    }
    if (rs.sectionFlag) {
        if (!rs.sectionOrgLineList && !(rs.sectionOrgLineList = listCreate("sectionOrgLineList"))) {
            LiC_freeLineRaw(lraw);
            return noMemory(fn, "listCreate");
        }
        auto *o = static_cast<orgLine *>(calloc(1, sizeof(orgLine)));
        if (!o || !(o->text = strdup(text.c_str()))) {
            free(o);
            LiC_freeLineRaw(lraw);
            return noMemory(fn, "calloc");
        }
        o->flag = lflag;
        o->kind = kind;
        o->raw = lraw;
        listInsertEntryAtBack(rs.sectionOrgLineList, o);
        if (kind == LINE_END && closeSection(file) != 0) return noMemory(fn, "calloc");
        return 0;
    }
    // Outside a section: comments and empty lines; any other line (a title,
    // an item or an End line with no section) is kept verbatim.
    int topKind = kind == LINE_EMPTY ? LINE_EMPTY : LINE_COMMENT;
    if (putTopLine(file, topKind, text.c_str(), lraw) != 0) return noMemory(fn, "calloc");
    return 0;
}

}  // namespace

int LiC_lineListenerFunc(int fileId, const char *line, int flag) {
    return listenLine(fileId, line, nullptr, 0, flag);
}

int LiC_lineListenerRaw(int fileId, const char *line, const char *raw, size_t rawLen, int flag) {
    return listenLine(fileId, line, raw ? raw : "", raw ? rawLen : 0, flag);
}

// Ends the reading of one file. What is still open, a continued line or a section without End, is
// put into the file as verbatim text, and the shared state is cleared even after a failure, so the
// next file starts afresh.
int LiC_endOfFileLines(int fileId) {
    static const char fn[] = "LiC_endOfFileLines";
    fileLineEntry *file = LiC_getFileLineListEntry(fileId);
    int rc = 0;
    if (rs.pending) {
        // A continued last line: the readers drop it; the file keeps it.
        lineRaw *lraw = rs.longRaw.release();
        if (rs.sectionFlag && rs.sectionOrgLineList) {
            auto *o = static_cast<orgLine *>(calloc(1, sizeof(orgLine)));
            if (!o || !(o->text = strdup(rs.longText.c_str()))) {
                free(o);
                LiC_freeLineRaw(lraw);
                rc = noMemory(fn, "calloc");
            } else {
                o->flag = rs.longFlag;
                o->kind = LINE_COMMENT;
                o->raw = lraw;
                listInsertEntryAtBack(rs.sectionOrgLineList, o);
            }
        } else if (putTopLine(file, LINE_COMMENT, rs.longText.c_str(), lraw) != 0) {
            rc = noMemory(fn, "calloc");
        }
    }
    // A section that never ends is kept as it stands.
    if (rc == 0 && rs.sectionFlag && keepVerbatim(file, rs.sectionOrgLineList) != 0) rc = noMemory(fn, "calloc");
    LiC_resetLineReader();
    return rc;
}

static lineEntry *newLineEntry(int kind, const char *text) {
    auto *e = static_cast<lineEntry *>(calloc(1, sizeof(lineEntry)));
    if (!e) return nullptr;
    e->name = kind;
    if (text && !(e->data = strdup(text))) {
        free(e);
        return nullptr;
    }
    return e;
}

struct lineEntry *LiC_createCommentsEntry(const char *text) {
    return newLineEntry(LINE_COMMENT, text);
}
struct lineEntry *LiC_createEmptyEntry(const char *text) {
    return newLineEntry(LINE_EMPTY, text);
}

sectionLineEntry *LiC_createSectionLineEntry(const char *text, int kind) {
    lineEntry *e = newLineEntry(kind, text);
    if (!e) vq_syslog(LOG_ERR, "%s: %s() failed.", "LiC_createSectionLineEntry", "calloc");
    return e;
}

int LiC_putLineEntry(struct namedList *list, int kind, const char *text) {
    static const char fn[] = "LiC_putLineEntry";
    if (!list) {
        vq_syslog(LOG_ERR, "%s: destination line list is NULL.", fn);
        return -1;
    }
    lineEntry *e = nullptr;
    // An inactive line is stored like a comment; a kind other than these three leaves e null and
    // ends as an error.
    if (kind == LINE_COMMENT || kind == LINE_OUTOFTIME)
        e = LiC_createCommentsEntry(text);
    else if (kind == LINE_EMPTY)
        e = LiC_createEmptyEntry(text);
    if (!e) {
        vq_syslog(LOG_ERR, "%s: lineEntry by LiC_createCommentsEntry or LiC_createEmptyEntry or is NULL.",
                  fn);
        return -1;
    }
    listInsertEntryAtBack(list, e);
    return 0;
}

int LiC_putSectionEntry(struct fileLineEntry *file, int, struct namedList *orgLines) {
    static const char fn[] = "LiC_putSectionEntry";
    if (!file || !file->lineList) {
        vq_syslog(LOG_ERR, "%s: destination line list is NULL.", fn);
        return -1;
    }
    lineEntry *e = LiC_createSectionEntry(orgLines, file);
    if (!e) {
        allocFailed(fn, "LiC_createSectionEntry");
        return -1;
    }
    listInsertEntryAtBack(file->lineList, e);
    return 0;
}

int LiC_createSectionTitleList(const char *text, struct section *sec) {
    if (!text || !sec) return -1;
    if (!sec->titleList && !(sec->titleList = listCreate("titleList"))) return -1;
    char saved = sec->format;
    // The format is 'T' only during the call below and is put back at once, also on failure. The
    // columns are counted only from a complete list.
    sec->format = 'T';
    int rc = LiC_fillListWithOneItem(text, sec->titleList, sec, 0, nullptr);
    sec->format = saved;
    if (rc == 0) LiC_calcSectionTitleNum(sec);
    return rc;
}

namespace {

// Takes the items of a section that could not be built out of the item
// table again, so that no table entry is left pointing into it.
void dropSectionItems(section *sec) {
    hashTable *table = LiC_getItemTable();
    if (!table || !sec->lineList) return;
    for (listEntry *p = sec->lineList->forw; p != sec->lineList; p = p->forw) {
        auto *e = static_cast<lineEntry *>(p);
        if (e->name != LINE_ITEM || !e->data) continue;
        hashEnt *ent = h_getEnt_(table, static_cast<char *>(e->data));
        auto *el = ent ? static_cast<itemElement *>(ent->hData) : nullptr;
        // The element must point back to this very line, so that an item of another line under the
        // same key is left alone.
        if (!el || el->lineEntry != e) continue;
        h_rmEnt_(table, ent);
        LiC_freeItemInTable(el);
    }
}

// The text an item's tokens write.
std::string itemText(const itemElement *el) {
    std::string out;
    if (!el || !el->itemInfoList) return out;
    char *t = LiC_getStringFromItemInfoList(el->itemInfoList);
    if (t) out = t;
    free(t);
    return out;
}

// Pairs the bytes of a new item's lines with the lines its tokens write, so
// that an item left unedited is written back as the file held it.
void alignItemRaw(lineEntry *it) {
    if (!it || !it->raw || it->name != LINE_ITEM || !it->data) return;
    hashTable *table = LiC_getItemTable();
    hashEnt *ent = table ? h_getEnt_(table, static_cast<char *>(it->data)) : nullptr;
    if (!ent) return;
    std::string text = itemText(static_cast<itemElement *>(ent->hData));
    std::vector<std::string> lines = LiC_splitPhysicalLines(text);
    // Lines are paired by index, so norm is replaced only when the tokens write as many lines as
    // were read.
    if (lines.size() == it->raw->norm.size()) it->raw->norm = std::move(lines);
}

}  // namespace

// Builds a section from its gathered lines. In a vertical section each row becomes an item of its
// own. In a horizontal one all lines from the first item line up to End form a single item,
// comments and empty lines between them included: QUEUE_NAME=night, a comment and PRIORITY=30 give
// one item of three lines. On failure null is returned and orgLines keeps its text and bytes.
struct lineEntry *LiC_createSectionEntry(struct namedList *orgLines, struct fileLineEntry *file) {
    static const char fn[] = "LiC_createSectionEntry";
    if (!orgLines) {
        vq_syslog(LOG_ERR, "%s: section list is NULL.", fn);
        return nullptr;
    }
    auto *sec = static_cast<section *>(calloc(1, sizeof(section)));
    lineEntry *se = newLineEntry(LINE_SECTION, nullptr);
    if (!sec || !se || !(sec->lineList = listCreate("section->lineList"))) {
        free(sec);
        free(se);
        allocFailed(fn, "calloc");
        return nullptr;
    }
    sec->format = 'H';
    sec->fileLineList = file->lineList;
    sec->sectionEntry = se;
    // From here freeing se frees the section as well, which is why fail releases only se.
    se->data = sec;
    std::string collected;
    std::unique_ptr<lineRaw> collectedRaw;
    // A horizontal item joins the bytes of several lines; one line without bytes would leave a
    // gap, so then the item gets none at all.
    bool withRaw = true;  // every line came with its bytes
    int prevKind = LINE_ITEM;
    rs.toBeContinued = 0;
    auto fail = [&](const char *what) -> lineEntry * {
        allocFailed(fn, what);
        dropSectionItems(sec);
        LiC_freeLineEntry(se);
        rs.toBeContinued = 0;
        return nullptr;
    };
    // The bytes of one orgLine for a new entry (a copy: the lines are still
    // needed if the section cannot be built).
    auto rawOf = [&](const orgLine *o) -> lineRaw * { return LiC_cloneLineRaw(o->raw); };
    for (listEntry *p = orgLines->forw; p != orgLines; p = p->forw)
        if (!static_cast<orgLine *>(p)->raw) withRaw = false;
    for (listEntry *p = orgLines->forw; p != orgLines; p = p->forw) {
        auto *o = static_cast<orgLine *>(p);
        int kind = o->kind;
        if (o->kind == LINE_OUTOFTIME) o->kind = LINE_COMMENT;
        // End is what completes a horizontal item, so the item is built before the End line itself
        // is added.
        if (kind == LINE_END && rs.toBeContinued) {
            lineEntry *it = LiC_createItemEntry(collected.c_str(), prevKind, sec, orgLines, file->fileId);
            if (!it) return fail("LiC_createItemEntry");
            it->raw = collectedRaw.release();
            alignItemRaw(it);
            if (it->name == LINE_ITEM) sec->itemNum++;
            listInsertEntryAtBack(sec->lineList, it);
            rs.toBeContinued = 0;
        }
        if (kind == LINE_ITEM || kind == LINE_OUTOFTIME || rs.toBeContinued) {
            if (sec->format == 'V') {
                lineEntry *it = LiC_createItemEntry(o->text, kind, sec, orgLines, file->fileId);
                if (!it) return fail("LiC_createItemEntry");
                it->raw = rawOf(o);
                alignItemRaw(it);
                if (it->name == LINE_ITEM) sec->itemNum++;
                listInsertEntryAtBack(sec->lineList, it);
                rs.toBeContinued = 0;
            } else {
                collected += o->text;
                if (withRaw) {
                    if (!collectedRaw) collectedRaw.reset(new (std::nothrow) lineRaw);
                    if (!collectedRaw) return fail("calloc");
                    LiC_appendLineRaw(collectedRaw.get(), o->raw);
                }
                rs.toBeContinued = 1;
            }
        } else {
            lineEntry *le = LiC_createSectionLineEntry(o->text, kind);
            if (!le) return fail("LiC_createSectionLineEntry");
            le->raw = rawOf(o);
            listInsertEntryAtBack(sec->lineList, le);
            if (kind == LINE_BEGIN && !sec->name) {
                std::string copy(o->text);
                char *cursor = copy.data();
                getNextWord_(&cursor);
                char *word = getNextWord_(&cursor);
                // Section names are compared without regard to case: a
                // section of a registered kind takes the kind's spelling, so
                // that its items are keyed and found under it. The Begin and
                // End lines keep their own text.
                operationEntry *op = word ? LiC_getOperationEntry(word) : nullptr;
                sec->name = strdup(op ? op->sectionName : word ? word : "");
            } else if (kind == LINE_TITLE) {
                sec->format = 'V';
                if (LiC_createSectionTitleList(o->text, sec) != 0) return fail("LiC_createSectionTitleList");
            }
        }
        prevKind = kind;
    }
    if (!sec->name) sec->name = strdup("");
    return se;
}

// Makes the line entry and, for text that can be modelled, its item in the table; the entry's data
// is then the item's table key. Text that cannot be modelled comes back as a comment entry, so
// null means only that memory or the table failed.
struct lineEntry *LiC_createItemEntry(const char *text, int kind, struct section *sec,
                                      struct namedList *orgLines, int fileId) {
    static const char fn[] = "LiC_createItemEntry";
    lineEntry *line = newLineEntry(LINE_ITEM, nullptr);
    if (!line) {
        allocFailed(fn, "calloc");
        return nullptr;
    }
    char nameBuf[LIC_NAME_BUF_SIZE];
    nameBuf[0] = '\0';
    auto verbatim = [&]() -> lineEntry * {
        line->name = LINE_COMMENT;
        line->data = strdup(text);
        if (!line->data) {
            free(line);
            return nullptr;
        }
        return line;
    };
    itemElement *el;
    if (sec->format == 'V') {
        el = LiC_createItemElementV(text, line, sec, nameBuf);
        if (!el) {
            if (!LiC_Psis_persistCheckMode) vq_syslog(LOG_DEBUG, "%s: format error: <%s>", fn, text);
            return verbatim();
        }
        // A row without a name needs the registered naming function; without one the element, not
        // yet in the table, is freed and the row kept as text.
        if ((nameBuf[0] == '\0' || strcmp(nameBuf, "-") == 0) && !LiC_Psis_getName4LimitV) {
            if (!LiC_Psis_persistCheckMode)
                vq_syslog(LOG_DEBUG, "%s: LiC_Psis_getName4LimitV is not registered.", fn);
            LiC_freeItemInTable(el);
            return verbatim();
        }
        // An inactive row gets this fixed name whatever it holds, so it cannot take the plain key
        // of an active row with the same name, nor use up a generated one.
        if (kind == LINE_OUTOFTIME) snprintf(nameBuf, sizeof(nameBuf), "%s", "#NO_NAME_OUTOFTIME");
        if (nameBuf[0] == '\0' || strcmp(nameBuf, "-") == 0) {
            LiC_Psis_getName4LimitV(sec->name, LiC_Psis_newStart, nameBuf);
            nameBuf[sizeof(nameBuf) - 1] = '\0';
            LiC_Psis_newStart = 0;
        }
    } else {
        el = LiC_createItemElementH(text, line, sec, nameBuf, orgLines);
        if (!el) {
            vq_syslog(LOG_WARNING, "%s: Create item failed.", fn);
            return verbatim();
        }
    }
    char *key = LiC_putItemToTable(nameBuf, sec->name, el, fileId);
    if (!key) {
        allocFailed(fn, "LiC_putItemToTable");
        LiC_freeItemInTable(el);
        free(line);
        return nullptr;
    }
    line->data = key;
    return line;
}

// Puts an item under the key id@section. With id night the key is night@Queue; in a file other
// than the one registered for the section it is night_@Queue; if the key is taken, the id is
// followed by '_' and the element's address. The returned copy belongs to the caller.
char *LiC_putItemToTable(const char *name, const char *sectionName, struct itemElement *elem, int fileId) {
    static const char fn[] = "LiC_putItemToTable";
    hashTable *table = LiC_getItemTable();
    if (!name || !sectionName || !elem || !table) return nullptr;
    char idBuf[LIC_NAME_BUF_SIZE];
    std::string keyId = LiC_getKeyID4Section(name, sectionName, idBuf) == 0 ? idBuf : name;
    // The margin covers what addressKey adds, its separators, the printed address and the final
    // zero; a longer name would be cut there and two items could get the same key.
    if (keyId.size() + strlen(sectionName) + 72 > LIC_NAME_BUF_SIZE) {
        vq_syslog(LOG_ERR, "%s: name <%.64s...@%s> too long", fn, keyId.c_str(), sectionName);
        LiC_setPersistFail(1, nullptr);
        return nullptr;
    }
    int type = LiC_getObjectType(sectionName);
    operationEntry *op = LiC_getOperationEntry(sectionName);
    if (fileId != (op ? op->fileId : 0)) keyId += "_";
    auto addressKey = [&](const itemElement *e) {
        char buf[LIC_NAME_BUF_SIZE];
        snprintf(buf, sizeof(buf), "%s_%p@%s", keyId.c_str(), static_cast<const void *>(e), sectionName);
        return std::string(buf);
    };
    std::string key = keyId + "@" + sectionName;
    if (hashEnt *old = h_getEnt_(table, key.c_str())) {
        auto *oldEl = static_cast<itemElement *>(old->hData);
        // Users and hosts: the readers take the first row of a name in a
        // section and let a row of a later section replace it; the plain key
        // goes to the row they use.
        if ((type == 0 || type == 2) && oldEl && oldEl->section != elem->section) {
            std::string moved = addressKey(oldEl);
            h_rmEnt_(table, old);
            int isNew = 0;
            hashEnt *ne = h_addEnt_(table, moved.c_str(), &isNew);
            char *movedCopy = strdup(moved.c_str());
            if (!ne || !movedCopy) {
                free(movedCopy);
                return nullptr;
            }
            ne->hData = oldEl;
            // The old line finds its item by this string, so it must change together with the
            // table key; otherwise later lookups from that line would reach the new item.
            free(oldEl->lineEntry->data);
            oldEl->lineEntry->data = movedCopy;
            if (classOn())
                vq_syslog(LOG_DEBUG3, "%s: Item key=<%s> with address <%p> reinserted into item table.", fn,
                          moved.c_str(), static_cast<void *>(oldEl));
        } else {
            // Of rows of the same name in one section, and for the other object types, the first
            // keeps the plain key. The address makes the later key unique while both elements
            // live.
            key = addressKey(elem);
        }
    }
    int isNew = 0;
    hashEnt *ent = h_addEnt_(table, key.c_str(), &isNew);
    if (!ent) return nullptr;
    ent->hData = elem;
    if (classOn())
        vq_syslog(LOG_DEBUG3, "%s: Item key=<%s> with address <%p> inserted into item table.", fn,
                  key.c_str(), static_cast<void *>(elem));
    return strdup(key.c_str());
}
