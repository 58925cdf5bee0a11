#include "batch/submit/extsched_cpuset.h"

#include <strings.h>
#include <syslog.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "base/hosts/cluster_info.h"
#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "batch/submit/extsched_words.h"

using extsched_::isWhite;
using extsched_::sameWord;
using extsched_::setText;
using extsched_::split;
using extsched_::strip;

namespace {

const char *const optionNames[] = {"CPUSET_CPU_EXCLUSIVE",       "CPUSET_MEMORY_LOCAL",
                                   "CPUSET_MEMORY_EXCLUSIVE",    "CPUSET_MEMORY_KERNEL_AVOID",
                                   "CPUSET_MEMORY_MANDATORY",    "CPUSET_POLICY_PAGE",
                                   "CPUSET_POLICY_KILL"};

// Which keywords a check met, in either form.
enum Mark { M_TYPE, M_NAME, M_CPU_LIST, M_MEM_LIST, M_OPTIONS, M_MAX_CPU, M_RADIUS, M_RESUME, M_NODE_EX, M_COUNT };

// The checker's state, reset at the start of every check.
struct CheckState {
    char text[512];
    bool marks[M_COUNT];
    bool memMandatory;
    // The working object; strings held here until the copy out.
    cpusetExtSchedOpt work;
    std::string name, cpuList, memList;
};

CheckState st_;

const char *M(int num, const char *text) { return _i18n_msg_get(vq_catd, 37, num, text); }

void resetState() {
    st_.text[0] = '\0';
    for (bool &m : st_.marks) m = false;
    st_.memMandatory = false;
    st_.work = cpusetExtSchedOpt{0, nullptr, -1, 0, nullptr, nullptr, 0, -1, -1, 0};
    st_.name.clear();
    st_.cpuList.clear();
    st_.memList.clear();
}

// Optional white space, one or more digits, optional white space.
bool isUnsignedIntStr(const std::string &s) {
    size_t i = 0;
    while (i < s.size() && isWhite(s[i])) i++;
    const size_t digits = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') i++;
    if (i == digits) return false;
    while (i < s.size() && isWhite(s[i])) i++;
    return i == s.size();
}

int32_t decimal(const std::string &s) {
    errno = 0;
    const long long v = strtoll(s.c_str(), nullptr, 10);
    return v > INT32_MAX || errno == ERANGE ? INT32_MAX : static_cast<int32_t>(v);
}

// A CPU or memory-node list: ids and id ranges separated by ','.
int checkIdList(const std::string &value, bool mem, std::string *stored) {
    const char *fn = mem ? "checkMemList()" : "checkCpuList()";
    if (mem && (logclass & LC_HPC)) vq_syslog(LOG_DEBUG, "%s: input memory = %s", fn, value.c_str());
    for (const std::string &part : split(value.substr(0, 511), ',')) {
        if (part.empty()) continue;
        const size_t dash = part.find('-');
        if (!isUnsignedIntStr(part.substr(0, dash))) {
            setText(st_.text, mem ? M(6032, "%s: The MEM NODE ID must be a positive integer or 0")
                                  : M(6004, "%s: The CPU ID must be a positive integer or 0"),
                    fn);
            return -1;
        }
        if (dash != std::string::npos && !isUnsignedIntStr(part.substr(dash + 1))) {
            setText(st_.text, mem ? M(6033, "%s: The MEM NODE ID after '-' must be a positive integer or 0")
                                  : M(6005, "%s: The CPU ID after '-' must be a positive integer or 0"),
                    fn);
            return -1;
        }
    }
    size_t end = value.size();
    while (end > 0 && (value[end - 1] == ',' || isWhite(value[end - 1]))) end--;
    *stored = value.substr(0, end);
    return 0;
}

int checkCpusetOptions(const std::string &value) {
    for (const std::string &raw : split(value.substr(0, 2047), '|')) {
        if (raw.empty()) continue;
        const std::string part = strip(raw);
        if (part.empty()) {
            setText(st_.text, M(6002, "%s: empty option in front of '|'."), "checkCpusetOptions()");
            return -1;
        }
        int bit = -1;
        for (int i = 0; i < 7; i++)
            if (sameWord(part, optionNames[i])) bit = i;
        if (bit < 0) {
            setText(st_.text, M(6001, "%s: %s is not a valid CPUSET option"), "checkCpusetOptions()",
                    part.c_str());
            return -1;
        }
        st_.work.cpusetOptions |= 1 << bit;
        if ((1 << bit) == CPUSET_MEMORY_MANDATORY) st_.memMandatory = true;
    }
    return 0;
}

// One of a few words (any case) after stripping, stored as firstValue plus
// its position; an empty value stores emptyValue.
int checkWord(const std::string &value, const char *const *words, int firstValue, int emptyValue, int32_t *field,
              int msg, const char *fmt, const char *fn) {
    const std::string v = strip(value).substr(0, 511);
    if (v.empty()) {
        *field = emptyValue;
        return 0;
    }
    for (int i = 0; words[i] != nullptr; i++)
        if (sameWord(v, words[i])) {
            *field = firstValue + i;
            return 0;
        }
    setText(st_.text, M(msg, fmt), fn, v.c_str());
    return -1;
}

int checkCpusetType(const std::string &v) {
    static const char *const w[] = {"static", "dynamic", "none", nullptr};
    return checkWord(v, w, 1, 0, &st_.work.cpusetType, 6007, "%s: unknown CPUSET_TYPE %s.", "checkCpusetType()");
}

int checkResumeOption(const std::string &v) {
    static const char *const w[] = {"ANY_CPUS", "ORIG_CPUS", nullptr};
    return checkWord(v, w, 1, 1, &st_.work.resumeOption, 6008, "%s: unknown RESUME_OPTION %s.",
                     "checkResumeOption()");
}

int checkNodeexOption(const std::string &v) {
    static const char *const w[] = {"n", "y", nullptr};
    return checkWord(v, w, 0, 0, &st_.work.nodeEx, 6022, "%s: unknown NODE_EX %s.", "checkNodeexOption()");
}

bool repeated(Mark m, const std::string &key, const char *fn) {
    if (!st_.marks[m]) {
        st_.marks[m] = true;
        return false;
    }
    setText(st_.text, M(6011, "%s: syntax error, %s has been previously defined."), fn, key.c_str());
    return true;
}

int checkNewSyntax(const std::string &section) {
    const char *fn = "checkNewSyntax()";
    cpusetExtSchedOpt &w = st_.work;
    for (const std::string &item : split(section, ';')) {
        if (item.empty()) continue;
        const size_t eq = item.find('=');
        if (eq == std::string::npos) {
            if (strip(item).empty()) continue;
            setText(st_.text, M(6009, "%s: syntax error, %s does not follow 'keyword = value' format."), fn,
                    item.c_str());
            return -1;
        }
        const std::string key = strip(item.substr(0, eq));
        const std::string value = item.substr(eq + 1);
        struct Key {
            const char *name;
            Mark mark;
            int bit;
        } static const keys[] = {
            {"CPUSET_TYPE", M_TYPE, CPUSET_GIVEN_TYPE},
            {"CPUSET_NAME", M_NAME, CPUSET_GIVEN_NAME},
            {"CPU_LIST", M_CPU_LIST, CPUSET_GIVEN_CPU_LIST},
            {"MEM_LIST", M_MEM_LIST, CPUSET_GIVEN_MEM_LIST},
            {"CPUSET_OPTIONS", M_OPTIONS, CPUSET_GIVEN_OPTIONS},
            {"MAX_CPU_PER_NODE", M_MAX_CPU, CPUSET_GIVEN_MAX_CPU_PER_NODE},
            {"MAX_RADIUS", M_RADIUS, CPUSET_GIVEN_MAX_RADIUS},
            {"RESUME_OPTION", M_RESUME, CPUSET_GIVEN_RESUME_OPTION},
            {"NODE_EX", M_NODE_EX, CPUSET_GIVEN_NODE_EX},
        };
        const Key *k = nullptr;
        for (const Key &c : keys)
            if (sameWord(key, c.name)) k = &c;
        if (k == nullptr) {
            setText(st_.text, M(6010, "%s: syntax error, unknown keyword %s."), fn, key.c_str());
            return -1;
        }
        if (repeated(k->mark, key, fn)) return -1;
        int cc = 0;
        switch (k->mark) {
            case M_TYPE: cc = checkCpusetType(value); break;
            case M_NAME: st_.name = value; break;
            case M_CPU_LIST: cc = checkIdList(value, false, &st_.cpuList); break;
            case M_MEM_LIST: cc = checkIdList(value, true, &st_.memList); break;
            case M_OPTIONS: cc = checkCpusetOptions(value); break;
            case M_MAX_CPU:
                if (!value.empty()) {
                    if (!isUnsignedIntStr(value) || decimal(value) < 1) {
                        setText(st_.text, M(6013, "%s: syntax error, the value of %s should be a positive integer."),
                                fn, key.c_str());
                        return -1;
                    }
                    w.maxCpuPerNode = decimal(value);
                }
                break;
            case M_RADIUS:
                if (!value.empty()) {
                    if (!isUnsignedIntStr(value)) {
                        setText(st_.text,
                                M(6013, "%s: syntax error, the value of %s should be a positive integer or 0."), fn,
                                key.c_str());
                        return -1;
                    }
                    w.maxRadius = decimal(value);
                }
                break;
            case M_RESUME: cc = checkResumeOption(value); break;
            case M_NODE_EX: cc = checkNodeexOption(value); break;
            default: break;
        }
        if (cc != 0) return -1;
        w.givenFlags |= k->bit;
    }
    return 0;
}

int checkOldSyntax(const std::string &rest) {
    const char *fn = "checkOldSyntax()";
    for (const std::string &item : split(rest, ';')) {
        const size_t eq = item.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = strip(item.substr(0, eq));
        const std::string value = item.substr(eq + 1);
        if (sameWord(key, "CPU_LIST")) {
            if (repeated(M_CPU_LIST, key, fn) || checkIdList(value, false, &st_.cpuList) != 0) return -1;
            st_.work.givenFlags |= CPUSET_GIVEN_CPU_LIST;
        } else if (sameWord(key, "CPUSET_OPTIONS")) {
            if (repeated(M_OPTIONS, key, fn) || checkCpusetOptions(value) != 0) return -1;
            st_.work.givenFlags |= CPUSET_GIVEN_OPTIONS;
        } else if (sameWord(key, "MAX_CPU_PER_NODE")) {
            if (repeated(M_MAX_CPU, key, fn)) return -1;
            if (!isUnsignedIntStr(value)) {
                setText(st_.text, M(6013, "%s: syntax error, the value of %s should be a positive integer or 0."),
                        fn, key.c_str());
                return -1;
            }
        }
    }
    return 0;
}

const char *typeRuleFault() {
    const bool *m = st_.marks;
    const bool others7 = m[M_CPU_LIST] || m[M_OPTIONS] || m[M_RADIUS] || m[M_RESUME] || m[M_NODE_EX] ||
                         m[M_MEM_LIST] || m[M_MAX_CPU];
    switch (st_.work.cpusetType) {
        case CPUSET_TYPE_STATIC:
            if (!m[M_NAME]) return M(6015, "%s: CPUSET_NAME parameter must be defined, if CPUSET_TYPE=static.");
            if (others7)
                return M(6016,
                         "%s: CPUSET_TYPE=static cannot coexist with CPU_LIST, CPUSET_OPTIONS, MAX_RADIUS, "
                         "RESUME_OPTION, NODE_EX, MEM_LIST, and MAX_CPU_PER_NODE.");
            break;
        case CPUSET_TYPE_DYNAMIC:
            if (m[M_NAME]) return M(6017, "%s: CPUSET_NAME parameter cannot coexist with CPUSET_TYPE=dynamic.");
            break;
        case CPUSET_TYPE_NONE:
            if (m[M_NAME] || others7) return M(6002, "%s: CPUSET_TYPE=none cannot coexist with other parameters.");
            break;
        default:
            if (m[M_NAME] && (m[M_CPU_LIST] || m[M_OPTIONS] || m[M_RADIUS] || m[M_RESUME] || m[M_MEM_LIST] ||
                              m[M_MAX_CPU]))
                return M(6018,
                         "%s: CPUSET_NAME cannot coexist with CPU_LIST, CPUSET_OPTIONS, MAX_CPU_PER_NODE, "
                         "MAX_RADIUS, MEM_LIST and RESUME_OPTION. ");
            if (m[M_NAME]) {
                st_.work.cpusetType = CPUSET_TYPE_STATIC;
                st_.work.givenFlags |= CPUSET_GIVEN_TYPE;
            }
            break;
    }
    return nullptr;
}

const char *crossRuleFault() {
    const bool *m = st_.marks;
    if (m[M_MAX_CPU] && st_.memMandatory)
        return M(6003, "%s: MAX_CPU_PER_NODE and CPUSET_MEMORY_MANDATORY cannot be used together.");
    if (st_.memMandatory && m[M_NODE_EX] && st_.work.nodeEx != 1)
        return M(6024, "%s: NODE_EX must be y|Y if CPUSET_MEMORY_MANDATORY is specified.");
    if (m[M_NODE_EX] && st_.work.nodeEx == 1 && m[M_MAX_CPU])
        return M(6025, "%s: NODE_EX cannot coexist with MAX_CPU_PER_NODE.");
    if (m[M_OPTIONS] && (st_.work.cpusetOptions & (CPUSET_POLICY_PAGE | CPUSET_POLICY_KILL)) && !st_.memMandatory)
        return M(6003, "%s: CPUSET_POLICY_PAGE or CPUSET_POLICY_KILL require CPUSET_MEMORY_MANDATORY.");
    return nullptr;
}

int runCheck(const char *options, cpusetExtSchedOpt *opt) {
    const char *fn = "cpusetSyntaxCheck()";
    std::string copy = options != nullptr ? options : "";
    std::string section;
    bool hasSection = false;
    size_t at = copy.find("SGI_CPUSET[");
    size_t keyLen = 11;
    if (at == std::string::npos) {
        at = copy.find("CPUSET[");
        keyLen = 7;
    }
    if (at != std::string::npos && extsched_::sectionStarts(copy, at)) {
        const size_t from = at + keyLen;
        const size_t close = copy.find(']', from);
        if (from == copy.size() || close == std::string::npos) {
            setText(st_.text, M(6014, "%s: syntax error, [] are not matched in cpuset external scheduling option."),
                    fn);
            return -1;
        }
        section = copy.substr(from, close - from);
        copy = copy.substr(0, at) + copy.substr(close + 1);
        hasSection = true;
    }
    if (hasSection && checkNewSyntax(section) != 0) return -1;
    if (checkOldSyntax(copy) != 0) return -1;
    const char *fault = typeRuleFault();
    if (fault == nullptr) fault = crossRuleFault();
    if (fault != nullptr) {
        setText(st_.text, fault, fn);
        return -1;
    }
    cpusetExtSchedOpt &w = st_.work;
    w.cpusetName = st_.name.data();
    w.cpuList = st_.cpuList.data();
    w.memList = st_.memList.data();
    const int cc = dupCpusetExtSchedOptObj(opt, &w);
    w.cpusetName = w.cpuList = w.memList = nullptr;
    if (cc != 0) {
        setText(st_.text, _i18n_msg_get(vq_catd, 33, 1, "%s: %s() failed."), fn, "dupCpusetExtSchedOpt()");
        return -1;
    }
    if (logclass & LC_TRACE) printCpusetExtSchedOptObj(opt);
    return 0;
}

}  // namespace

