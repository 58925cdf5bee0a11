/*
 * Reads the sections of the shared file into sConf and the information record. The Resource,
 * NewIndex, HostType and HostModel readers share one path: openSection checks the first line
 * against a Frame, nextValues maps each value line onto the key list, and the reader checks the
 * values and stores them. do_Clusters walks its section by itself. The mapped values are heap
 * copies held by the key list, so they are released with freekeyval once a line is stored or
 * refused. A refused line is logged and dropped without failing its section.
 */
#include "base/conf/shared_sections.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "base/conf/conf_msg.h"
#include "base/conf/conf_records.h"
#include "base/conf/include_file.h"
#include "base/conf/line_reader.h"
#include "base/conf/resource_map.h"
#include "base/runtime/str_util.h"

namespace {

// NULL and an empty name both pass, so this says nothing about whether a name was given.
bool illegalName(const char *name) {
    return name != nullptr && strpbrk(name, VQ_ILLEGAL_NAME_CHARS) != nullptr;
}

// A key whose column is absent has a NULL value, and "-" in a present column gives an empty one.
// Both count as not given, so "-" under INTERVAL has the same effect as a title without INTERVAL.
bool given(const char *v) { return v != nullptr && v[0] != '\0'; }

// The in-section line reader of the shared file.
struct SectionLines {
    // The line count is the caller's own and advances with every line read, so messages and later
    // sections see the current position.
    FILE *fp;
    int *lineNum;
    const char *fileName;
    int includedFile;
    int sawInclude = 0;
    char *next() { return getNextLineFilterInclude(fp, lineNum, 1, fileName, &includedFile, &sawInclude); }
};

// What distinguishes the four section readers that share one frame.
struct Frame {
    // The tables below fill these fields by position, so a field added or moved here must be added
    // or moved in each of them.
    const char *fn;
    const char *firstWord;  // premature end of file right after Begin
    const char *endName;
    const char *horizWord;  // NULL: the horizontal form is read
    const char *skipName;
    const char *laterWord;  // premature end of file after the title
    // keyText and valueText are formats that get the function name, the file and the line number,
    // in that order; a new text must keep %s, %s and %d. The numbers select the same messages in
    // the catalogue.
    int keyMsg;
    const char *keyText;
    int valueMsg;
    const char *valueText;
};

// openSection recognises this frame by its address, so it has to be passed by reference; a copy
// would be treated as one of the other frames.
const Frame kResource = {
    "do_Resources", "resource",
    "resource",     "resource",
    "resource",     "resource",
    5086,           "%s: %s(%d): keyword line format error for section resource, ignoring section",
    5087,           "%s: %s(%d): values do not match keys for section resource, ignoring line"};
// The NULL horizWord makes openSection read the "KEY = value" form instead of refusing it, and
// also log an empty section.
const Frame kIndex = {
    "do_Index", "index",
    "newindex", nullptr,
    "newindex", "newindex",
    5062,       "%s: %s(%d): keyword line format error for section newindex; ignoring section",
    5063,       "%s: %s(%d): values do not match keys for section newindex; ignoring line"};
const Frame kHostType = {
    "do_HostTypes", "hostType",
    "HostType",     "HostType",
    "HostType",     "hostType",
    5070,           "%s: %s(%d): keyword line format error for section HostType, ignoring section",
    5071,           "%s: %s(%d): values do not match keys for section HostType, ignoring line"};
const Frame kHostModel = {"do_HostModels",
                          "hostModel",
                          "hostmodel",
                          "HostModel",
                          "HostModel",
                          "HostModel",
                          5078,
                          "%s: %s(%d): keyword line format error for section hostmodel, ignoring section",
                          5079,
                          "%s: %s(%d): values do not match keys for section hostmodel, ignoring line"};

// Lines means that the title was accepted and value lines follow. Done0 and Done1 mean that
// nothing is left for the reader to do and give its result, 0 or 1.
enum class Start { Lines, Done0, Done1 };

// Steps of the common frame up to the title; Lines when value lines follow.
// `required` names a key that must be a column (or NULL).
Start openSection(const Frame &f, SectionLines &in, confKeyEnt *keys, int requireAll, const char *required) {
    const char *file = in.fileName;
    char *line = in.next();
    if (line == nullptr) {
        logPrematureEOF_(f.fn, file, *in.lineNum, f.firstWord);
        return Start::Done0;
    }
    // A section without content gives 0, so on its own it does not set a found flag and
    // vq_readshared reports the section as missing or invalid.
    if (isSectionEnd(line, file, in.lineNum, f.endName)) {
        if (f.horizWord == nullptr)
            vq_syslog(LOG_WARNING, confMsg(23, 5061, "%s: %s(%d): empty section"), f.fn, file, *in.lineNum);
        return Start::Done0;
    }
    // An '=' anywhere in the first line marks the horizontal form. This is tested before keyMatch,
    // which would take the line for a title with unknown columns.
    if (strchr(line, '=') != nullptr) {
        if (f.horizWord == nullptr) {
            // All four keys are required here, and readHvalues reads through the End line. The
            // result is Done1 even when setIndex then refuses the index, because the section
            // itself was read.
            int rc = readHvalues(keys, line, in.fp, file, in.lineNum, 1, "newindex");
            if (rc < 0) return Start::Done0;
            setIndex(keys, file, *in.lineNum);
            return Start::Done1;
        }
        if (&f == &kResource)
            logHorizontalSection_(f.fn, file, *in.lineNum, f.horizWord);
        else
            skipHorizontalSection_(f.fn, in.fp, file, in.lineNum, f.horizWord, f.skipName);
        return Start::Done0;
    }
    bool ok = keyMatch(keys, line, requireAll) != 0;
    // Runs after keyMatch, which sets the positions. With requireAll 0 a title may leave out
    // columns, but without this one the reader would find a NULL name on every value line;
    // resourceLine, for one, passes it straight to strlen.
    if (ok && required != nullptr) ok = keys[LiC_checkKeywords(keys, required)].position != -1;
    if (!ok) {
        vq_syslog(LOG_ERR, confMsg(23, f.keyMsg, f.keyText), f.fn, file, *in.lineNum);
        // The title is logged before doSkipSection, whose reads reuse the buffer that line points
        // into.
        if (&f == &kResource) vq_syslog(LOG_ERR, "do_Resources: %s", line);
        doSkipSection(in.fp, in.lineNum, file, f.skipName);
        return Start::Done0;
    }
    return Start::Lines;
}

// The next value line mapped onto the keys: 1 mapped, 0 line dropped, -1
// end of section (result 1).
int nextValues(const Frame &f, SectionLines &in, confKeyEnt *keys) {
    char *line = in.next();
    if (line == nullptr) {
        // A premature end of file is logged but then handled like the End line: what was read
        // stays and the section reader returns 1. do_Clusters returns 0 in the same case.
        logPrematureEOF_(f.fn, in.fileName, *in.lineNum, f.laterWord);
        return -1;
    }
    if (isSectionEnd(line, in.fileName, in.lineNum, f.endName)) return -1;
    // With the title "RESOURCENAME TYPE", a line holding the single value "mem" has one value for
    // two columns, so it is refused and 0 returned. mapValues has then left every value NULL, and
    // the caller can go on to the next line without freeing anything.
    if (mapValues(keys, line) < 0) {
        vq_syslog(LOG_ERR, confMsg(23, f.valueMsg, f.valueText), f.fn, in.fileName, *in.lineNum);
        return 0;
    }
    return 1;
}

// Indexes into the key list of do_Resources; the order here and the order of its entries must stay
// the same.
enum ResKey { R_NAME, R_TYPE, R_INTERVAL, R_INCREASING, R_RELEASE, R_CONSUMABLE, R_DESCRIPTION };

// Checks one Resource line and defines the resource; false when it is
// dropped, or, with *abandon set, when the table cannot grow.
bool resourceLine(confKeyEnt *k, const char *file, int line, bool *abandon) {
    const char *fn = "do_Resources";
    // Set on every line, since openSection insists on the RESOURCENAME column. The string belongs
    // to the key list and is freed after this call, so the table keeps a copy.
    const char *name = k[R_NAME].val;
    vqInfo *info = sharedInfo_();
    // The longest accepted name has VQ_MAXNAMELEN - 1 characters, one less than setIndex accepts
    // for an index.
    if (strlen(name) >= VQ_MAXNAMELEN) {
        vq_syslog(LOG_ERR,
                  confMsg(23, 5088,
                          "%s: %s(%d): Resource name %s too long in section resource. Should be less than %d "
                          "characters,  ignoring line"),
                  fn, file, line, name, VQ_MAXNAMELEN);
        return false;
    }
    if (vq_isBuiltInExtRes(name)) {
        vq_syslog(LOG_WARNING,
                  "%s: %s(%d): Predefined external resource <%s> cannot be overridden. Ignoring line",
                  "do_Resource", file, line, name);
        return false;
    }
    if (strcmp(name, "slots") == 0 || strcmp(name, "maxslots") == 0) {
        vq_syslog(LOG_WARNING, "%s: %s(%d): Batch built-in resource <%s> cannot be defined. Ignoring line",
                  "do_Resource", file, line, name);
        return false;
    }
    const char *reserved = "%s: %s(%d): Resource name %s reserved or previously defined. Ignoring line";
    // These comparisons are exact, so "CPU" is not caught by this test.
    if (strcmp(name, "login") == 0 || strcmp(name, "swap") == 0 || strcmp(name, "idle") == 0 ||
        strcmp(name, "cpu") == 0) {
        vq_syslog(LOG_ERR, confMsg(23, 5254, reserved), fn, file, line, name);
        return false;
    }
    // The first definition of a name wins and later ones are dropped. setIndex differs: it
    // overrides an earlier dynamic resource.
    if (resNameDefined(name) >= 0) {
        vq_syslog(LOG_ERR, confMsg(23, 5089, reserved), fn, file, line, name);
        return false;
    }
    if (illegalName(name)) {
        vq_syslog(
            LOG_ERR,
            confMsg(
                23, 5090,
                "%s: %s(%d): illegal character (one of %s): in resource name:%s, section resource, ignoring "
                "line"),
            fn, file, line, VQ_ILLEGAL_NAME_CHARS, name);
        return false;
    }
    if (name[0] >= '0' && name[0] <= '9') {
        vq_syslog(LOG_ERR,
                  confMsg(23, 5091, "%s: %s(%d): Resource name <%s> begun with a digit is illegal; ignored"),
                  fn, file, line, name);
        return false;
    }
    // Growing may move the table, so the reference to the new entry is taken only afterwards.
    // Failure here is the one case that ends the whole section, not just the line.
    if (growResTable_() != 0) {
        logAllocFailed_(fn, "realloc");
        *abandon = true;
        return false;
    }
    // The entry is filled in place just past the last counted one. A return before nRes is raised
    // leaves it outside the table, and the next accepted line clears and reuses it.
    resItem &r = info->resTable[info->nRes];
    memset(&r, 0, sizeof r);
    mystrncpy(r.name, name, sizeof r.name);
    // Without a TYPE the resource is Boolean. The defaults stand unless one of the following
    // columns changes them.
    r.flags = RESF_GLOBAL;
    r.valueKind = VQ_RES_BOOLEAN;
    r.orderKind = VQ_ORDER_NA;
    r.param = 0;
    if (given(k[R_TYPE].val)) {
        int type = validType(k[R_TYPE].val);
        if (type < 0) {
            vq_syslog(LOG_ERR,
                      confMsg(23, 5092,
                              "%s: %s(%d): resource type <%s> for resource <%s> is not valid; ignoring "
                              "resource <%s> in "
                              "section resource"),
                      fn, file, line, k[R_TYPE].val, name, name);
            return false;
        }
        r.valueKind = type;
    }
    // Taken after TYPE is settled, since INCREASING, RELEASE and CONSUMABLE all depend on it.
    const bool numeric = r.valueKind == VQ_RES_NUMERIC;
    if (given(k[R_INTERVAL].val)) {
        // atoi stops at the first character that is not a digit: "60" gives 60, "0.5" gives 0 and
        // is refused, and text without a leading number gives 0 as well. An accepted interval is
        // what makes the resource dynamic, whatever its type.
        int interval = atoi(k[R_INTERVAL].val);
        if (interval < 1) {
            vq_syslog(
                LOG_ERR,
                confMsg(23, 5093,
                        "%s: %s(%d): INTERVAL <%s> for resource <%s> should be a integer greater than 0; "
                        "ignoring resource <%s> in section resource"),
                fn, file, line, k[R_INTERVAL].val, name, name);
            return false;
        }
        r.param = interval;
        r.flags |= RESF_DYNAMIC;
    }
    if (given(k[R_INCREASING].val)) {
        const char *v = k[R_INCREASING].val;
        // INCREASING is compulsory for a numeric resource, so "-" or a missing column drops the
        // line further down. For other types a value is logged and ignored while the resource is
        // kept, unlike RELEASE and CONSUMABLE, which drop a resource that is not numeric.
        if (numeric) {
            if (strcasecmp(v, "Y") == 0) {
                r.orderKind = VQ_ORDER_INCR;
            } else if (strcasecmp(v, "N") == 0) {
                r.orderKind = VQ_ORDER_DECR;
            } else {
                vq_syslog(
                    LOG_ERR,
                    confMsg(
                        23, 5094,
                        "%s: %s(%d): INCREASING <%s> for resource <%s> is not valid; ignoring resource <%s> "
                        "in section resource"),
                    fn, file, line, v, name, name);
                return false;
            }
        } else {
            vq_syslog(
                LOG_ERR,
                confMsg(
                    23, 5095,
                    "%s: %s(%d): INCREASING <%s> is not used by the resource <%s> with type <%s>; ignoring "
                    "INCREASING"),
                fn, file, line, v, name, r.valueKind == VQ_RES_BOOLEAN ? "BOOLEAN" : "STRING");
        }
    } else if (numeric) {
        vq_syslog(
            LOG_ERR,
            confMsg(
                23, 5096,
                "%s: %s(%d): No INCREASING specified for a numeric resource <%s>; ignoring resource <%s> in "
                "section resource"),
            fn, file, line, name, name);
        return false;
    }
    if (given(k[R_RELEASE].val)) {
        const char *v = k[R_RELEASE].val;
        if (!numeric) {
            vq_syslog(
                LOG_ERR,
                confMsg(
                    23, 5213,
                    "doresources:%s(%d): RELEASE cannot be defined for resource <%s> which isn't a numeric "
                    "resource; ignoring resource <%s> in section resource"),
                file, line, name, name);
            return false;
        }
        if (strcasecmp(v, "Y") == 0) {
            r.flags |= RESF_RELEASE;
        } else if (strcasecmp(v, "N") != 0) {
            vq_syslog(
                LOG_ERR,
                confMsg(
                    23, 5212,
                    "doresources:%s(%d): RELEASE defined for resource <%s> should be 'Y', 'y', 'N' or 'n' "
                    "not <%s>; ignoring resource <%s> in section resource"),
                file, line, name, v, name);
            return false;
        }
    } else if (numeric) {
        // A numeric resource without RELEASE gets the flag, so only an explicit "N" leaves it off.
        r.flags |= RESF_RELEASE;
    }
    if (given(k[R_CONSUMABLE].val)) {
        const char *v = k[R_CONSUMABLE].val;
        if (!numeric) {
            vq_syslog(LOG_ERR,
                      confMsg(23, 5215,
                              "%s: %s(%d): CONSUMABLE cannot be defined for resource <%s>. CONSUMABLE must "
                              "be a numeric "
                              "resource; ignoring resource <%s> in section Resource"),
                      "doresources", file, line, name, name);
            return false;
        }
        if (strcasecmp(v, "N") == 0) {
            // The flag has the negative sense: it is set for an explicit "N" and, further down,
            // for every resource that is not numeric. A numeric resource with "Y" or no value
            // stays without it.
            r.flags |= RESF_NOT_CONSUMABLE;
        } else if (strcasecmp(v, "Y") != 0) {
            vq_syslog(
                LOG_ERR,
                confMsg(23, 5214,
                        "%s: %s(%d): CONSUMABLE defined for resource <%s> should be 'Y', 'y', 'N' or 'n' not "
                        "<%s>; ignoring resource <%s> in section Resource"),
                "doresources", file, line, name, v, name);
            return false;
        }
    } else if (!numeric) {
        r.flags |= RESF_NOT_CONSUMABLE;
    }
    // Without a description the field stays empty from the memset above.
    if (k[R_DESCRIPTION].position != -1 && k[R_DESCRIPTION].val != nullptr)
        mystrncpy(r.description, k[R_DESCRIPTION].val, VQ_MAXDESCLEN + 1);
    // Only numeric resources with an interval are counted. For example, a numeric resource with
    // INTERVAL 60, INCREASING "Y" and nothing else ends with param 60, the global, dynamic and
    // release flags and increasing order, and raises both counts by one. A string resource with
    // the same interval is dynamic but not counted.
    if (numeric && r.param >= 1) {
        info->countB++;
        info->countA++;
    }
    // Raised last, once nothing can refuse the entry any more; this makes it part of the table.
    info->nRes++;
    return true;
}

}  // namespace

