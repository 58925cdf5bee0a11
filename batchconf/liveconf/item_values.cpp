#include "batchconf/liveconf/item_values.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/runtime/log.h"
#include "batchconf/liveconf/key_update.h"
#include "batchconf/liveconf/model_parts.h"
#include "batchconf/liveconf/persist_state.h"

namespace {

bool isBlankChar(char c) { return c == ' ' || c == '\t' || c == '\b' || c == '\f'; }

void debugLog(const char *fmt, const char *fn, const char *arg) {
    if (!LiC_Psis_persistCheckMode) vq_syslog(LOG_DEBUG, fmt, fn, arg);
}

itemInfoEntry *newInfo(int kind, const char *text, size_t len) {
    auto *e = static_cast<itemInfoEntry *>(calloc(1, sizeof(itemInfoEntry)));
    if (!e) return nullptr;
    e->name = kind;
    e->data = strndup(text, len);
    if (!e->data) {
        free(e);
        return nullptr;
    }
    return e;
}

// A line whose condition did not hold and that is not a comment (the section
// builder stores such lines with the comment kind).
bool wasOutOfTime(const orgLine *o) {
    if (o->flag != 0 || o->kind == LINE_BEGIN || o->kind == LINE_END) return false;
    const char *t = o->text;
    while (*t && (isBlankChar(*t) || *t == '\\' || *t == '\n')) t++;
    return *t != '#';
}

}  // namespace

int LiC_getCharType(const char *text, int pos, int *len, char format) {
    *len = 1;
    char c = text[pos];
    switch (c) {
        case ' ':
            return INFO_BLANK;
        case '\t':
            return INFO_TAB;
        case '\n':
            return INFO_NEWLINE;
        case '#': {
            const char *end = strchr(text + pos, '\r');
            if (!end) end = strchr(text + pos, '\n');
            if (!end) return 0;
            *len = static_cast<int>(end - (text + pos));
            return INFO_COMMENT;
        }
        case '(':
        case '[': {
            char close = c == '(' ? ')' : ']';
            int depth = 0;
            for (int i = pos; text[i]; i++) {
                if (text[i] == c)
                    depth++;
                else if (text[i] == close && --depth == 0) {
                    *len = i - pos + 1;
                    return INFO_GROUP;
                }
            }
            return 0;
        }
        case '=':
            return format == 'V' ? INFO_WORD : INFO_EQUAL;
        case '\\': {
            char n = text[pos + 1];
            return (n == '\0' || n == '\n' || isBlankChar(n)) ? INFO_CONTINUE : INFO_WORD;
        }
        default:
            return INFO_WORD;
    }
}

const char *LiC_trimBracket(const char *text, int *len) {
    if (!text || !len) return nullptr;
    const char *s = text;
    while (*s && (isBlankChar(*s) || *s == '(')) s++;
    const char *e = s + strlen(s);
    while (e > s && (isBlankChar(e[-1]) || e[-1] == ')')) e--;
    if (e == s) return nullptr;
    *len = static_cast<int>(e - s);
    return s;
}

const char *LiC_getTitleName(struct namedList *titleList, int index) {
    if (!titleList) return nullptr;
    int n = 0;
    for (listEntry *p = titleList->forw; p != titleList; p = p->forw) {
        auto *e = static_cast<itemInfoEntry *>(p);
        if (e->name != INFO_WORD) continue;
        if (n++ == index) return static_cast<const char *>(e->data);
    }
    return nullptr;
}

int LiC_calcSectionTitleNum(struct section *sec) {
    if (!sec) return -1;
    int n = 0;
    if (sec->titleList)
        for (listEntry *p = sec->titleList->forw; p != sec->titleList; p = p->forw)
            if (static_cast<itemInfoEntry *>(p)->name == INFO_WORD) n++;
    sec->titleNum = n;
    return 0;
}

// Stores the stripped text of a name column or value; -1 when it is too long.
static int storeName(const char *text, char *nameBuf, int fromRow) {
    int len = 0;
    const char *s = LiC_trimBracket(text, &len);
    if (!s) {
        nameBuf[0] = '\0';
        return 0;
    }
    if (len > LIC_NAME_BUF_SIZE - 1) {
        if (!LiC_Psis_persistCheckMode)
            vq_syslog(LOG_DEBUG, "%s: name<%.64s> max than <%d>", "LiC_fillListWithOneItem", s,
                      LIC_NAME_BUF_SIZE);
        (void)fromRow;
        LiC_setPersistFail(1, nullptr);
        return -1;
    }
    memcpy(nameBuf, s, len);
    nameBuf[len] = '\0';
    return 0;
}