int cpusetSyntaxCheck(const char *options, cpusetExtSchedOpt *opt) {
    if (logclass & LC_HPC) vq_syslog(LOG_DEBUG, "%s, Entering this routine ...", "cpusetSyntaxCheck()");
    resetState();
    if (opt == nullptr) {
        vq_syslog(LOG_ERR, M(6023, "%s: cpusetExtSchedOpt object is NULL. Syntax check cannot proceed."),
                  "cpusetSyntaxCheck()");
        return -1;
    }
    try {
        return runCheck(options, opt);
    } catch (const std::bad_alloc &) {
        setText(st_.text, _i18n_msg_get(vq_catd, 33, 2, "%s: %s() failed, %m."), "cpusetSyntaxCheck()", "calloc");
        return -1;
    }
}

char *cpusetStrError(void) { return st_.text; }

cpusetExtSchedOpt *createCpusetExtSchedOptObj(void) {
    auto *o = static_cast<cpusetExtSchedOpt *>(calloc(1, sizeof(cpusetExtSchedOpt)));
    if (o == nullptr) {
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 1, "%s: %s() failed."), "createCpusetExtSchedOptObj()",
                  "calloc()");
        return nullptr;
    }
    o->maxRadius = -1;
    o->maxCpuPerNode = -1;
    o->nodeEx = -1;
    return o;
}