int do_Resources(FILE *fp, int *lineNum, const char *fileName, int includedFile) {
    confKeyEnt keys[] = {{"RESOURCENAME", nullptr, -1}, {"TYPE", nullptr, -1},    {"INTERVAL", nullptr, -1},
                         {"INCREASING", nullptr, -1},   {"RELEASE", nullptr, -1}, {"CONSUMABLE", nullptr, -1},
                         {"DESCRIPTION", nullptr, -1},  {nullptr, nullptr, -1}};
    SectionLines in{fp, lineNum, fileName, includedFile};
    Start s = openSection(kResource, in, keys, 0, "RESOURCENAME");
    if (s != Start::Lines) return s == Start::Done1 ? 1 : 0;
    int rc;
    while ((rc = nextValues(kResource, in, keys)) >= 0) {
        if (rc == 0) continue;
        bool abandon = false;
        // The result is not needed: a dropped line has been logged, and the section still gives 1
        // even if all its lines were dropped.
        resourceLine(keys, fileName, *lineNum, &abandon);
        freekeyval(keys);
        // The resources defined by earlier lines stay in the table although the section gives 0.
        if (abandon) return 0;
    }
    freekeyval(keys);
    return 1;
}

// Reads the list by position, in the order do_Index declares it: interval, increasing,
// description, name. On success the values are freed through release; on a refusal they are left
// to the caller.
int setIndex(confKeyEnt *keyList, const char *fileName, int lineNum) {
    const char *fn = "setIndex";
    vqInfo *info = sharedInfo_();
    const char *name = keyList[3].val != nullptr ? keyList[3].val : "";
    auto release = [keyList](int rc) {
        freekeyval(keyList);
        return rc;
    };
    if (strlen(name) >= VQ_MAXNAMELEN + 1) {
        vq_syslog(LOG_ERR,
                  confMsg(23, 5065, "%s: %s(%d): Name %s is too long (maximum is %d chars); ignoring index"),
                  fn, fileName, lineNum, name, VQ_MAXNAMELEN);
        return 0;
    }
    if (illegalName(name)) {
        vq_syslog(LOG_ERR, confMsg(23, 5066, "%s: %s(%d): illegal character (one of %s), ignoring index %s"),
                  fn, fileName, lineNum, VQ_ILLEGAL_NAME_CHARS, name);
        return 0;
    }
    int idx = resNameDefined(name);
    bool isNew = idx < 0;
    if (!isNew) {
        // Only a dynamic resource may be overridden. A static one of the same name keeps its
        // definition and the index is refused.
        if (!(info->resTable[idx].flags & RESF_DYNAMIC)) {
            vq_syslog(LOG_ERR, confMsg(23, 5067, "%s: %s(%d): Name %s is not a dynamic resource; ignored"),
                      fn, fileName, lineNum, name);
            return 0;
        }
        vq_syslog(LOG_ERR,
                  confMsg(23, 5068,
                          "%s: %s(%d): Name %s reserved or previously defined; overriding previous index "
                          "definition"),
                  fn, fileName, lineNum, name);
    } else {
        if (growResTable_() != 0) {
            logAllocFailed_(fn, "realloc");
            return 0;
        }
        // The first slot past the counted entries, valid only after the table has grown.
        idx = info->nRes;
    }
    resItem &r = info->resTable[idx];
    // Copied before the memset, so the name survives even if the value pointed into the entry
    // being cleared.
    std::string copy = name;
    memset(&r, 0, sizeof r);
    r.param = keyList[0].val != nullptr ? atoi(keyList[0].val) : 0;
    // Anything other than "y" or "Y", a missing value included, means decreasing order.
    // resourceLine is stricter and refuses an unknown word.
    r.orderKind =
        (keyList[1].val != nullptr && strcasecmp(keyList[1].val, "y") == 0) ? VQ_ORDER_INCR : VQ_ORDER_DECR;
    mystrncpy(r.description, keyList[2].val != nullptr ? keyList[2].val : "", VQ_MAXDESCLEN + 1);
    mystrncpy(r.name, copy.c_str(), sizeof r.name);
    r.valueKind = VQ_RES_NUMERIC;
    // Assigned as a whole, so an overridden resource loses the release and not-consumable flags it
    // may have had.
    r.flags = RESF_DYNAMIC | RESF_GLOBAL;
    // An overridden entry keeps its slot, so only a new one raises the counts.
    if (isNew) {
        info->nRes++;
        info->countB++;
        info->countA++;
    }
    return release(1);
}