namespace {

// Brackets nest this deep at most in a value; a deeper text is no value the
// engine can hold and stays in the file verbatim. Real values nest a few
// levels; the bound keeps the parse off the end of the stack.
constexpr int kMaxBracketDepth = 64;
int bracketDepth = 0;

struct DepthGuard {
    DepthGuard() { ++bracketDepth; }
    ~DepthGuard() { --bracketDepth; }
};

}  // namespace

int LiC_fillListWithOneItem(const char *text, struct namedList *list, struct section *sec, int nested,
                            char *nameBuf) {
    static const char fn[] = "LiC_fillListWithOneItem";
    if (!text || !list || !sec) return -1;
    DepthGuard depth;
    if (bracketDepth > kMaxBracketDepth) {
        debugLog("%s: brackets nested too deep: <%.64s>", fn, text);
        return -1;
    }
    std::string body(text);
    bool square = false;
    if (nested) {
        square = body[0] == '[';
        if (!LiC_putTempItemEntry(INFO_GROUP, square ? "[" : "(", list)) return -1;
        body = body.size() >= 2 ? body.substr(1, body.size() - 2) : std::string();
    }
    const char *t = body.c_str();
    char format = sec->format;
    int values = 0;
    bool nameFound = false, nextIsName = false;
    bool lineStart = true, contPending = false;
    int prevTokKind = 0;
    size_t pos = 0, n = body.size();
    while (pos < n) {
        int len = 0;
        int cls = LiC_getCharType(t, static_cast<int>(pos), &len, format);
        if (cls == 0) {
            debugLog("%s: Unless isLastChar is 1, curCharType cannot be 0.%s", fn, "");
            return -1;
        }
        size_t end = pos + len;
        if (cls != INFO_GROUP && cls != INFO_COMMENT) {
            while (end < n) {
                int l2 = 0;
                int c2 = LiC_getCharType(t, static_cast<int>(end), &l2, format);
                if (c2 != cls || c2 == INFO_GROUP || c2 == INFO_COMMENT) break;
                end += l2;
            }
        }
        auto *e = newInfo(cls, t + pos, end - pos);
        if (!e) return -1;
        bool isValue = cls == INFO_WORD || cls == INFO_GROUP;
        if (cls == INFO_GROUP) {
            e->multiValue = 1;
            namedList *sub = listCreate("multiValueList");
            if (!sub || LiC_fillListWithOneItem(static_cast<char *>(e->data), sub, sec, 1, nullptr) != 0) {
                if (sub) listDestroy(sub, LiC_freeItemInfoEntry);
                free(e->data);
                free(e);
                return -1;
            }
            free(e->data);
            e->data = sub;
        }
        if (nested) {
            if (cls == INFO_GROUP) e->name = INFO_WORD;
        } else if (format == 'V' && isValue) {
            bool joined = cls == INFO_GROUP && prevTokKind == INFO_WORD;  // shares the word's column
            const char *title = LiC_getTitleName(sec->titleList, joined ? values - 1 : values);
            if (!title) {
                LiC_freeItemInfoEntry(e);
                debugLog("%s: format error: <%s>", fn, text);
                return 1;
            }
            e->titleName = strdup(title);
            e->name = INFO_VALUE;
            std::string up(title);
            for (auto &c : up) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
            if (nameBuf && !nameFound && up.find("NAME") != std::string::npos) {
                nameFound = true;
                std::string nameText = cls == INFO_GROUP ? std::string(t + pos, end - pos)
                                                         : std::string(static_cast<char *>(e->data));
                if (storeName(nameText.c_str(), nameBuf, 1) < 0) {
                    LiC_freeItemInfoEntry(e);
                    return -1;
                }
            }
        } else if (format == 'H') {
            if (cls == INFO_NEWLINE) {
                if (contPending)
                    contPending = false;
                else
                    lineStart = true;
            } else if (cls == INFO_CONTINUE) {
                contPending = true;
            } else if (isValue) {
                if (lineStart) {
                    e->name = INFO_KEY;
                    lineStart = false;
                    if (nameBuf && !nameFound) {
                        std::string up(t + pos, end - pos);
                        for (auto &c : up) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
                        nextIsName = up.find("NAME") != std::string::npos;
                    }
                } else {
                    e->name = INFO_VALUE;
                    if (nextIsName && nameBuf) {
                        nextIsName = false;
                        nameFound = true;
                        if (storeName(std::string(t + pos, end - pos).c_str(), nameBuf, 0) < 0) {
                            LiC_freeItemInfoEntry(e);
                            return -1;
                        }
                    }
                }
            }
        }
        // A word directly followed by a group counts as one value with it.
        if (isValue && !(cls == INFO_GROUP && prevTokKind == INFO_WORD)) values++;
        prevTokKind = cls;
        listInsertEntryAtBack(list, e);
        pos = end;
    }
    if (format == 'V' && !nested && values != sec->titleNum) {
        debugLog("%s: format error: <%s>", fn, text);
        return 1;
    }
    if (nested && !LiC_putTempItemEntry(INFO_GROUP, square ? "]" : ")", list)) return -1;
    return 0;
}

