#include "batchconf/liveconf/line_model.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/conf/cond_reader.h"
#include "base/conf/line_reader.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "batchconf/liveconf/item_lookup.h"
#include "batchconf/liveconf/item_values.h"
#include "batchconf/liveconf/model_writer.h"
#include "batchconf/liveconf/persist_state.h"

struct confMappingFile *LiC_Psis_confMappingFile = nullptr;
void (*LiC_Psis_getName4LimitV)(const char *, int, char *) = nullptr;
int LiC_Psis_newStart = 0;

namespace {

// The reader's state between calls.
struct LineReaderState {
    int sectionFlag = 0;
    std::string lastSectionName;
    bool pending = false;  // a logical line is being joined
    std::string longText;
    int longFlag = 0;
    namedList *sectionOrgLineList = nullptr;
    int isLastHeader = 0;
    int toBeContinued = 0;
};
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
    rs = LineReaderState();
}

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

int LiC_readFileByConf(int fileId, struct confHandle *conf, struct confNode *node, int flag) {
    // No handle: the file could not be read whole. A model without it must
    // never be written back, so the engine stops here.
    if (!conf) {
        LiC_setPersistFail(1, nullptr);
        return -1;
    }
    if (!node) return -1;
    if (!LiC_Psis_enablePersist) return 0;
    for (; node; node = node->fwPtr) {
        bool holds = node->cond && LiC_checkCond(conf, node->cond);
        int rc;
        if (node->leftPtr && (rc = LiC_readFileByConf(fileId, conf, node->leftPtr, holds ? 1 : 0)) != 0)
            return rc;
        bool elseHolds = node->cond && !holds;
        if (node->rightPtr && (rc = LiC_readFileByConf(fileId, conf, node->rightPtr, elseHolds ? 1 : 0)) != 0)
            return rc;
        for (int i = 0; i < node->numLines; i++)
            if ((rc = LiC_lineListenerFunc(fileId, node->lines[i], flag)) != 0) return rc;
        flag = 1;  // the following node is read with flag 1
    }
    return 0;
}

const char *LiC_slashCheck(const char *line) {
    if (!line || !*line || strchr(line, '#')) return nullptr;
    const char *slash = strrchr(line, '\\');
    if (!slash) return nullptr;
    for (const char *p = slash + 1; *p; p++)
        if (!isBlank(*p)) return nullptr;
    return slash;
}

