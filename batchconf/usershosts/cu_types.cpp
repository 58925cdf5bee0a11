#include "batchconf/usershosts/cu_types.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/conf/section_reader.h"
#include "base/runtime/hash_table.h"
#include "base/runtime/log.h"
#include "batch/core/batch_errno.h"
#include "batch/objmsg/msg_usergroup.h"
#include "batch/objmsg/queue_info_ent.h"
#include "batchconf/usershosts/conf_msg.h"
#include "batchconf/usershosts/host_patterns.h"

namespace {

const int E_NOMEM = 55;
const int E_READ = 97;
const int E_IGNORED = 98;
const char *kTypeForbidden = "@%()[],'\";:#*-";
const char *kUnitForbidden = "@%()[],'\";:#*";

// A table with its existence flag.
struct cuTable {
    hashTable tab{};
    bool exists = false;
    void make(int size) {
        drop();
        h_initTab_(&tab, size);
        exists = tab.slotPtr != nullptr;
    }
    void drop() {
        if (exists) h_freeTab_(&tab, nullptr);
        tab = hashTable{};
        exists = false;
    }
};

struct cuState {
    cuTable types;    // type name -> int level
    cuTable members;  // member -> unit name
    cuTable units;    // unit name -> cuLevelEnt
    std::vector<std::string> typeNames;
    int numTypes = 0;
    int defaultType = 1;
    int hasAll = 0;
    int hasAllRemote = 0;
};

cuState g_cu;

std::string trim(const std::string &text) {
    size_t b = text.find_first_not_of(" \t\n");
    if (b == std::string::npos) return "";
    size_t e = text.find_last_not_of(" \t\n");
    return text.substr(b, e - b + 1);
}

int refuseType(const std::string &word, char *nameBuf, int code) {
    if (nameBuf) snprintf(nameBuf, 512, "%s", word.c_str());
    g_cu.types.drop();
    g_cu.numTypes = 0;
    return code;
}

// Ends checkCU_exclusive with a refusal: the bit and level cleared, 98.
int refuseExclusive(queueInfoEnt *queue, int code) {
    if (queue) {
        queue->attributes &= ~Q_ATTRIB_EXCLUSIVE;
        queue->exclusiveCuType = 0;
    }
    vqberrno = E_IGNORED;
    return code;
}

bool typesConfigured() { return g_cu.types.exists && g_cu.numTypes > 0; }

}  // namespace

int checkCU_param_types(const char *list, char *nameBuf) {
    if (!list) return -28;
    std::string copy = list;
    g_cu.types.make(5);
    g_cu.numTypes = 0;
    g_cu.defaultType = 1;
    if (!g_cu.types.exists) return -1;
    std::vector<std::string> words;
    size_t pos = 0;
    while ((pos = copy.find_first_not_of(" \t\n", pos)) != std::string::npos) {
        size_t end = copy.find_first_of(" \t\n", pos);
        words.push_back(copy.substr(pos, end == std::string::npos ? end : end - pos));
        pos = end;
    }
    int marks = 0;
    for (size_t i = 0; i < words.size(); i++) {
        std::string word = words[i];
        int level = static_cast<int>(i) + 1;
        size_t bang = word.find('!');
        if (bang != std::string::npos) {
            marks += static_cast<int>(std::count(word.begin(), word.end(), '!'));
            if (marks > 1 || bang != word.size() - 1) return refuseType(words[i], nameBuf, -5);
            word.pop_back();
            g_cu.defaultType = level;
        }
        if (word.size() >= CU_TYPE_NAME_LIMIT) return refuseType(words[i], nameBuf, -4);
        if (word.find_first_of(kTypeForbidden) != std::string::npos) return refuseType(words[i], nameBuf, -3);
        int isNew = 0;
        hashEnt *ent = h_addEnt_(&g_cu.types.tab, word.c_str(), &isNew);
        if (!ent) {
            g_cu.types.drop();
            return -1;
        }
        if (!isNew) return refuseType(words[i], nameBuf, -2);
        auto *lv = static_cast<int *>(malloc(sizeof(int)));
        if (!lv) {
            g_cu.types.drop();
            return -1;
        }
        *lv = level;
        ent->hData = lv;
        words[i] = word;
    }
    g_cu.numTypes = static_cast<int>(words.size());
    g_cu.typeNames = words;
    return 0;
}