int do_Index(FILE *fp, int *lineNum, const char *fileName, int includedFile) {
    confKeyEnt keys[] = {{"INTERVAL", nullptr, -1},
                         {"INCREASING", nullptr, -1},
                         {"DESCRIPTION", nullptr, -1},
                         {"NAME", nullptr, -1},
                         {nullptr, nullptr, -1}};
    SectionLines in{fp, lineNum, fileName, includedFile};
    // requireAll 1 makes all four columns compulsory in the title, so no separate required key is
    // passed.
    Start s = openSection(kIndex, in, keys, 1, nullptr);
    if (s != Start::Lines) {
        // After a horizontal section that setIndex refused, the list still holds its values; they
        // are freed here.
        freekeyval(keys);
        return s == Start::Done1 ? 1 : 0;
    }
    int rc;
    while ((rc = nextValues(kIndex, in, keys)) >= 0)
        if (rc == 1) setIndex(keys, fileName, *lineNum);
    freekeyval(keys);
    return 1;
}

int addHostType(const char *typeName, const char *fileName, int lineNum) {
    if (typeName == nullptr) return 0;
    vqInfo *info = sharedInfo_();
    if (info->nTypes >= KIO_MAX_TYPES) {
        vq_syslog(
            LOG_ERR,
            confMsg(23, 5075,
                    "%s: %s around line %d: Too many host types defined in section HostType. You can only "
                    "define up to %d host types; host type %s ignored"),
            "addHostType", fileName, lineNum, KIO_MAX_TYPES, typeName);
        return 0;
    }
    // The name is cut to the stored length before it is compared, so two long names that differ
    // only beyond VQ_MAXNAMELEN characters count as the same type. Comparing the full name would
    // let both in with identical stored text.
    char name[VQ_MAXNAMELEN + 1];
    mystrncpy(name, typeName, sizeof name);
    for (int i = 0; i < info->nTypes; ++i) {
        if (strcmp(info->hostTypes[i], name) == 0) {
            vq_syslog(LOG_ERR, confMsg(23, 5076, "%s: %s around line %d: host type %s multiply defined"),
                      "addHostType", fileName, lineNum, typeName);
            return 0;
        }
    }
    mystrncpy(info->hostTypes[info->nTypes++], name, sizeof name);
    return 1;
}

