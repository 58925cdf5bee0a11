#include "base/conf/cond_reader.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <strings.h>
#include <utility>
#include <vector>

#include "base/conf/conf_msg.h"
#include "base/conf/line_reader.h"
#include "base/runtime/byte_scan.h"
#include "base/runtime/hash_table.h"
#include "base/runtime/os_shim.h"
#include "base/runtime/twobyte.h"
#include "base/runtime/vq_errno.h"

namespace {

const char *const kFn = "vq_getconf";
// Bytes after the last line of a block of stored lines.
constexpr size_t kLinePad = 16;  // cleanLine's widest step

// The buffer of getNextLineC_conf: the line handed out last, which the
// stored lines are cleaned into. The buffer only grows (doubling, to hold
// the longest line and two steps); `length` is the line's, a NUL after it.
struct WalkBuffers {
    std::string longLine;
    size_t length = 0;
};
WalkBuffers walkBuf;

// isspace() of the C locale, which the programs keep.
bool isWhite(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

void logNoMemory(size_t bytes) {
    vq_syslog(LOG_ERR, confMsg(33, 8, "%s: %s(%d) failed."), kFn, "malloc", static_cast<int>(bytes));
    vqerrno = 23;
}

confNode *newNode() { return static_cast<confNode *>(calloc(1, sizeof(confNode))); }

// Frees the node with everything reachable from it, without recursion (a
// file may nest or chain blocks deeply).
void freeNode(confNode *node) {
    std::vector<confNode *> todo;
    if (node != nullptr) todo.push_back(node);
    while (!todo.empty()) {
        confNode *n = todo.back();
        todo.pop_back();
        for (confNode *child : {n->leftPtr, n->rightPtr, n->fwPtr})
            if (child != nullptr) todo.push_back(child);
        if (n->lines != nullptr && n->numLines > 0) free(n->lines[0]);  // the block of them all
        free(n->lines);
        free(n->directives);
        free(n->cond);
        free(n->fname);
        free(n);
    }
}

// Attaches `node` to the attach point p; 1 when attached, 0 when every
// place is taken.
int linkNode(confNode *p, confNode *node) {
    if (p->cond == nullptr || p->tag == 2) {
        if (p->fwPtr == nullptr) {
            p->fwPtr = node;
            return 1;
        }
        return 0;
    }
    confNode **places[3] = {&p->leftPtr, &p->rightPtr, &p->fwPtr};
    for (int i = p->tag == 1 ? 1 : 0; i < 3; ++i) {
        if (*places[i] == nullptr) {
            *places[i] = node;
            return 1;
        }
    }
    return 0;
}

// The state of one vq_getconf call.
struct Build {
    confHandle *handle = nullptr;
    const char *fileName = nullptr;
    int lineNum = 0;
    confNode *root = nullptr;
    confNode *attach = nullptr;
    std::vector<confNode *> orphans;  // nodes no place was left for: never read
    stackRec *blockStack = nullptr;
    stackRec *ptrStack = nullptr;
    hashTable macros{};      // macro name -> its condition (an owned text)
    hashTable condPlaces{};  // condition name -> 1 + its place in handle->conds
    int condCapacity = 0;    // room of handle->conds and handle->values
    std::string text;                    // the lines of the text run under way, each ended by a NUL
    std::vector<size_t> textAt;          // where each line starts in text
    std::vector<int8_t> directiveLines;  // parallel to textAt: 1 for a directive line
    int textStart = 0;

    void attachNode(confNode *node) {
        if (root == nullptr)
            root = node;
        else if (!linkNode(attach, node))
            orphans.push_back(node);
        attach = node;
    }

    ~Build() {
        if (macros.slotPtr != nullptr) h_delTab_(&macros);
        if (condPlaces.slotPtr != nullptr) h_freeRefTab_(&condPlaces);
    }

    // Registers a condition name with value 0 unless already listed; its
    // place (from 1) goes to *slot. The name index and the arrays' growth by
    // doubling keep a file of many conditions linear.
    bool addCond(const std::string &name, int *slot) {
        if (condPlaces.slotPtr == nullptr) h_initTab_(&condPlaces, 64);
        int isNew = 0;
        hashEnt *ent = h_addEnt_(&condPlaces, name.c_str(), &isNew);
        if (ent == nullptr) return false;
        if (!isNew) {
            *slot = static_cast<int>(reinterpret_cast<intptr_t>(ent->hData));
            return true;
        }
        if (handle->numConds == condCapacity) {
            if (condCapacity > (1 << 28)) return false;
            size_t n = condCapacity == 0 ? 16 : static_cast<size_t>(condCapacity) * 2;
            auto **names = static_cast<char **>(realloc(handle->conds, n * sizeof(char *)));
            if (names != nullptr) handle->conds = names;
            auto *values = static_cast<int *>(realloc(handle->values, n * sizeof(int)));
            if (values != nullptr) handle->values = values;
            if (names == nullptr || values == nullptr) {
                h_rmEnt_(&condPlaces, ent);
                return false;
            }
            condCapacity = static_cast<int>(n);
        }
        char *copy = strdup(name.c_str());
        if (copy == nullptr) {
            h_rmEnt_(&condPlaces, ent);
            return false;
        }
        handle->conds[handle->numConds] = copy;
        handle->values[handle->numConds] = 0;
        handle->numConds++;
        ent->hData = reinterpret_cast<void *>(static_cast<intptr_t>(handle->numConds));
        *slot = handle->numConds;
        return true;
    }

    // The condition a directive's argument stands for: a macro's condition
    // when the argument names a macro (first definition wins).
    std::string resolve(const std::string &arg) {
        hashEnt *ent = macros.slotPtr != nullptr ? h_getEnt_(&macros, arg.c_str()) : nullptr;
        return ent != nullptr && ent->hData != nullptr ? static_cast<const char *>(ent->hData) : arg;
    }

    // Records a macro unless one of that name exists. false on no memory.
    bool define(const std::string &name, const std::string &cond) {
        if (macros.slotPtr == nullptr) h_initTab_(&macros, 16);
        int isNew = 0;
        hashEnt *ent = h_addEnt_(&macros, name.c_str(), &isNew);
        if (ent == nullptr) return false;
        if (isNew && (ent->hData = strdup(cond.c_str())) == nullptr) {
            h_rmEnt_(&macros, ent);
            return false;
        }
        return true;
    }

    // Keeps a copy of the line in the text run under way. false on no memory.
    bool addLine(const char *line, int8_t directive) {
        if (textAt.empty()) textStart = lineNum;
        size_t n = strlen(line);
        try {
            textAt.push_back(text.size());
            text.append(line, n + 1);  // with its terminator
            directiveLines.push_back(directive);
        } catch (const std::bad_alloc &) {
            logNoMemory(n + 1);
            return false;
        }
        return true;
    }

    // Makes the text run under way a node: its lines in one block.
    bool flushText() {
        if (textAt.empty()) return true;
        confNode *node = newNode();
        if (node == nullptr) {
            logNoMemory(sizeof(confNode));
            return false;
        }
        node->lines = static_cast<char **>(calloc(textAt.size(), sizeof(char *)));
        if (node->lines == nullptr) {
            free(node);
            logNoMemory(textAt.size() * sizeof(char *));
            return false;
        }
        bool anyDirective = false;
        for (int8_t d : directiveLines) anyDirective = anyDirective || d != 0;
        if (anyDirective) {
            node->directives = static_cast<int8_t *>(calloc(textAt.size(), sizeof(int8_t)));
            if (node->directives == nullptr) {
                freeNode(node);
                logNoMemory(textAt.size());
                return false;
            }
            for (size_t i = 0; i < textAt.size(); ++i) node->directives[i] = directiveLines[i];
        }
        // A step of NULs follows the last line, so that the walk reads every
        // line a step at a time.
        auto *block = static_cast<char *>(malloc(text.size() + kLinePad));
        if (block == nullptr) {
            freeNode(node);
            logNoMemory(text.size() + kLinePad);
            return false;
        }
        memcpy(block, text.data(), text.size());
        memset(block + text.size(), 0, kLinePad);
        for (size_t at : textAt) node->lines[node->numLines++] = block + at;
        node->beginLineNum = textStart;
        attachNode(node);
        text.clear();
        textAt.clear();
        directiveLines.clear();
        return true;
    }

    confNode *condNode(const std::string &cond) {
        confNode *node = newNode();
        if (node == nullptr || (node->cond = strdup(cond.c_str())) == nullptr || !addCond(cond, &node->condSlot)) {
            if (node != nullptr) freeNode(node);
            logNoMemory(sizeof(confNode));
            return nullptr;
        }
        return node;
    }

    void syntax(int num, const char *format, const char *text) {
        vq_syslog(LOG_ERR, format, fileName, lineNum, confMsg(23, num, text));
    }

    // Handles one directive; false stops the read.
    bool directive(const std::string &word, const char *rest);
};

// The argument of a directive: leading white space skipped, cut at the
// first '#', trailing white space removed.
std::string argument(const char *rest) {
    while (*rest != '\0' && isWhite(*rest)) ++rest;
    std::string arg(rest);
    const char *hash = twc_strchr(arg.c_str(), '#');
    if (hash != nullptr) arg.resize(static_cast<size_t>(hash - arg.c_str()));
    while (!arg.empty() && isWhite(arg.back())) arg.pop_back();
    return arg;
}

bool Build::directive(const std::string &word, const char *rest) {
    if (word == "define") {
        char *cursor = const_cast<char *>(rest);
        char *macro = getNextWord_(&cursor);
        if (macro == nullptr) {
            vq_syslog(LOG_ERR, "%s: %s(%d): %s.", kFn, fileName, lineNum,
                      confMsg(23, 6002, "Both macro and condition name expected after #define"));
            return false;
        }
        std::string name(macro);
        std::string arg = argument(cursor);
        if (arg.empty()) {
            syntax(6003, "vq_getconf: %s(%d): %s", "Both macro and condition name expected after #define.");
            return false;
        }
        if (!define(name, resolve(arg))) {
            logNoMemory(name.size() + arg.size() + 2);
            return false;
        }
        return true;
    }
    if (word == "if") {
        std::string arg = argument(rest);
        if (arg.empty()) {
            syntax(6004, "vq_getconf: %s(%d): %s.", "Condition name expected after #if.");
            return false;
        }
        confNode *node = condNode(resolve(arg));
        if (node == nullptr) return false;
        attachNode(node);
        if (pushStack(blockStack, node) != 0 || pushStack(ptrStack, node) != 0) {
            vqerrno = 23;
            return false;
        }
        return true;
    }
    if (word == "elif") {
        if (blockStack->top < 0) {
            vq_syslog(LOG_ERR, confMsg(23, 6007, "vq_getconf: %s(%d): If-less elif."), fileName, lineNum);
            return false;
        }
        std::string arg = argument(rest);
        if (arg.empty()) {
            syntax(6005, "vq_getconf: %s(%d): %s.", "Condition name expected after #elif.");
            return false;
        }
        // The top of ptrStack is in state 1 only once the block's #else was
        // met: a branch after the last one would have no place to go.
        if (static_cast<confNode *>(ptrStack->items[ptrStack->top])->tag == 1) {
            vq_syslog(LOG_ERR, "vq_getconf: %s(%d): #elif after #else.", fileName, lineNum);
            return false;
        }
        confNode *node = condNode(resolve(arg));
        if (node == nullptr) return false;
        auto *owner = static_cast<confNode *>(popStack(ptrStack));
        owner->tag = 1;
        if (!linkNode(owner, node)) orphans.push_back(node);
        attach = node;
        if (pushStack(ptrStack, node) != 0) {
            vqerrno = 23;
            return false;
        }
        return true;
    }
    if (word == "else") {
        if (blockStack->top < 0) {
            vq_syslog(LOG_ERR, confMsg(23, 6008, "vq_getconf: %s(%d): If-less else."), fileName, lineNum);
            return false;
        }
        auto *owner = static_cast<confNode *>(ptrStack->items[ptrStack->top]);
        if (owner->tag == 1) {
            vq_syslog(LOG_ERR, "vq_getconf: %s(%d): #else after #else.", fileName, lineNum);
            return false;
        }
        owner->tag = 1;
        attach = owner;
        return true;
    }
    // endif
    if (blockStack->top < 0) {
        vq_syslog(LOG_ERR, confMsg(23, 6009, "vq_getconf: %s(%d): If-less endif."), fileName, lineNum);
        return false;
    }
    auto *block = static_cast<confNode *>(popStack(blockStack));
    popStack(ptrStack);
    block->tag = 2;
    attach = block;
    return true;
}

// The directive word of a line ("define", "if", "elif", "else", "endif" in
// lower case), or "" for a text line; *rest is left after the word.
std::string directiveOf(const char *line, const char **rest) {
    const char *p = line;
    while (*p != '\0' && isWhite(*p)) ++p;
    if (*p != '#') return "";
    const char *start = p + 1;
    const char *end = start;
    while (*end != '\0' && !isWhite(*end)) ++end;
    std::string word(start, static_cast<size_t>(end - start));
    for (char &c : word) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    if (word == "define" || word == "if" || word == "elif" || word == "else" || word == "endif") {
        *rest = end;
        return word;
    }
    return "";
}

bool checkCond(const confHandle *h, const confNode *node) {
    const char *cond = node->cond;
    int slot = node->condSlot - 1;
    if (slot >= 0 && slot < h->numConds && h->conds[slot] != nullptr && strcmp(h->conds[slot], cond) == 0)
        return h->values[slot] != 0;
    for (int i = 0; i < h->numConds; ++i)
        if (strcmp(h->conds[i], cond) == 0) return h->values[i] != 0;
    return false;
}

// The walk: the next stored line of the blocks that apply, or NULL.
char *readNextLine(confHandle *h, int *lineNum) {
    confTree *t = h->confhandle;
    if (t == nullptr) return nullptr;
    confNode *node = t->curNode;
    for (;;) {
        if (node == nullptr) {
            stackRec *rs = t->retStack;
            if (rs == nullptr || rs->top < 0) {
                t->curNode = nullptr;
                t->lineCount = 0;
                return nullptr;
            }
            node = static_cast<confNode *>(rs->items[rs->top]);  // entered: left below
        }
        if (node->cond != nullptr) {
            if (node->tag != 3) {
                node->tag = 3;
                if (pushStack(t->retStack, node) != 0) return nullptr;
                node = checkCond(h, node) ? node->leftPtr : node->rightPtr;
                t->lineCount = 0;
                continue;
            }
            popStack(t->retStack);
            node->tag &= ~3;
            node = node->fwPtr;
            t->lineCount = 0;
            continue;
        }
        if (t->lineCount < node->numLines && node->directives != nullptr && node->directives[t->lineCount]) {
            t->lineCount++;
            continue;
        }
        if (t->lineCount < node->numLines) {
            t->curNode = node;
            if (lineNum != nullptr) *lineNum = node->beginLineNum + t->lineCount;
            return node->lines[t->lineCount++];
        }
        node = node->fwPtr;
        t->lineCount = 0;
    }
}

// readNextLine's common step, without its loop: the next line of the text
// block the walk is in, or NULL when the walk has to move (or the line is a
// directive's).
inline char *nextInBlock(confHandle *h, int *lineNum) {
    confTree *t = h->confhandle;
    if (t == nullptr) return nullptr;
    confNode *node = t->curNode;
    if (node == nullptr || node->cond != nullptr) return nullptr;
    const int at = t->lineCount;
    if (at >= node->numLines || (node->directives != nullptr && node->directives[at])) return nullptr;
    t->lineCount = at + 1;
    *lineNum = node->beginLineNum + at;
    return node->lines[at];
}

// cleanLine's step: sixteen bytes of a stored line, copied to o as they are;
// the place of the first byte that cleanLine changes or stops at among them
// ('#', '\\', a byte above 0x7f or below 14: the NUL and white space
// other than ' '), or 16 when there is none.
constexpr size_t kStep = byteScan::kBytes;
inline size_t copyStep(const char *s, char *o) {
    memcpy(o, s, kStep);
    const uint32_t odd = byteScan::controlOrHigh16(s, '#', '\\');
    return odd != 0 ? static_cast<size_t>(__builtin_ctz(odd)) : kStep;
}

// Cleans one stored line (of a block, read a step at a time up to a step
// past its end) into walkBuf's line from offset `at`, setting the line's
// length; true when it continues.
bool cleanLine(const char *s, size_t at) {
    std::string &out = walkBuf.longLine;
    char *o = out.data() + at;
    size_t k = 0;
    bool cont = false;
    for (size_t i = 0;;) {
        // A step writes its bytes and at most two within them (or one
        // past): the room is made as the line goes, without measuring it
        // first.
        if (at + k + 2 * kStep > out.size()) [[unlikely]] {
            out.resize(std::max(out.size() * 2, at + k + 4 * kStep));
            o = out.data() + at;
        }
        // Bytes that stay as they are go over a step at a time, and the run
        // before the first other byte of a step is taken with them (what the
        // step stores past it is written over). Steps are read up to the
        // line's NUL, which is marked, so never past the step after it.
        const size_t run = copyStep(s + i, o + k);
        if (run == kStep) {
            i += kStep;
            k += kStep;
            continue;
        }
        i += run;
        k += run;
        char c = s[i];
        if (c == '\0' || c == '#') break;
        if (c == '\\') {
            if (s[i + 1] == '\0') {
                cont = true;
                break;
            }
            if (isWhite(s[i + 1])) {
                i += 2;
                continue;
            }
            o[k++] = '\\';
            ++i;
            continue;
        }
        // Two-byte characters lead with a byte above 0x7f; their trail byte
        // is never the terminator.
        if (static_cast<unsigned char>(c) > 0x7f && isSHIFT_JIS(s + i)) {
            o[k++] = c;
            o[k++] = s[i + 1];
            i += 2;
            continue;
        }
        o[k++] = isWhite(c) ? ' ' : c;
        ++i;
    }
    if (!cont)
        while (k > 0 && o[k - 1] == ' ') --k;
    o[k] = '\0';
    walkBuf.length = at + k;
    return cont;
}

}  // namespace

stackRec *initStack(void) {
    auto *s = static_cast<stackRec *>(malloc(sizeof(stackRec)));
    if (s == nullptr) return nullptr;
    s->items = static_cast<void **>(malloc(5 * sizeof(void *)));
    if (s->items == nullptr) {
        free(s);
        return nullptr;
    }
    s->top = -1;
    s->size = 5;
    return s;
}

int pushStack(stackRec *stack, void *item) {
    if (stack == nullptr || item == nullptr) return -1;
    if (stack->top + 1 >= stack->size) {
        if (stack->size > 0x3fffffff) return -1;
        auto **grown = static_cast<void **>(
            realloc(stack->items, sizeof(void *) * static_cast<size_t>(stack->size) * 2));
        if (grown == nullptr) {
            vq_syslog(LOG_ERR, confMsg(33, 1, "%s: %s() failed."), "pushStack", "malloc");
            return -1;
        }
        stack->items = grown;
        stack->size *= 2;
    }
    stack->items[++stack->top] = item;
    return 0;
}

void *popStack(stackRec *stack) {
    if (stack == nullptr || stack->top < 0) return nullptr;
    return stack->items[stack->top--];
}

void freeStack(stackRec *stack) {
    if (stack == nullptr) return;
    free(stack->items);
    free(stack);
}

void vq_freeconf(confHandle *handle) {
    if (handle == nullptr) return;
    if (confTree *t = handle->confhandle) {
        freeNode(t->rootNode);
        free(t->fname);
        freeStack(t->retStack);
        free(t);
    }
    for (int i = 0; i < handle->numConds; ++i) free(handle->conds[i]);
    free(handle->conds);
    free(handle->values);
    free(handle);
}

confHandle *vq_getconf(const char *fileName) {
    vqerrno = 0;
    if (fileName == nullptr) {
        vq_syslog(LOG_ERR, "%s: %s.", kFn, confMsg(23, 6000, "Null filename"));
        vqerrno = 80;
        return nullptr;
    }
    Build b;
    b.fileName = fileName;
    b.handle = static_cast<confHandle *>(calloc(1, sizeof(confHandle)));
    b.blockStack = initStack();
    b.ptrStack = initStack();
    auto finish = [&b](bool ok) -> confHandle * {
        freeStack(b.blockStack);
        freeStack(b.ptrStack);
        for (confNode *n : b.orphans) freeNode(n);
        if (ok) return b.handle;
        freeNode(b.root);
        vq_freeconf(b.handle);
        return nullptr;
    };
    if (b.handle == nullptr || b.blockStack == nullptr || b.ptrStack == nullptr) {
        vqerrno = 23;
        return finish(false);
    }
    FILE *fp = osFopenRegular_(fileName);
    if (fp == nullptr) {
        vq_syslog(LOG_ERR, "%s: %s <%s>.", kFn, confMsg(23, 6001, "Can't open configuration file"), fileName);
        vqerrno = 80;
        return finish(false);
    }
    bool ok = true;
    char *line;
    while (ok && (line = getNextLineD_(fp, &b.lineNum, 0)) != nullptr) {
        const char *rest = nullptr;
        std::string word = directiveOf(line, &rest);
        if (word.empty()) {
            ok = b.addLine(line, 0);
            continue;
        }
        std::string copy(rest);
        // The directive line itself stays, marked, as the last line of the
        // block it closes or precedes, so that a program rewriting the file
        // can give every line back; the walk passes over it.
        ok = b.addLine(line, 1) && b.flushText() && b.directive(word, copy.c_str());
    }
    // A file that could not be read to its end fails as one that cannot be
    // opened: a handle holding part of it would be taken for all of it.
    if (ok && ferror(fp)) {
        vq_syslog(LOG_ERR, "%s: %s <%s>: %m.", kFn, "Can't read configuration file", fileName);
        fclose(fp);
        vqerrno = 80;
        return finish(false);
    }
    if (ok && vqerrno == 23) ok = false;
    if (ok) ok = b.flushText();
    fclose(fp);
    if (ok && b.blockStack->top >= 0) {
        b.syntax(6006, "vq_getconf: %s(%d): %s endif.", "Missing");
        ok = false;
    }
    if (!ok) {
        if (vqerrno != 23) vqerrno = 0;
        return finish(false);
    }
    auto *tree = static_cast<confTree *>(calloc(1, sizeof(confTree)));
    if (tree == nullptr || (tree->fname = strdup(fileName)) == nullptr ||
        (tree->retStack = initStack()) == nullptr) {
        if (tree != nullptr) {
            free(tree->fname);
            free(tree);
        }
        logNoMemory(sizeof(confTree));
        return finish(false);
    }
    tree->rootNode = b.root;
    tree->curNode = b.root;
    b.handle->confhandle = tree;
    b.root = nullptr;
    return finish(true);
}

void vq_rewindconf(confHandle *handle) {
    if (handle == nullptr || handle->confhandle == nullptr) return;
    confTree *t = handle->confhandle;
    std::vector<confNode *> todo;
    if (t->rootNode != nullptr) todo.push_back(t->rootNode);
    while (!todo.empty()) {
        confNode *n = todo.back();
        todo.pop_back();
        n->tag = 0;
        for (confNode *child : {n->leftPtr, n->rightPtr, n->fwPtr})
            if (child != nullptr) todo.push_back(child);
    }
    if (t->retStack != nullptr) t->retStack->top = -1;
    t->curNode = t->rootNode;
    t->lineCount = 0;
}

char *getNextLineC_conf(confHandle *handle, int *lineNum, int flag) {
    walkBuf.length = 0;
    if (handle == nullptr) return nullptr;
    int num = 0;
    if (flag == 0) {
        char *line;
        while ((line = readNextLine(handle, &num)) != nullptr) {
            if (*line == '\0') continue;
            if (lineNum != nullptr) *lineNum = num;
            return line;
        }
        return nullptr;
    }
    bool building = false;
    char *line;
    while ((line = nextInBlock(handle, &num)) != nullptr || (line = readNextLine(handle, &num)) != nullptr) {
        if (lineNum != nullptr) *lineNum = num;
        // Each stored line is cleaned where it goes: the first of a joined
        // line from the start (an empty line before it leaves nothing), the
        // next after the one it continues.
        bool cont = cleanLine(line, building ? walkBuf.length : 0);
        if (!cont && walkBuf.length != 0) return walkBuf.longLine.data();
        building = cont;
    }
    walkBuf.length = 0;
    return nullptr;
}

char *getNextLine_conf(confHandle *handle, int flag) { return getNextLineC_conf(handle, nullptr, flag); }

const char *confFileName_(const confHandle *handle) {
    if (handle == nullptr || handle->confhandle == nullptr) return nullptr;
    const confTree *t = handle->confhandle;
    if (t->curNode != nullptr && t->curNode->fname != nullptr && t->curNode->fname[0] != '\0')
        return t->curNode->fname;
    return t->fname;
}