void LiC_releaseItemInfoData(struct itemInfoEntry *entry) {
    if (!entry) return;
    if (entry->multiValue)
        listDestroy(static_cast<namedList *>(entry->data), LiC_freeItemInfoEntry);
    else
        free(entry->data);
    entry->data = nullptr;
    entry->multiValue = 0;
}

void LiC_freeItemInfoEntry(void *entry) {
    auto *e = static_cast<itemInfoEntry *>(entry);
    if (!e) return;
    free(e->titleName);
    LiC_releaseItemInfoData(e);
    free(e);
}

struct itemElement *LiC_createItemElementV(const char *text, struct lineEntry *line, struct section *sec,
                                           char *nameBuf) {
    auto *el = static_cast<itemElement *>(calloc(1, sizeof(itemElement)));
    if (!el) return nullptr;
    el->section = sec;
    el->lineEntry = line;
    el->itemInfoList = listCreate("itemInfoList");
    if (!el->itemInfoList || LiC_fillListWithOneItem(text, el->itemInfoList, sec, 0, nameBuf) != 0) {
        debugLog("%s: %s() failed.", "LiC_createItemElementV", "LiC_fillListWithOneItem");
        if (el->itemInfoList) listDestroy(el->itemInfoList, LiC_freeItemInfoEntry);
        free(el);
        return nullptr;
    }
    return el;
}

struct itemElement *LiC_createItemElementH(const char *, struct lineEntry *line, struct section *sec,
                                           char *nameBuf, struct namedList *orgLines) {
    auto *el = static_cast<itemElement *>(calloc(1, sizeof(itemElement)));
    if (!el) return nullptr;
    el->section = sec;
    el->lineEntry = line;
    el->itemInfoList = listCreate("itemInfoList");
    if (!el->itemInfoList) {
        free(el);
        return nullptr;
    }
    bool started = false;
    for (listEntry *p = orgLines ? orgLines->forw : nullptr; p && p != orgLines; p = p->forw) {
        auto *o = static_cast<orgLine *>(p);
        // A line of a block that does not hold was collected into the item
        // like an item line; it is kept verbatim even before the first item
        // line, so that no line of the file is lost.
        if (wasOutOfTime(o)) started = true;
        if (o->kind == LINE_ITEM) {
            started = true;
            listEntry *last = el->itemInfoList->back;
            if (LiC_fillListWithOneItem(o->text, el->itemInfoList, sec, 0, nameBuf) != 0) {
                debugLog("%s: %s() failed.", "LiC_createItemElementH", "LiC_fillListWithOneItem");
                while (el->itemInfoList->back != last) {
                    listEntry *b = el->itemInfoList->back;
                    listRemoveEntry(el->itemInfoList, b);
                    LiC_freeItemInfoEntry(b);
                }
                LiC_putTempItemEntry(INFO_COMMENT, o->text, el->itemInfoList);
            }
        } else if (started && (o->kind == LINE_COMMENT || o->kind == LINE_EMPTY)) {
            // Kept as written: blanks of an empty line and a continued empty
            // line too.
            std::string s(o->text);
            if (!s.empty() && s.back() == '\n') s.pop_back();
            if (!s.empty()) LiC_putTempItemEntry(INFO_COMMENT, s.c_str(), el->itemInfoList);
            LiC_putTempItemEntry(INFO_NEWLINE, "\n", el->itemInfoList);
        } else if (started && o->kind == LINE_TITLE) {
            // A line taken for a title after an inactive line has begun the
            // item: no title, kept verbatim like the rest of the item.
            LiC_putTempItemEntry(INFO_COMMENT, o->text, el->itemInfoList);
        }
    }
    return el;
}

static void appendEntries(std::string &out, listEntry *first, listEntry *stop) {
    for (listEntry *p = first; p && p != stop; p = p->forw) {
        auto *e = static_cast<itemInfoEntry *>(p);
        if (e->multiValue) {
            auto *sub = static_cast<namedList *>(e->data);
            appendEntries(out, sub->forw, sub);
        } else if (e->data) {
            out += static_cast<char *>(e->data);
        }
    }
}

char *LiC_getStringFromItemInfoEntry(struct listEntry *first, struct listEntry *stop) {
    if (!first || !stop) {
        vq_syslog(LOG_ERR, "%s: null begin or end", "LiC_getStringFromItemInfoEntry");
        return nullptr;
    }
    std::string out;
    appendEntries(out, first, stop);
    return out.empty() ? nullptr : strdup(out.c_str());
}