int do_HostTypes(FILE *fp, int *lineNum, const char *fileName, int includedFile) {
    confKeyEnt keys[] = {{"TYPENAME", nullptr, -1}, {nullptr, nullptr, -1}};
    SectionLines in{fp, lineNum, fileName, includedFile};
    Start s = openSection(kHostType, in, keys, 1, nullptr);
    // Both forms of an early end mean 0 here, since Done1 comes only from a horizontal NewIndex
    // section.
    if (s != Start::Lines) return 0;
    int rc;
    while ((rc = nextValues(kHostType, in, keys)) >= 0) {
        if (rc == 0) continue;
        if (illegalName(keys[0].val))
            vq_syslog(LOG_ERR,
                      confMsg(23, 5072, "%s: %s(%d): illegal character (one of %s), ignoring type %s"),
                      "do_HostTypes", fileName, *lineNum, VQ_ILLEGAL_NAME_CHARS, keys[0].val);
        else
            addHostType(keys[0].val, fileName, *lineNum);
        freekeyval(keys);
    }
    freekeyval(keys);
    return 1;
}

// Adds one entry per model and architecture pair. Only the architecture must be unique, so the
// same model name may appear in several entries.
int addHostModel(const char *model, const char *arch, const char *fileName, int lineNum, float factor) {
    if (model == nullptr) return 0;
    vqInfo *info = sharedInfo_();
    if (info->nModels >= KIO_MAX_MODELS) {
        vq_syslog(
            LOG_ERR,
            confMsg(23, 5084,
                    "%s: %s around line %d: Too many host models defined in section HostModel. You can only "
                    "define up to %d host models; host model %s ignored"),
            "addHostModel", fileName, lineNum, 1024, model);
        return 0;
    }
    char archName[VQ_MAXARCHLEN + 1] = "";
    // A NULL architecture is stored as an empty string and skips the duplicate test, so any number
    // of models may go without one.
    if (arch != nullptr) {
        mystrncpy(archName, arch, sizeof archName);
        for (int i = 0; i < info->nModels; ++i) {
            if (strcmp(info->archNames[i], archName) == 0) {
                vq_syslog(
                    LOG_ERR,
                    confMsg(
                        23, 5085,
                        "%s: %s around line %d: Duplicate host architecture type found in section HostModel. "
                        "Architecture type must be unique; host model %s ignored"),
                    "addHostModel", fileName, lineNum, model);
                return 0;
            }
        }
    }
    // The same index is used in hostModels, archNames and cpuFactors, which must be filled
    // together for each entry.
    int i = info->nModels++;
    mystrncpy(info->hostModels[i], model, VQ_MAXNAMELEN + 1);
    mystrncpy(info->archNames[i], archName, sizeof archName);
    info->cpuFactors[i] = factor;
    return 1;
}