void freeCpusetExtSchedOptObj(cpusetExtSchedOpt *opt) {
    if (opt == nullptr) return;
    free(opt->cpusetName);
    free(opt->cpuList);
    free(opt->memList);
    free(opt);
}

int dupCpusetExtSchedOptObj(cpusetExtSchedOpt *dst, const cpusetExtSchedOpt *src) {
    if (dst == nullptr || src == nullptr) {
        vq_syslog(LOG_ERR, M(6023, "%s: cpusetExtSchedOpt object is NULL. Syntax check cannot proceed."),
                  "dupCpusetExtSchedOptObj()");
        return -1;
    }
    char *name = strdup(src->cpusetName != nullptr ? src->cpusetName : "");
    char *cpus = strdup(src->cpuList != nullptr ? src->cpuList : "");
    char *mems = strdup(src->memList != nullptr ? src->memList : "");
    if (name == nullptr || cpus == nullptr || mems == nullptr) {
        free(name);
        free(cpus);
        free(mems);
        setText(st_.text, _i18n_msg_get(vq_catd, 33, 1, "%s: %s() failed."), "dupCpusetExtSchedOptObj()",
                "putstr_()");
        return -1;
    }
    *dst = *src;
    dst->cpusetName = name;
    dst->cpuList = cpus;
    dst->memList = mems;
    return 0;
}