void resetCU_info(void) {
    g_cu.types.drop();
    g_cu.members.drop();
    g_cu.units.drop();
    g_cu.numTypes = 0;
    g_cu.hasAll = g_cu.hasAllRemote = 0;
}

void initCU_info(void) {
    g_cu.hasAll = g_cu.hasAllRemote = 0;
    g_cu.members.make(4095);
    g_cu.units.make(4096);
}

hashTable *getCUtypesTab(void) { return g_cu.types.exists ? &g_cu.types.tab : nullptr; }
hashTable *getCUmembersTab(void) {
    return g_cu.members.exists && g_cu.numTypes ? &g_cu.members.tab : nullptr;
}
hashTable *getCUsTab(void) { return g_cu.units.exists && g_cu.numTypes ? &g_cu.units.tab : nullptr; }
int getCUTypeDefault(void) { return g_cu.defaultType; }
int getCUNumTypes(void) { return g_cu.numTypes; }
int getCU_numTypes_(void) { return g_cu.numTypes; }

const char *getCUTypeName_(int level) {
    if (level < 1 || level > g_cu.numTypes || static_cast<size_t>(level) > g_cu.typeNames.size())
        return nullptr;
    return g_cu.typeNames[static_cast<size_t>(level - 1)].c_str();
}

int getCUHasAll_(void) { return g_cu.hasAll; }
int getCUHasAllRemote_(void) { return g_cu.hasAllRemote; }
void setCUHasAll_(int all, int allRemote) {
    if (all) g_cu.hasAll = 1;
    if (allRemote) g_cu.hasAllRemote = 1;
}

int checkCU_name(const char *name, const char *, int, int) {
    if (!name || !name[0] || strpbrk(name, kUnitForbidden)) return -9;
    return getCU_HpartData(name) ? -10 : 1;
}

int checkCU_type(const char *type, const char *fileName, int *lineNum, int, int *level) {
    if (!type || !fileName || !lineNum || !g_cu.types.exists) return 0;
    std::string name = trim(type);
    hashEnt *ent = h_getEnt_(&g_cu.types.tab, name.c_str());
    if (!ent || !ent->hData) return 0;
    if (level) *level = *static_cast<int *>(ent->hData);
    return 1;
}

int addCU_name(groupInfoEnt *cu) {
    if (!cu || !cu->group || !g_cu.units.exists) return 0;
    int isNew = 0;
    hashEnt *ent = h_addEnt_(&g_cu.units.tab, cu->group, &isNew);
    if (!ent) {
        vq_syslog(LOG_ERR, MSG_FAILED_M, "addCU_name", "calloc");
        vqberrno = E_NOMEM;
        return -1;
    }
    if (!isNew) return 0;
    auto *lv = static_cast<cuLevelEnt *>(calloc(1, sizeof(cuLevelEnt)));
    if (!lv) {
        h_delEnt_(&g_cu.units.tab, ent);
        vq_syslog(LOG_ERR, MSG_FAILED_M, "addCU_name", "calloc");
        vqberrno = E_NOMEM;
        return -1;
    }
    lv->level = cu->cuType;
    ent->hData = lv;
    return 0;
}

