/*
 * Holds the configured compute-unit types in one table shared by the whole file and answers
 * questions about it. checkCU_param_types clears the table and fills it again from a list; the
 * getters and checkCU_type then read it, so no type is known before that call or after
 * resetCU_info. A type's level is its place in the list, counted from 1.
 */
#include "batchconf/usershosts/cu_types.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "batchconf/usershosts/hosts_reader.h"

namespace {

// The compute-unit type table that COMPUTE_UNIT_TYPES builds: the names in
// level order (level = index + 1) and the default type's level.
struct cuTypeState {
    bool exists = false;
    std::vector<std::string> names;
    int defaultType = 1;
};
cuTypeState cuTypes_;

// '!' is not listed because the parser has already removed it or refused the word by the time this
// set is tested.
const char kForbidden[] = "@%()[],'\";:#*-";

std::string trimmed(const char *text) {
    std::string s = text;
    size_t b = s.find_first_not_of(" \t\r\n\f\v");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r\n\f\v");
    return s.substr(b, e - b + 1);
}

}  // namespace

int getCU_numTypes_(void) { return cuTypes_.exists ? static_cast<int>(cuTypes_.names.size()) : 0; }

int getCUTypeDefault(void) { return cuTypes_.defaultType; }

void resetCU_info(void) { cuTypes_ = cuTypeState{}; }

int checkCU_param_types(const char *list, char *badName) {
    if (list == nullptr) return -28;
    cuTypes_ = cuTypeState{};
    cuTypes_.exists = true;
    std::vector<std::string> names;
    int bangs = 0, code = 0;
    std::string bad;
    const char *p = list;
    while (code == 0) {
        while (*p != '\0' && isspace(static_cast<unsigned char>(*p))) p++;
        if (*p == '\0') break;
        const char *start = p;
        while (*p != '\0' && !isspace(static_cast<unsigned char>(*p))) p++;
        std::string word(start, p);
        size_t bang = word.find('!');
        // In "rack pod! row" the mark is met while names holds one entry, so the default level
        // becomes 2. bangs counts over the whole list, so "rack! pod!" fails with -5 at the second
        // word.
        if (bang != std::string::npos) {
            bangs += static_cast<int>(std::count(word.begin(), word.end(), '!'));
            if (bangs > 1 || bang != word.size() - 1) {
                code = -5;
            } else {
                word.pop_back();
                cuTypes_.defaultType = static_cast<int>(names.size()) + 1;
            }
        }
        // The mark is already gone here, so 59 characters plus "!" still pass, and "rack rack!" is
        // a repeated name.
        if (code == 0 && word.size() >= 60) code = -4;
        if (code == 0 && word.find_first_of(kForbidden) != std::string::npos) code = -3;
        if (code == 0)
            for (const std::string &n : names)
                if (n == word) code = -2;
        if (code != 0)
            bad = std::string(start, p);
        else
            names.push_back(word);
    }
    if (code != 0) {
        if (badName != nullptr) {
            strncpy(badName, bad.c_str(), 511);
            badName[511] = '\0';
        }
        // An earlier word may already have set defaultType, so the whole table is dropped.
        cuTypes_ = cuTypeState{};
        return code;
    }
    cuTypes_.names = names;
    return 0;
}

int checkCU_name(const char *name, const char *, int, int) {
    if (!name || !name[0]) return -9;
    return findHpart(name) ? -10 : 1;
}

// Blanks around the text are ignored but letter case counts; *level stays untouched when nothing
// matches.
int checkCU_type(const char *type, const char *fileName, int, int, int *level) {
    if (!type || !fileName || getCU_numTypes_() == 0) return 0;
    std::string t = trimmed(type);
    for (size_t i = 0; i < cuTypes_.names.size(); i++) {
        if (cuTypes_.names[i] == t) {
            if (level != nullptr) *level = static_cast<int>(i) + 1;
            return 1;
        }
    }
    return 0;
}

int addCU_name(groupInfoEnt *) { return 0; }