int checkCpusetBooleanRsrc(const hostInfo *host) {
    const char *fn = "checkCpusetBooleanRsrc";
    if (host == nullptr) {
        vq_syslog(LOG_DEBUG, "%s: function called with NULL pointer", fn);
        return 0;
    }
    int found = 0;
    for (int i = 0; host->resources != nullptr && i < host->nRes; i++)
        if (host->resources[i] != nullptr && strcmp(host->resources[i], "cpuset") == 0) found = 1;
    if (logclass & LC_HPC)
        vq_syslog(LOG_DEBUG, "%s: This host %s configured with cpuset resource", fn, found ? "is" : "is not");
    return found;
}

void printCpusetExtSchedOptObj(const cpusetExtSchedOpt *o) {
    if (o == nullptr) {
        vq_syslog(LOG_DEBUG, "NULL cpuset ext sched opt");
        return;
    }
    const int g = o->givenFlags;
    vq_syslog(LOG_DEBUG, "The CPUSET external scheduling options are:");
    static const char *const types[] = {"CPUSET_TYPE=NO_TYPE", "CPUSET_TYPE=static", "CPUSET_TYPE=dynamic",
                                        "CPUSET_TYPE=none"};
    vq_syslog(LOG_DEBUG, "%s",
              !(g & CPUSET_GIVEN_TYPE)                       ? "CPUSET_TYPE is not specified"
              : (o->cpusetType >= 0 && o->cpusetType <= 3) ? types[o->cpusetType]
                                                             : "CPUSET_TYPE=UNKNOWN");
    if (g & CPUSET_GIVEN_NAME)
        vq_syslog(LOG_DEBUG, "CPUSET_NAME=%s", o->cpusetName != nullptr ? o->cpusetName : "");
    else
        vq_syslog(LOG_DEBUG, "CPUSET_NAME is not specified");
    if (g & CPUSET_GIVEN_MAX_RADIUS)
        vq_syslog(LOG_DEBUG, "MAX_RADIUS=%d", o->maxRadius);
    else
        vq_syslog(LOG_DEBUG, "MAXRADIUS is not specified");
    static const char *const resumes[] = {"RESUME_OPTION=NULL", "RESUME_OPTION=ANY_CPUS", "RESUME_OPTION=ORIG_CPUS"};
    vq_syslog(LOG_DEBUG, "%s",
              !(g & CPUSET_GIVEN_RESUME_OPTION)                  ? "RESUME_OPTION is not specified"
              : (o->resumeOption >= 0 && o->resumeOption <= 2) ? resumes[o->resumeOption]
                                                                 : "RESUME_OPTION=UNKNOWN");
    if (g & CPUSET_GIVEN_CPU_LIST)
        vq_syslog(LOG_DEBUG, "CPULIST=%s", o->cpuList != nullptr ? o->cpuList : "");
    else
        vq_syslog(LOG_DEBUG, "CPULIST is not specified");
    if (g & CPUSET_GIVEN_MEM_LIST)
        vq_syslog(LOG_DEBUG, "MEMLIST=%s", o->memList != nullptr ? o->memList : "");
    else
        vq_syslog(LOG_DEBUG, "MEMLIST is not specified");
    if (g & CPUSET_GIVEN_OPTIONS) {
        std::string names;
        for (int i = 0; i < 7; i++)
            if (o->cpusetOptions & (1 << i)) names += (names.empty() ? "" : "|") + std::string(optionNames[i]);
        vq_syslog(LOG_DEBUG, "CPUSET_OPTIONS=%s", names.empty() ? "CPUSET_NO_OPTION" : names.c_str());
    } else {
        vq_syslog(LOG_DEBUG, "CPUSET_OPTIONS is not specified");
    }
    if (g & CPUSET_GIVEN_MAX_CPU_PER_NODE)
        vq_syslog(LOG_DEBUG, "MAX_CPU_PER_NODE=%d", o->maxCpuPerNode);
    else
        vq_syslog(LOG_DEBUG, "MAX_CPU_PER_NODE is not specified");
    vq_syslog(LOG_DEBUG, "%s",
              !(g & CPUSET_GIVEN_NODE_EX) ? "NODE_EX is not specified"
              : o->nodeEx > 0             ? "NODE_EX=y"
              : o->nodeEx == 0            ? "NODE_EX=n"
                                          : "NODE_EX=NULL");
}