int LiC_lineTypeCheck(const char *text) {
    const char *p = text;
    while (*p && (isBlank(*p) || *p == '\\' || *p == '\n')) p++;
    if (text[0] == '#' || *p == '#') return LINE_COMMENT;
    if (*p == '\0') return LINE_EMPTY;
    if (startsWithWord(text, "begin")) {
        rs.isLastHeader = 1;
        return LINE_BEGIN;
    }
    if (startsWithWord(text, "end")) return LINE_END;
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

int LiC_lineListenerFunc(int fileId, const char *line, int flag) {
    static const char fn[] = "LiC_lineListenerFunc";
    fileLineEntry *file = LiC_getFileLineListEntry(fileId);
    if (classOn()) vq_syslog(LOG_DEBUG3, "%s: Flag:<%d> Line:<%s>", fn, flag, line ? line : "");
    if (!line) return -1;
    if (flag == 0) LiC_setTimebaseFlag(fileId);
    std::string myLine(line);
    if (myLine == "End") {
        if (!rs.sectionFlag) return 0;
        myLine = "End " + rs.lastSectionName;
    }
    if (!rs.pending) {
        rs.pending = true;
        rs.longText = myLine + "\n";
        rs.longFlag = flag;
    } else {
        rs.longText += myLine + "\n";
    }
    if (LiC_slashCheck(myLine.c_str())) return 0;
    std::string text = std::move(rs.longText);
    int lflag = rs.longFlag;
    rs.pending = false;
    rs.longText.clear();
    int kind = LiC_lineTypeCheck(text.c_str());
    if (lflag == 0 && kind != LINE_COMMENT) kind = LINE_OUTOFTIME;
    if (kind == LINE_BEGIN) {
        freeOrgLines(rs.sectionOrgLineList);
        rs.sectionFlag = 1;
        std::string last = text.substr(0, text.size() - 1);
        size_t nl = last.rfind('\n');
        if (nl != std::string::npos) last = last.substr(nl + 1);
        rs.lastSectionName = last.size() > 6 ? last.substr(6) : std::string();
    }
    if (rs.sectionFlag) {
        if (!rs.sectionOrgLineList && !(rs.sectionOrgLineList = listCreate("sectionOrgLineList"))) {
            allocFailed(fn, "listCreate");
            return -1;
        }
        auto *o = static_cast<orgLine *>(calloc(1, sizeof(orgLine)));
        if (!o || !(o->text = strdup(text.c_str()))) {
            free(o);
            allocFailed(fn, "calloc");
            return -1;
        }
        o->flag = lflag;
        o->kind = kind;
        listInsertEntryAtBack(rs.sectionOrgLineList, o);
        if (kind == LINE_END) {
            rs.sectionFlag = 0;
            if (file) LiC_putSectionEntry(file, LINE_SECTION, rs.sectionOrgLineList);
            freeOrgLines(rs.sectionOrgLineList);
        }
    } else if (kind == LINE_COMMENT || kind == LINE_EMPTY || kind == LINE_OUTOFTIME) {
        if (file) LiC_putLineEntry(file->lineList, kind, text.c_str());
    }
    return 0;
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
    sec->format = 'T';
    int rc = LiC_fillListWithOneItem(text, sec->titleList, sec, 0, nullptr);
    sec->format = saved;
    if (rc == 0) LiC_calcSectionTitleNum(sec);
    return rc;
}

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
    se->data = sec;
    std::string collected;
    int prevKind = LINE_ITEM;
    rs.toBeContinued = 0;
    auto fail = [&](const char *what) -> lineEntry * {
        allocFailed(fn, what);
        LiC_freeLineEntry(se);
        rs.toBeContinued = 0;
        return nullptr;
    };
    for (listEntry *p = orgLines->forw; p != orgLines; p = p->forw) {
        auto *o = static_cast<orgLine *>(p);
        int kind = o->kind;
        if (o->kind == LINE_OUTOFTIME) o->kind = LINE_COMMENT;
        if (kind == LINE_END && rs.toBeContinued) {
            lineEntry *it = LiC_createItemEntry(collected.c_str(), prevKind, sec, orgLines, file->fileId);
            if (!it) return fail("LiC_createItemEntry");
            if (it->name == LINE_ITEM) sec->itemNum++;
            listInsertEntryAtBack(sec->lineList, it);
            rs.toBeContinued = 0;
        }
        if (kind == LINE_ITEM || kind == LINE_OUTOFTIME || rs.toBeContinued) {
            if (sec->format == 'V') {
                lineEntry *it = LiC_createItemEntry(o->text, kind, sec, orgLines, file->fileId);
                if (!it) return fail("LiC_createItemEntry");
                if (it->name == LINE_ITEM) sec->itemNum++;
                listInsertEntryAtBack(sec->lineList, it);
                rs.toBeContinued = 0;
            } else {
                collected += o->text;
                rs.toBeContinued = 1;
            }
        } else {
            lineEntry *le = LiC_createSectionLineEntry(o->text, kind);
            if (!le) return fail("LiC_createSectionLineEntry");
            listInsertEntryAtBack(sec->lineList, le);
            if (kind == LINE_BEGIN && !sec->name) {
                std::string copy(o->text);
                char *cursor = copy.data();
                getNextWord_(&cursor);
                char *word = getNextWord_(&cursor);
                sec->name = strdup(word ? word : "");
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
        if ((nameBuf[0] == '\0' || strcmp(nameBuf, "-") == 0) && !LiC_Psis_getName4LimitV) {
            if (!LiC_Psis_persistCheckMode)
                vq_syslog(LOG_DEBUG, "%s: LiC_Psis_getName4LimitV is not registered.", fn);
            LiC_freeItemInTable(el);
            return verbatim();
        }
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

char *LiC_putItemToTable(const char *name, const char *sectionName, struct itemElement *elem, int fileId) {
    static const char fn[] = "LiC_putItemToTable";
    hashTable *table = LiC_getItemTable();
    if (!name || !sectionName || !elem || !table) return nullptr;
    char idBuf[LIC_NAME_BUF_SIZE];
    std::string keyId = LiC_getKeyID4Section(name, sectionName, idBuf) == 0 ? idBuf : name;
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
        if (type == 0 || type == 2) {
            auto *oldEl = static_cast<itemElement *>(old->hData);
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
            free(oldEl->lineEntry->data);
            oldEl->lineEntry->data = movedCopy;
            if (classOn())
                vq_syslog(LOG_DEBUG3, "%s: Item key=<%s> with address <%p> reinserted into item table.", fn,
                          moved.c_str(), static_cast<void *>(oldEl));
        } else {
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