int checkCU_exclusive(const char *fileName, int *lineNum, queueInfoEnt *queue, confKeyEnt *key, int option,
                      const char *keyName) {
    const char *fn = "checkCU_exclusive";
    const char *file = fileName ? fileName : "";
    int line = lineNum ? *lineNum : 0;
    const char *kname = keyName ? keyName : "";
    if (!queue || !key || !key->val || !key->val[0]) return -1;
    std::string value = key->val;
    if (queue->attributes & Q_ATTRIB_NQS) {
        vq_syslog(
            LOG_ERR,
            CONF_MSG(
                13, 5437,
                "%s: File %s in section Queue ending at line %d: %s cannot be specified for an NQS queue; "
                "ignored"),
            fn, file, line, kname);
        return refuseExclusive(queue, -1);
    }
    bool plain = true;
    std::string typeText;
    if (value.size() >= 2 && strncasecmp(value.c_str(), "CU", 2) == 0) {
        plain = false;
        std::string rest = value.substr(2);
        size_t b = rest.find_first_not_of(" \t");
        rest = b == std::string::npos ? "" : rest.substr(b);
        size_t close = rest.empty() || rest[0] != '[' ? std::string::npos : rest.find(']');
        if (rest.empty()) {
            typeText.clear();
        } else if (close != std::string::npos) {
            std::string after = rest.substr(close + 1);
            if (!trim(after).empty()) {
                if (!typesConfigured()) {
                    plain = true;
                } else {
                    vq_syslog(
                        LOG_WARNING,
                        CONF_MSG(
                            13, 6253,
                            "%s: File %s in section Queue ending at line %d: Error near \"%s\", no value "
                            "expected after ']'. Ignoring line."),
                        fn, file, line, trim(after).c_str());
                    return refuseExclusive(queue, -1);
                }
            }
            typeText = trim(rest.substr(1, close - 1));
        } else if (!typesConfigured()) {
            plain = true;
        } else {
            vq_syslog(LOG_WARNING,
                      CONF_MSG(13, 6252,
                               "%s: File %s in section Queue ending at line %d: Error near \"%s\", Expected "
                               "\"[compute unit type]\". Ignoring line."),
                      fn, file, line, rest.c_str());
            return refuseExclusive(queue, -1);
        }
    }
    if (!plain) {
        if (!typesConfigured()) {
            vq_syslog(
                LOG_WARNING,
                CONF_MSG(13, 6249,
                         "%s: File %s at line %d: You cannot set a queue to EXCLUSIVE=CU until you have "
                         "specified COMPUTE_UNIT_TYPES in vqb.params. Ignoring the exclusive setting."),
                fn, file, line);
            return refuseExclusive(queue, -1);
        }
        int level = g_cu.defaultType;
        if (!typeText.empty() && !checkCU_type(typeText.c_str(), file, &line, 0, &level)) {
            vq_syslog(
                LOG_WARNING,
                CONF_MSG(13, 6262,
                         "%s: File %s in section Queue ending at line %d: The type <%s> is not defined in "
                         "COMPUTE_UNIT_TYPES in vqb.params. Ignoring line."),
                fn, file, line, typeText.c_str());
            return refuseExclusive(queue, -1);
        }
        char *copy = strdup(typeText.c_str());
        if (!copy) {
            vq_syslog(LOG_ERR, MSG_FAILED_M, fn, "calloc");
            vqberrno = E_NOMEM;
            return -1;
        }
        queue->attributes |= option;
        queue->exclusiveCuType = level;
        free(queue->exclusiveCuName);
        queue->exclusiveCuName = copy;
        return 0;
    }
    if (strcasecmp(value.c_str(), "y") == 0 || strcasecmp(value.c_str(), "yes") == 0) {
        queue->attributes |= option;
        queue->exclusiveCuType = 0;
        return 0;
    }
    if (strcasecmp(value.c_str(), "n") == 0 || strcasecmp(value.c_str(), "no") == 0) {
        queue->attributes &= ~option;
        queue->exclusiveCuType = 0;
        return 0;
    }
    vq_syslog(
        LOG_ERR,
        CONF_MSG(13, 6261,
                 "%s: File %s in section Queue ending at line %d: %s value <%s> is not valid; line ignored"),
        fn, file, line, kname, value.c_str());
    return refuseExclusive(queue, -30);
}