char *LiC_getStringFromItemInfoList(struct namedList *list) {
    if (!list) {
        vq_syslog(LOG_ERR, "%s: null list", "LiC_getStringFromItemInfoList");
        return nullptr;
    }
    return LiC_getStringFromItemInfoEntry(list->forw, list);
}

struct namedList *LiC_createBracketValue(struct section *sec, const char *value) {
    static const char fn[] = "LiC_createBracketValue";
    if (!sec || !value) return nullptr;
    std::string copy(value);
    std::string text = std::string("(") + LiC_trim(copy.data()) + ")";
    namedList *list = listCreate("valueList");
    if (!list) {
        vq_syslog(LOG_ERR, "%s: %s() failed.", fn, "listCreate");
        return nullptr;
    }
    if (LiC_fillListWithOneItem(text.c_str(), list, sec, 1, nullptr) != 0) {
        vq_syslog(LOG_ERR, "%s: %s() failed.", fn, "LiC_fillListWithOneItem");
        listDestroy(list, LiC_freeItemInfoEntry);
        return nullptr;
    }
    return list;
}

int LiC_getFirstValidValue(struct itemInfoEntry *target, struct namedList *list) {
    if (!target || !list) return -1;
    for (listEntry *p = list->forw; p != list; p = p->forw) {
        auto *e = static_cast<itemInfoEntry *>(p);
        if (e->name != INFO_WORD && e->name != INFO_VALUE) continue;
        listRemoveEntry(list, e);
        LiC_releaseItemInfoData(target);
        target->data = e->data;
        target->multiValue = e->multiValue;
        e->data = nullptr;
        e->multiValue = 0;
        LiC_freeItemInfoEntry(e);
        return 0;
    }
    return -1;
}

struct namedList *LiC_createItemInfoFromKeyList(struct confKeyEnt *keyList, struct section *sec,
                                                char **titleLine) {
    static const char fn[] = "LiC_createItemInfoFromKeyList";
    if (!keyList || !sec || !titleLine) {
        vq_syslog(LOG_ERR, "%s: null input", fn);
        return nullptr;
    }
    *titleLine = nullptr;
    namedList *list = listCreate("itemInfoList");
    if (!list) {
        vq_syslog(LOG_ERR, "%s: %s() failed.", fn, "listCreate");
        return nullptr;
    }
    auto fail = [&](const char *what) -> namedList * {
        vq_syslog(LOG_ERR, "%s: %s() failed.", fn, what);
        listDestroy(list, LiC_freeItemInfoEntry);
        return nullptr;
    };
    if (sec->format != 'H' && sec->format != 'V') return list;
    std::string title;
    for (confKeyEnt *k = keyList; k->key; k++) {
        if (!k->val || !*k->val) continue;
        if (sec->format == 'H') {
            std::string line = std::string(k->key) + "=" + k->val + "\n";
            if (LiC_fillListWithOneItem(line.c_str(), list, sec, 0, nullptr) != 0)
                return fail("LiC_fillListWithOneItem");
            continue;
        }
        title += title.empty() ? std::string(k->key) : std::string("\t") + k->key;
        itemInfoEntry *cell = LiC_putTempItemEntry(INFO_VALUE, nullptr, list);
        if (!cell || !(cell->titleName = strdup(k->key))) return fail("LiC_putTempItemEntry");
        namedList *value = LiC_createBracketValue(sec, k->val);
        if (!value) return fail("LiC_createBracketValue");
        if (LiC_needBracket(k->val) != 0) {
            int rc = LiC_getFirstValidValue(cell, value);
            listDestroy(value, LiC_freeItemInfoEntry);
            if (rc != 0) return fail("LiC_getFirstValidValue");
        } else {
            cell->multiValue = 1;
            cell->data = value;
        }
        if (!LiC_putTempItemEntry(INFO_BLANK, "\t", list)) return fail("LiC_putTempItemEntry");
    }
    if (sec->format == 'H') return list;
    if (title.empty()) {
        vq_syslog(LOG_ERR, "%s: not key info", fn);
        listDestroy(list, LiC_freeItemInfoEntry);
        return nullptr;
    }
    title += "\n";
    if (!LiC_putTempItemEntry(INFO_NEWLINE, "\n", list)) return fail("LiC_putTempItemEntry");
    if (sec->titleList) {
        listDestroy(sec->titleList, LiC_freeItemInfoEntry);
        sec->titleList = nullptr;
    }
    if (LiC_createSectionTitleList(title.c_str(), sec) != 0) return fail("listCreate");
    if (!(*titleLine = strdup(title.c_str()))) return fail("calloc");
    return list;
}
