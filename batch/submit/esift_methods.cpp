// The filter method list of a request.
#include "batch/submit/esift_methods.h"

#include <syslog.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"

namespace {

bool escapable(char c) { return c == ' ' || c == '(' || c == ',' || c == ')' || c == '\\'; }
bool isWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// An argument as written between its start and its end: end white space
// that is not escaped dropped, then the escapes resolved.
std::string argValue(const char *b, const char *e) {
    while (e > b && isWhite(e[-1])) {
        int slashes = 0;
        for (const char *q = e - 2; q >= b && *q == '\\'; --q) ++slashes;
        if (slashes % 2 == 1) break;
        --e;
    }
    std::string out;
    for (const char *p = b; p < e; ++p) {
        if (*p == '\\' && p + 1 < e && escapable(p[1])) ++p;
        out += *p;
    }
    return out;
}

}  // namespace

char *catenateEsiftArguments(char *old, const char *arg, int len) {
    std::string quoted;
    if (len == 0) quoted = "''";
    for (int i = 0; i < len;) {
        if (arg[i] == '\'') {
            quoted += "\\'";
            ++i;
            continue;
        }
        quoted += '\'';
        while (i < len && arg[i] != '\'') quoted += arg[i++];
        quoted += '\'';
    }
    std::string all = old != nullptr ? std::string(old) + " " + quoted : quoted;
    free(old);
    return strdup(all.c_str());
}

int parseEsiftArgs(char **cursor, char **args, int build) {
    char *p = *cursor;
    int count = 1;
    char *text = nullptr;
    if (build) *args = nullptr;
    auto fail = [&](int rc) {
        free(text);
        *cursor = p;
        return rc;
    };
    for (;;) {
        if (count > ESIFT_MAX_ARGS) return fail(ESIFT_TOO_MANY_ARGS);
        if (*p == '\0' || *p == '(') return fail(ESIFT_PAREN_MISMATCH);
        if (*p == ' ') {
            ++p;
            continue;
        }
        const char *start = p;
        if (*p != ',' && *p != ')') {
            while (*p != ',' && *p != ')') {
                if (*p == '\0' || *p == '(') return fail(ESIFT_PAREN_MISMATCH);
                p += (*p == '\\' && escapable(p[1])) ? 2 : 1;
            }
        }
        std::string value = argValue(start, p);
        if (value.size() > ESIFT_MAX_ARG_LEN) return fail(ESIFT_ARG_TOO_LONG);
        if (build) {
            text = catenateEsiftArguments(text, value.data(), static_cast<int>(value.size()));
            if (text == nullptr) return fail(ESIFT_NO_MEM);
        }
        if (*p == ')') break;
        ++count;
        ++p;
    }
    *cursor = p;
    if (build) *args = text;
    return ESIFT_OK;
}

esiftNode *findEsift(namedList *list, const char *name) {
    if (list == nullptr || name == nullptr) return nullptr;
    for (listEntry *e = list->forw; e != list; e = e->forw) {
        auto *n = static_cast<esiftNode *>(e);
        if (n->name != nullptr && strcmp(n->name, name) == 0) return n;
    }
    return nullptr;
}

int addEsift(namedList *list, esiftNode *node) {
    esiftNode *old = findEsift(list, node->name);
    if (old == nullptr) {
        listInsertEntryAtBack(list, node);
        return 0;
    }
    listInsertEntryBefore(list, old, node);
    listRemoveEntry(list, old);
    freeEsiftNode(old);
    if (logclass & LC_TRACE)
        vq_syslog(LOG_DEBUG, "addEsift: method <%s> is specified before: replace it", node->name);
    return 0;
}

void freeEsiftNode(void *node) {
    auto *n = static_cast<esiftNode *>(node);
    if (n == nullptr) return;
    free(n->name);
    free(n->args);
    free(n);
}

void freeEsiftList(namedList *list) {
    if (list != nullptr) listDestroy(list, freeEsiftNode);
}

int parseEsiftNameAndArgs(const char *text, namedList **list) {
    if (text == nullptr) return ESIFT_OK;
    const bool build = list != nullptr;
    std::string copy(text);
    char *p = copy.data();
    namedList *built = nullptr;
    if (build) {
        built = listCreate("esift list");
        if (built == nullptr) return ESIFT_NO_MEM;
    }
    auto fail = [&](int rc) {
        freeEsiftList(built);
        return rc;
    };
    esiftNode *last = nullptr;  // the method an argument list belongs to
    bool nameRead = false, listSince = false;
    while (*p != '\0') {
        if (*p == ' ') {
            ++p;
            continue;
        }
        if (*p == ')') return fail(ESIFT_PAREN_MISMATCH);
        if (*p == '(') {
            if (!nameRead || listSince) return fail(ESIFT_PAREN_MISUSE);
        } else {
            const char *start = p;
            while (*p != '\0' && *p != ' ' && *p != '(' && *p != ')') ++p;
            if (*p == ')') return fail(ESIFT_PAREN_MISMATCH);
            nameRead = true;
            listSince = false;
            if (build) {
                last = static_cast<esiftNode *>(calloc(1, sizeof(esiftNode)));
                if (last == nullptr ||
                    (last->name = strndup(start, static_cast<size_t>(p - start))) == nullptr) {
                    free(last);
                    return fail(ESIFT_NO_MEM);
                }
                addEsift(built, last);
            }
            if (*p != '(') continue;
        }
        ++p;  // past "("
        char *args = nullptr;
        int rc = parseEsiftArgs(&p, &args, build);
        if (rc != ESIFT_OK) return fail(rc);
        if (build) {
            free(last->args);
            last->args = args;
        }
        listSince = true;
        ++p;  // past ")"
    }
    if (build) *list = built;
    return ESIFT_OK;
}