int do_HostModels(FILE *fp, int *lineNum, const char *fileName, int includedFile) {
    confKeyEnt keys[] = {{"MODELNAME", nullptr, -1},
                         {"CPUFACTOR", nullptr, -1},
                         {"ARCHITECTURE", nullptr, -1},
                         {nullptr, nullptr, -1}};
    SectionLines in{fp, lineNum, fileName, includedFile};
    Start s = openSection(kHostModel, in, keys, 0, "MODELNAME");
    if (s != Start::Lines) return 0;
    const char *fn = "do_HostModels";
    int rc;
    while ((rc = nextValues(kHostModel, in, keys)) >= 0) {
        if (rc == 0) continue;
        const char *model = keys[0].val;
        const char *factorText = keys[1].val;
        // The title may omit CPUFACTOR, but each line then fails here, so the column is needed in
        // practice. "-" fails too, because atof of an empty string is 0, while "2.5" passes.
        if (factorText == nullptr || !isanumber_(factorText) || atof(factorText) <= 0.0) {
            vq_syslog(LOG_ERR,
                      confMsg(23, 5080, "%s: %s(%d): Bad cpuFactor for host model %s, ignoring line"), fn,
                      fileName, *lineNum, model);
        } else if (illegalName(model)) {
            vq_syslog(LOG_ERR,
                      confMsg(23, 5081, "%s: %s(%d): illegal character (one of %s), ignoring model %s"), fn,
                      fileName, *lineNum, VQ_ILLEGAL_NAME_CHARS, model);
        } else {
            const float factor = static_cast<float>(atof(factorText));
            // A group gives one entry per word: the values PC 2.5 (a1 a2) add PC twice with factor
            // 2.5, once for a1 and once for a2. If a1 is already taken, only that entry is refused
            // and a2 is still added. Without an architecture the model gets a single entry.
            if (given(keys[2].val)) {
                std::string arch = keys[2].val;
                char *cursor = arch.data();
                char *word;
                while ((word = getNextWord_(&cursor)) != nullptr) {
                    std::string w = word;
                    addHostModel(model, w.c_str(), fileName, *lineNum, factor);
                }
            } else {
                addHostModel(model, nullptr, fileName, *lineNum, factor);
            }
        }
        freekeyval(keys);
    }
    freekeyval(keys);
    return 1;
}

int do_Clusters(FILE *fp, int *lineNum, const char *fileName, int includedFile) {
    const char *fn = "do_Clusters";
    confKeyEnt keys[] = {{"CLUSTERNAME", nullptr, -1}, {"SERVERS", nullptr, -1}, {nullptr, nullptr, -1}};
    SectionLines in{fp, lineNum, fileName, includedFile};
    char *line = in.next();
    if (line == nullptr) {
        logPrematureEOF_(fn, fileName, *lineNum, "cluster");
        return 0;
    }
    if (isSectionEnd(line, fileName, lineNum, "cluster")) return 0;
    if (strchr(line, '=') != nullptr) {
        skipHorizontalSection_(fn, fp, fileName, lineNum, "cluster", "cluster");
        return 0;
    }
    if (!keyMatch(keys, line, 0)) {
        vq_syslog(
            LOG_ERR,
            confMsg(23, 5171, "%s: %s(%d): keyword line format error for section cluster; ignoring section"),
            fn, fileName, *lineNum);
        doSkipSection(fp, lineNum, fileName, "cluster");
        return 0;
    }
    // Tested apart from keyMatch so that a missing CLUSTERNAME gets its own message; SERVERS may
    // be left out.
    if (keys[0].position == -1) {
        vq_syslog(LOG_ERR,
                  confMsg(23, 5172,
                          "%s: %s(%d): keyword line: key %s is missing in section cluster; ignoring section"),
                  fn, fileName, *lineNum, "CLUSTERNAME");
        doSkipSection(fp, lineNum, fileName, "cluster");
        return 0;
    }
    while ((line = in.next()) != nullptr) {
        if (isSectionEnd(line, fileName, lineNum, "cluster")) return 1;
        if (mapValues(keys, line) < 0) {
            vq_syslog(
                LOG_ERR,
                confMsg(23, 5173, "%s: %s(%d): values do not match keys for section cluster, ignoring line"),
                fn, fileName, *lineNum);
            continue;
        }
        const char *name = keys[0].val;
        // The first cluster of a name wins. The comparison is exact, so names differing only in
        // case are separate clusters.
        if (isInlist(sConf->clusterNames, name, sConf->numCls)) {
            vq_syslog(LOG_ERR, confMsg(23, 5174, "%s: %s around line %d: Ignoring duplicate cluster %s"), fn,
                      fileName, *lineNum, name);
            freekeyval(keys);
            continue;
        }
        // Both arrays grow by one slot, from 2 to 3 when two clusters are known. Each new pointer
        // is stored as soon as its own call succeeds, so a failure of the second leaves sConf with
        // valid arrays and an unchanged count.
        size_t n = static_cast<size_t>(sConf->numCls) + 1;
        auto **names = static_cast<char **>(myrealloc(sConf->clusterNames, n * sizeof(char *)));
        if (names != nullptr) sConf->clusterNames = names;
        auto **servers =
            names != nullptr ? static_cast<char **>(myrealloc(sConf->servers, n * sizeof(char *))) : nullptr;
        if (servers != nullptr) sConf->servers = servers;
        // Each step runs only if the one before succeeded, so a NULL serverCopy stands for a
        // failure anywhere in the chain, and nameCopy is the only string that may need freeing. A
        // missing SERVERS value is stored as an empty string, not as NULL.
        char *nameCopy = servers != nullptr ? strdup(name) : nullptr;
        char *serverCopy = nameCopy != nullptr ? strdup(keys[1].val != nullptr ? keys[1].val : "") : nullptr;
        if (serverCopy == nullptr) {
            free(nameCopy);
            logAllocFailed_(servers == nullptr ? "myrealloc" : "malloc", "malloc");
            freekeyval(keys);
            return 0;
        }
        sConf->clusterNames[sConf->numCls] = nameCopy;
        sConf->servers[sConf->numCls] = serverCopy;
        // Raised only after both strings are in place, because vq_readshared frees exactly numCls
        // entries of each array.
        sConf->numCls++;
        freekeyval(keys);
    }
    // Reached only when the file ends before the End line. The clusters stored so far remain, but
    // the result 0 leaves the found flag unset by this section.
    logPrematureEOF_(fn, fileName, *lineNum, "cluster");
    freekeyval(keys);
    return 0;
}
