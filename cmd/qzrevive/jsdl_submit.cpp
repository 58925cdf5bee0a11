/*
 * Turns a JSDL job description, an XML document, into the words of a qzpost command line and has
 * the option parser fill the submit request from them. vqb_jsdl2submit picks the option template
 * and calls convert, which parses the document, checks its root and walks the tree with the
 * handlers of Conv. The handlers collect option words, command text and resource terms in the
 * Conv, or print a message and return a refusal that ends the walk. Only after a complete walk do
 * the words move to gKept and reach the parser. The request then points into gKept, so a second
 * conversion or resetJsdl_ invalidates those pointers.
 */
#include "cmd/qzrevive/jsdl_submit.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlversion.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/option_scanner.h"
#include "base/runtime/units.h"
#include "batch/submit/sub_options.h"
#include "batch/submit/submit_rec.h"
#include "cmd/qzrevive/invoker_file.h"

namespace {

const char *M(int set, int num, const char *text) { return _i18n_msg_get(vq_catd, set, num, text); }

// Used when the caller passes a null template or the word DEFAULT. An option that a handler starts
// to emit has to be known to the template in use, since the words go through the same parser as a
// typed command line.
const char kOwnTemplate[] =
    "E:T:app:a:wa:wt:w:f:k:R:m:J:Lp:L:u:is:i:oo:o:extsched:ext:eo:e:Zs|n:q:b:t:sla:sp:s:c:v:p:W:F:D:S:C:M:O:U:P:"
    "Ip|Is|I|r|H|x|N|B|h|V|G:X:K|g:jsdl_strict:jsdl:";

// Results of the handlers.
const int kOk = 0, kRefused = 1, kNoMem = 2;

// Message kinds.
enum { kUnknown = 1, kNoMapping = 2, kNotSupported = 3, kDepends = 4, kRelated = 5, kBadValue = 6, kNull = 7,
       kNotJsdl = 21 };

// Resource requirement slots.
enum { kReqAll = 0, kSelect = 1, kOrder = 2, kRusage = 3, kSpan = 4, kSame = 5, kRaw = 6, kSlots = 7 };
// Indexed by the slot numbers above, so both lists must keep the same order. kRaw has no name here
// because its text goes into the requirement string without brackets.
const char *const kSectionNames[] = {"", "select", "order", "rusage", "span", "same"};

// Longest text of a message (the area holds 256 bytes with the terminator
// and the room the formats take).
const size_t kMsgArea = 256;

// What one document leaves: the words handed to the option parser (the
// record points into them) and the command line.
struct JsdlState {
    // Owns the characters that argv points at. Adding, removing or changing a word after argv is
    // built can leave those pointers dangling.
    std::vector<std::string> words;
    // One pointer per word and a null entry at the end, which the word count given to the parser
    // leaves out.
    std::vector<char *> argv;
    // A separate copy of the command line, to which the request's command points when the parser
    // set none itself.
    std::string command;
};
// Shared by the whole process and holding one document at a time, so two requests converted one
// after the other cannot both keep using their texts.
JsdlState gKept;

// One conversion.
struct Conv {
    // The path as the request gives it, used only to start the messages.
    std::string doc;
    // When false, the extension sections under the root are refused as unknown elements, not
    // skipped.
    bool allowExt = false;
    // Program name first, then options and their values as separate words, in document order
    // except for -R, which follows the walk, and the command, which comes last.
    std::vector<std::string> opts;
    std::string cmdLine;
    // Tells whether an Executable has been seen. It is kept apart from cmdLine because an empty
    // text does not show that.
    bool haveCmd = false;
    // Terms gathered per slot during the walk and joined by assembleReq. The handlers fill the
    // select, span and raw slots.
    std::string req[kSlots];

    static const char *name(xmlNodePtr n) { return reinterpret_cast<const char *>(n->name); }

    // Matches on the namespace address as well as the local name, so the prefix chosen in the
    // document does not matter and an element without a namespace never matches. A null node gives
    // false, which lets callers pass the result of afterFirstChild unchecked.
    static bool isElement(xmlNodePtr n, const char *ns, const char *local) {
        return n != nullptr && n->type == XML_ELEMENT_NODE && n->ns != nullptr && n->ns->href != nullptr &&
               strcmp(reinterpret_cast<const char *>(n->ns->href), ns) == 0 && strcmp(name(n), local) == 0;
    }
    bool core(xmlNodePtr n, const char *local) const { return isElement(n, JSDL_NS_CORE, local); }
    bool posix(xmlNodePtr n, const char *local) const { return isElement(n, JSDL_NS_POSIX, local); }
    bool ext(xmlNodePtr n, const char *local) const { return isElement(n, JSDL_NS_EXT, local); }

    // The text of the first child node, or null.
    static const char *value(xmlNodePtr n) {
        // Only the first child counts. For an indented element with nested elements that is the
        // whitespace ahead of them, so the result is not null there; an element with no children
        // at all gives null.
        return n != nullptr && n->children != nullptr ? reinterpret_cast<const char *>(n->children->content)
                                                      : nullptr;
    }

    // Prints one diagnostic and returns kRefused, so that a handler can report and leave with a
    // single return. The meaning of `a` and `b` depends on the kind: they fill the places of its
    // format in order.
    int message(int kind, xmlNodePtr n, const char *a = "", const char *b = "") const {
        // snprintf cuts the message text at 255 characters, which bounds long element names and
        // values. The document name is printed separately below and is not cut.
        char text[kMsgArea];
        switch (kind) {
            case kUnknown:
                snprintf(text, sizeof text, M(37, 5942, "Unknown element:'%s'"), a);
                break;
            case kNoMapping:
                snprintf(text, sizeof text, M(37, 5943, "Element:'%s' has no mapping in VQD"), a);
                break;
            case kNotSupported:
                snprintf(text, sizeof text, M(37, 5944, "'%s' is not supported on element '%s'"), a, b);
                break;
            case kDepends:
                snprintf(text, sizeof text,
                         M(37, 5945,
                           "Element '%s' depends on element '%s'. You must define both elements in the JSDL file"),
                         a, b);
                break;
            case kRelated:
                snprintf(text, sizeof text, M(37, 5946, "Incorrect values specified for related elements '%s' and '%s'"),
                         a, b);
                break;
            case kBadValue:
                snprintf(text, sizeof text,
                         M(37, 5947, "The job cannot run as specified. '%s' is an incorrect value under the current context"),
                         a);
                break;
            case kNull:
                snprintf(text, sizeof text, "%s", M(37, 5948, "NULL value is not allowed"));
                break;
            // Reached by kNotJsdl. It prints by itself because there is no element whose line
            // could be named.
            default:
                snprintf(text, sizeof text, "%s",
                         M(37, 5949,
                           "Not a valid JSDL document. Check the JSDL file for compliance with the current JSDL "
                           "specification and extensions"));
                fprintf(stderr, M(37, 5941, "%s:Setting error:%s"), doc.c_str(), text);
                return kRefused;
        }
        fprintf(stderr, M(37, 5940, "%s:%d:Parsing error:%s"), doc.c_str(), n != nullptr ? static_cast<int>(xmlGetLineNo(n)) : 0,
                text);
        return kRefused;
    }
    int unknown(xmlNodePtr n) const { return message(kUnknown, n, name(n)); }
    int noMapping(xmlNodePtr n) const { return message(kNoMapping, n, name(n)); }

    // 1 after message 7 when the element has no value.
    int checkNullValue(xmlNodePtr n) const { return value(n) == nullptr ? message(kNull, n) : kOk; }

    // Copies the text, so the words stay valid after the XML tree is freed.
    void option(const char *opt) { opts.emplace_back(opt); }
    void option(const char *opt, const char *val) {
        opts.emplace_back(opt);
        opts.emplace_back(val);
    }
    // "-X value" of an element whose value is required.
    int valueOption(xmlNodePtr n, const char *opt) {
        if (checkNullValue(n) != kOk) return kRefused;
        option(opt, value(n));
        return kOk;
    }
    // Only the exact text "true" counts. "1", "TRUE" or a value with blanks around it reads as
    // false, and the callers then add no option, without a message.
    static bool isTrue(xmlNodePtr n) {
        const char *v = value(n);
        return v != nullptr && strcmp(v, "true") == 0;
    }
    // Joins the pieces with one blank and takes them as they stand, without quoting: Executable
    // "a.out" and Argument "-v" give "a.out -v".
    void appendCmdline(const char *text) {
        if (haveCmd) cmdLine += ' ';
        cmdLine += text;
        haveCmd = true;
    }
    // Terms of a slot are joined so that they must hold together: osname "LINUX" followed by a
    // memory bound gives "osname==LINUX && mem>512.0".
    void reqStrcat(const char *term, const char *op, const std::string &val, int slot) {
        std::string &s = req[slot];
        if (!s.empty()) s += " && ";
        s += term;
        s += op;
        s += val;
    }
    // Puts the filled slots in the order of their numbers and the raw text last. With a select
    // term, ptile 4 and a raw text "rusage[mem=100]" the result is "select[mem>512.0]
    // span[ptile=4] rusage[mem=100]". It is empty when no slot was filled.
    std::string assembleReq() const {
        std::string all;
        for (int slot = kSelect; slot <= kSame; slot++) {
            if (req[slot].empty()) continue;
            if (!all.empty()) all += ' ';
            all += std::string(kSectionNames[slot]) + "[" + req[slot] + "]";
        }
        if (!req[kRaw].empty()) {
            if (!all.empty()) all += ' ';
            all += req[kRaw];
        }
        return all;
    }

    // ---- handlers ----

    int jobDefinition(xmlNodePtr root) {
        // The same walk recurs in the handlers below: whitespace and comments between the elements
        // are nodes too and are skipped by type, and the first child that is refused ends the
        // conversion.
        for (xmlNodePtr c = root->children; c != nullptr; c = c->next) {
            if (c->type != XML_ELEMENT_NODE) continue;
            int rc;
            if (core(c, "JobDescription"))
                rc = jobDescription(c);
            else if (ext(c, "SchedulerParams") && allowExt)
                rc = schedulerParams(c);
            else if (ext(c, "NotificationParams") && allowExt)
                rc = notificationParams(c);
            else if (ext(c, "RuntimeParams") && allowExt)
                rc = runtimeParams(c);
            else
                rc = unknown(c);
            if (rc != kOk) return rc;
        }
        // Built after the loop because both the Resources element and the SchedulerParams
        // extension add to the requirements, in whichever order they appear. They thus share a
        // single -R option.
        const std::string r = assembleReq();
        if (!r.empty()) option("-R", r.c_str());
        return kOk;
    }

    // The four known sections may come in any order and may repeat; each one is handled where it
    // stands.
    int jobDescription(xmlNodePtr e) {
        for (xmlNodePtr c = e->children; c != nullptr; c = c->next) {
            if (c->type != XML_ELEMENT_NODE) continue;
            int rc;
            if (core(c, "JobIdentification"))
                rc = jobIdentification(c);
            else if (core(c, "Application"))
                rc = application(c);
            else if (core(c, "Resources"))
                rc = resources(c);
            else if (core(c, "DataStaging"))
                rc = dataStaging(c);
            else
                rc = unknown(c);
            if (rc != kOk) return rc;
        }
        return kOk;
    }

    // Description is accepted and dropped, while JobAnnotation has no matching option and refuses
    // the whole document.
    int jobIdentification(xmlNodePtr e) {
        for (xmlNodePtr c = e->children; c != nullptr; c = c->next) {
            if (c->type != XML_ELEMENT_NODE) continue;
            int rc = kOk;
            if (core(c, "JobName"))
                rc = valueOption(c, "-J");
            else if (core(c, "Description"))
                continue;
            else if (core(c, "JobAnnotation"))
                rc = noMapping(c);
            else if (core(c, "JobProject"))
                rc = valueOption(c, "-P");
            else
                rc = unknown(c);
            if (rc != kOk) return rc;
        }
        return kOk;
    }

    // Builds one -app value from name and version: "solver" and "6.2" give "solver 6.2". The
    // option is added after the loop, once the version has had its chance to join the name.
    int application(xmlNodePtr e) {
        std::string app;
        bool haveApp = false;
        for (xmlNodePtr c = e->children; c != nullptr; c = c->next) {
            if (c->type != XML_ELEMENT_NODE) continue;
            int rc = kOk;
            if (core(c, "ApplicationName")) {
                if ((rc = checkNullValue(c)) == kOk) {
                    app = value(c);
                    haveApp = true;
                }
            } else if (core(c, "ApplicationVersion")) {
                // haveApp is set as the children are walked, so ApplicationVersion must stand
                // after ApplicationName, not just beside it.
                if (!haveApp)
                    rc = message(kDepends, c, name(c), "ApplicationName");
                else if ((rc = checkNullValue(c)) == kOk)
                    app = app + " " + value(c);
            } else if (core(c, "Description")) {
                continue;
            } else if (posix(c, "POSIXApplication")) {
                rc = posixApplication(c);
            } else {
                rc = unknown(c);
            }
            if (rc != kOk) return rc;
        }
        if (haveApp) option("-app", app.c_str());
        return kOk;
    }

    // Limits and files become options, the executable and its arguments the command line, and the
    // working directory and variables changes to this process's environment.
    int posixApplication(xmlNodePtr e) {
        // Limit values are handed on as written; no unit is converted here.
        static const struct {
            const char *element;
            const char *opt;
        } kLimits[] = {{"WallTimeLimit", "-W"},   {"FileSizeLimit", "-F"},      {"CoreDumpLimit", "-C"},
                       {"DataSegmentLimit", "-D"}, {"MemoryLimit", "-M"},        {"StackSizeLimit", "-S"},
                       {"CPUTimeLimit", "-c"},     {"ProcessCountLimit", "-p"},  {"VirtualMemoryLimit", "-v"},
                       {"ThreadCountLimit", "-T"}};
        // Known to the format but without an option. They are listed so that the message says
        // there is no mapping and does not call them unknown.
        static const char *const kUnmapped[] = {"LockedMemoryLimit", "OpenDescriptorsLimit", "PipeSizeLimit",
                                                "UserName", "GroupName"};
        static const struct {
            const char *element;
            const char *opt;
        } kFiles[] = {{"Input", "-i"}, {"Output", "-o"}, {"Error", "-e"}};
        for (xmlNodePtr c = e->children; c != nullptr; c = c->next) {
            if (c->type != XML_ELEMENT_NODE) continue;
            // Comes before the name is looked at, so an empty element is refused with the null
            // message even when its name is unknown.
            if (checkNullValue(c) != kOk) return kRefused;
            bool known = false;
            int rc = kOk;
            for (const auto &l : kLimits)
                if (posix(c, l.element)) {
                    known = true;
                    rc = valueOption(c, l.opt);
                }
            for (const char *u : kUnmapped)
                if (posix(c, u)) {
                    known = true;
                    rc = noMapping(c);
                }
            for (const auto &f : kFiles)
                if (posix(c, f.element)) {
                    known = true;
                    if ((rc = checkNullValue(c)) != kOk) break;
                    // A path relative to a named file system cannot be expressed in the option, so
                    // the attribute's mere presence refuses the element, whatever its value.
                    if (xmlHasProp(c, BAD_CAST "filesystemName") != nullptr)
                        rc = message(kNotSupported, c, "filesystemName", name(c));
                    else
                        option(f.opt, value(c));
                }
            // An element found in one of the tables is finished here; without this it would fall
            // through to the chain below and be refused as unknown.
            if (known) {
                if (rc != kOk) return rc;
                continue;
            }
            if (posix(c, "Executable")) {
                if ((rc = checkNullValue(c)) == kOk) appendCmdline(value(c));
            } else if (posix(c, "Argument")) {
                // An Argument counts only once an Executable has opened the command line, so the
                // order in the document matters.
                if ((rc = checkNullValue(c)) == kOk && haveCmd) appendCmdline(value(c));
            } else if (posix(c, "WorkingDirectory")) {
                if ((rc = checkNullValue(c)) != kOk) return rc;
                // The directory travels as an environment variable, not as an option word.
                if (xmlHasProp(c, BAD_CAST "filesystemName") != nullptr)
                    rc = message(kNotSupported, c, "filesystemName", name(c));
                else
                    setVariable("VQB_JOB_LONG_CWD", value(c));
            } else if (posix(c, "Environment")) {
                if ((rc = checkNullValue(c)) != kOk) return rc;
                // xmlGetProp returns a copy that the caller must release with xmlFree. An
                // Environment element without a name attribute is passed over.
                xmlChar *var = xmlGetProp(c, BAD_CAST "name");
                if (var != nullptr) {
                    setVariable(reinterpret_cast<const char *>(var), value(c));
                    xmlFree(var);
                }
            } else {
                rc = unknown(c);
            }
            if (rc != kOk) return rc;
        }
        return kOk;
    }

    // The job's environment variable; the assignment is cut at 2047
    // characters.
    static void setVariable(const char *var, const char *val) {
        // Covers name, equals sign and value together: a name of 4 characters leaves 2042 for the
        // value.
        const size_t room = 2047;
        const size_t nameLen = strlen(var);
        // setenv rejects an empty name or one with an equals sign, and a name that fills the room
        // leaves no place for a value. Such variables are skipped without a message.
        if (nameLen == 0 || strchr(var, '=') != nullptr || nameLen + 1 >= room) return;
        std::string v(val);
        if (nameLen + 1 + v.size() > room) v.resize(room - nameLen - 1);
        // Replaces an existing variable and takes effect at once, during the walk. It therefore
        // stays set even if a later element refuses the document.
        setenv(var, v.c_str(), 1);
    }

    // Turns bounds into select terms and the CPU counts into -n and a ptile term. Individual and
    // total memory elements feed the same term, so giving both yields two conditions joined by
    // "&&".
    int resources(xmlNodePtr e) {
        // The three counts depend on one another and may come in any order, so the loop only
        // remembers their elements and setCPUCount weighs them afterwards. Of a repeated element
        // the last one counts.
        xmlNodePtr perHost = nullptr, hosts = nullptr, total = nullptr;
        for (xmlNodePtr c = e->children; c != nullptr; c = c->next) {
            if (c->type != XML_ELEMENT_NODE) continue;
            int rc = kOk;
            if (core(c, "CandidateHosts"))
                rc = candidateHosts(c);
            else if (core(c, "FileSystem"))
                rc = noMapping(c);
            else if (core(c, "ExclusiveExecution")) {
                if ((rc = checkNullValue(c)) == kOk && isTrue(c)) option("-x");
            } else if (core(c, "OperatingSystem"))
                rc = operatingSystem(c);
            else if (core(c, "CPUArchitecture"))
                rc = cpuArchitecture(c);
            else if (core(c, "IndividualCPUSpeed"))
                rc = rangeType(c, "cpuspeed", 1048576.0);
            else if (core(c, "IndividualNetworkBandwidth"))
                rc = rangeType(c, "bandwidth", 1048576.0);
            else if (core(c, "IndividualPhysicalMemory") || core(c, "TotalPhysicalMemory"))
                rc = rangeType(c, "mem", memoryDivisor());
            else if (core(c, "IndividualVirtualMemory") || core(c, "TotalVirtualMemory"))
                rc = rangeType(c, "swp", memoryDivisor());
            else if (core(c, "IndividualCPUCount"))
                perHost = c;
            else if (core(c, "TotalCPUCount"))
                total = c;
            else if (core(c, "TotalResourceCount"))
                hosts = c;
            else if (core(c, "IndividualCPUTime") || core(c, "IndividualDiskSpace") || core(c, "TotalCPUTime") ||
                     core(c, "TotalDiskSpace"))
                rc = noMapping(c);
            else
                rc = unknown(c);
            if (rc != kOk) return rc;
        }
        // Also called when no count was given; null elements read as 0 and then nothing is added.
        return setCPUCount(perHost, hosts, total);
    }

    // 1024 to the power of the unit for limits; 1048576 without one.
    static double memoryDivisor() {
        // Unit 2 gives 1048576 and unit 3 gives 1073741824. A unit outside 1 to 7 falls back to
        // 1048576.
        if (unifiedUnit < 1 || unifiedUnit > 7) return 1048576.0;
        return std::pow(1024.0, unifiedUnit);
    }

    // Gathers the host names into one -m value separated by blanks, such as "hostA hostB".
    // Children other than HostName are passed over here, where most other handlers refuse them.
    int candidateHosts(xmlNodePtr e) {
        std::string list;
        for (xmlNodePtr c = e->children; c != nullptr; c = c->next) {
            if (!core(c, "HostName")) continue;
            if (checkNullValue(c) != kOk) return kRefused;
            if (!list.empty()) list += ' ';
            list += value(c);
        }
        option("-m", list.c_str());
        return kOk;
    }

    // The value of the node that follows the element's first child node.
    static xmlNodePtr afterFirstChild(xmlNodePtr e) {
        // Relies on an indented document, in which the first child is the line break and the
        // second the nested element. The result is null when there is no second child.
        return e->children != nullptr ? e->children->next : nullptr;
    }

    // Name and version become separate select terms. The name sits one level deeper, inside
    // OperatingSystemType, while the version is the element's own text.
    int operatingSystem(xmlNodePtr e) {
        for (xmlNodePtr c = e->children; c != nullptr; c = c->next) {
            if (c->type != XML_ELEMENT_NODE) continue;
            // For OperatingSystemType this sees only the text ahead of the nested element; the
            // name itself is checked further down.
            if (checkNullValue(c) != kOk) return kRefused;
            if (core(c, "OperatingSystemType")) {
                xmlNodePtr n = afterFirstChild(c);
                if (core(n, "OperatingSystemName")) {
                    if (checkNullValue(n) != kOk) return kRefused;
                    reqStrcat("osname", "==", value(n), kSelect);
                }
            } else if (core(c, "OperatingSystemVersion")) {
                reqStrcat("osver", "==", value(c), kSelect);
            } else if (core(c, "Description")) {
                continue;
            } else {
                return unknown(c);
            }
        }
        return kOk;
    }

    // CPUArchitectureName is the only child accepted, and each occurrence adds a cpuarch term of
    // its own.
    int cpuArchitecture(xmlNodePtr e) {
        for (xmlNodePtr c = e->children; c != nullptr; c = c->next) {
            if (c->type != XML_ELEMENT_NODE) continue;
            if (checkNullValue(c) != kOk) return kRefused;
            if (!core(c, "CPUArchitectureName")) return unknown(c);
            reqStrcat("cpuarch", "==", value(c), kSelect);
        }
        return kOk;
    }

    // Writes one comparison for a bounded quantity. A LowerBoundedRange of 2147483648 with divisor
    // 1048576 gives "mem>2048.0". When several bounds are given the last one replaces the others,
    // and with none no term is added.
    int rangeType(xmlNodePtr e, const char *term, double divisor) {
        const char *op = nullptr;
        double v = 0;
        for (xmlNodePtr c = e->children; c != nullptr; c = c->next) {
            if (c->type != XML_ELEMENT_NODE) continue;
            if (checkNullValue(c) != kOk) return kRefused;
            if (core(c, "UpperBoundedRange"))
                op = "<";
            else if (core(c, "LowerBoundedRange"))
                op = ">";
            else if (core(c, "Exact"))
                op = "==";
            else
                return unknown(c);
            // atof yields 0 for text that does not start with a number, so such a value becomes a
            // bound of 0.0.
            v = atof(value(c)) / divisor;
        }
        // A null operator means that no bound was found; v alone could not tell this from a bound
        // of 0.
        if (op != nullptr) {
            char text[64];
            snprintf(text, sizeof text, "%.1f", v);
            reqStrcat(term, op, text, kSelect);
        }
        return kOk;
    }

    // The Exact value of a counting element (0: absent). kOk or kRefused.
    int countOf(xmlNodePtr e, long long *out) {
        *out = 0;
        if (e == nullptr) return kOk;
        for (xmlNodePtr c = e->children; c != nullptr; c = c->next) {
            if (c->type != XML_ELEMENT_NODE) continue;
            if (core(c, "Exact")) {
                if (checkNullValue(c) != kOk) return kRefused;
                // Read whole, not as an int: a count past the int range must
                // reach the -n word as written, for the option to refuse it.
                *out = strtoll(value(c), nullptr, 10);
                // strtoll clamps at the ends of its range, so a very large negative count arrives
                // as exactly LLONG_MIN, and dividing that by -1 would overflow. One higher, the
                // quotient still fits.
                if (*out == LLONG_MIN) *out = LLONG_MIN + 1;  // keeps total / hosts defined
            } else if (core(c, "UpperBoundedRange") || core(c, "LowerBoundedRange") || core(c, "Range")) {
                return message(kNotSupported, c, name(e), name(c));
            } else {
                return unknown(c);
            }
        }
        return kOk;
    }

    // Derives the task count and the tasks per host from whichever counts are given, 0 meaning
    // absent. 4 per host on 3 hosts give "-n 12" and "ptile=4"; a total of 10 on 4 hosts gives "-n
    // 10" and "ptile=2"; 4 per host alone gives "-n 4" and "ptile=4". A total or a host count
    // alone sets -n only.
    int setCPUCount(xmlNodePtr perHostEl, xmlNodePtr hostsEl, xmlNodePtr totalEl) {
        long long perHost = 0, hosts = 0, total = 0;
        if (totalEl != nullptr) {
            // Makes an empty range under TotalCPUCount report the null message. For the other two
            // counts countOf checks only Exact for a value and calls a range unsupported.
            for (xmlNodePtr c = totalEl->children; c != nullptr; c = c->next)
                if (c->type == XML_ELEMENT_NODE && checkNullValue(c) != kOk) return kRefused;
        }
        if (countOf(totalEl, &total) != kOk || countOf(perHostEl, &perHost) != kOk ||
            countOf(hostsEl, &hosts) != kOk)
            return kRefused;
        long long product = 0;
        // An overflowing product becomes the largest value, so it cannot wrap round to a small
        // count that would look acceptable.
        if (__builtin_mul_overflow(perHost, hosts, &product)) product = LLONG_MAX;
        if (perHost != 0 && hosts != 0 && total != 0) {
            // With all three given they must agree exactly: 4 per host on 3 hosts with a total of
            // 10 is refused. The quotation marks inside the first argument make its one place in
            // the format show two element names.
            if (product != total)
                return message(kRelated, hostsEl, "IndividualCPUCount', 'TotalCPUCount", name(hostsEl));
        } else if (perHost != 0 && hosts != 0) {
            total = product;
        } else if (total != 0 && hosts != 0) {
            // Integer division drops the remainder. With fewer tasks than hosts it gives 0, and
            // then no ptile term is written.
            perHost = total / hosts;
        } else if (total != 0 && perHost != 0) {
        } else if (perHost != 0) {
            total = perHost;
        } else if (hosts != 0) {
            total = hosts;
        }
        // 0 still means unknown at this point, so -n is left out and not written as zero.
        if (total != 0) option("-n", std::to_string(total).c_str());
        if (perHost != 0) reqStrcat("ptile", "=", std::to_string(perHost), kSpan);
        return kOk;
    }

    // Each DataStaging element gives at most one -f option. Source "/data/in" with FileName "in"
    // becomes "/data/in > in"; Target "/data/out" with FileName "out" becomes "/data/out < out",
    // or "/data/out << out" when appending. If both ends are given the Source is used, and with
    // neither no option is added.
    int dataStaging(xmlNodePtr e) {
        std::string fileName, source, target, flag;
        bool haveSource = false, haveTarget = false;
        // Kept so that a bad flag is reported with its own line; null also tells that no flag was
        // given.
        xmlNodePtr flagNode = nullptr;
        for (xmlNodePtr c = e->children; c != nullptr; c = c->next) {
            if (c->type != XML_ELEMENT_NODE) continue;
            if (core(c, "FileName")) {
                if (checkNullValue(c) != kOk) return kRefused;
                fileName = value(c);
            } else if (core(c, "FilesystemName") || core(c, "DeleteOnTermination")) {
                return noMapping(c);
            } else if (core(c, "CreationFlag")) {
                if (checkNullValue(c) != kOk) return kRefused;
                flag = value(c);
                flagNode = c;
            } else if (core(c, "Source") || core(c, "Target")) {
                xmlNodePtr n = afterFirstChild(c);
                // The location is the text of an element nested in Source or Target, whose name is
                // not checked. The message falls back to the outer element's line when nothing is
                // nested.
                if (n == nullptr || value(n) == nullptr) return message(kNull, n != nullptr ? n : c);
                (core(c, "Source") ? source : target) = value(n);
                (core(c, "Source") ? haveSource : haveTarget) = true;
            } else {
                return unknown(c);
            }
        }
        const bool append = flagNode != nullptr && strcasecmp(flag.c_str(), "append") == 0;
        // Checked after the loop because appending is refused together with a Source, which may
        // stand after the flag. Case does not matter, and a flag other than append or overwrite is
        // refused.
        if (flagNode != nullptr && ((!append && strcasecmp(flag.c_str(), "overwrite") != 0) || (append && haveSource)))
            return message(kBadValue, flagNode, flag.c_str());
        if (haveSource)
            option("-f", (source + " > " + fileName).c_str());
        else if (haveTarget)
            option("-f", (target + (append ? " << " : " < ") + fileName).c_str());
        return kOk;
    }

    // Most children carry their value straight into an option. Rerunnable and Hold are switches
    // that add a word only when true, and the resource requirements wait in the raw slot for -R.
    int schedulerParams(xmlNodePtr e) {
        static const struct {
            const char *element;
            const char *opt;
        } kValues[] = {{"Queue", "-q"},         {"Start", "-b"},       {"Deadline", "-t"},
                       {"ReservationID", "-U"}, {"Dependencies", "-w"}, {"UserPriority", "-sp"},
                       {"ServiceClass", "-sla"}, {"Group", "-G"},       {"ExternalScheduler", "-ext"},
                       {"JobGroup", "-g"}};
        for (xmlNodePtr c = e->children; c != nullptr; c = c->next) {
            if (c->type != XML_ELEMENT_NODE) continue;
            if (checkNullValue(c) != kOk) return kRefused;
            bool done = false;
            for (const auto &v : kValues)
                if (!done && ext(c, v.element)) {
                    option(v.opt, value(c));
                    done = true;
                }
            if (done) continue;
            if (ext(c, "ResourceRequirements")) {
                // Written by the user in full requirement syntax, hence the raw slot, which
                // assembleReq adds without brackets. Several elements are joined with "&&".
                std::string &raw = req[kRaw];
                if (!raw.empty()) raw += " && ";
                raw += value(c);
            } else if (ext(c, "Rerunnable")) {
                if (isTrue(c)) option("-r");
            } else if (ext(c, "Hold")) {
                if (isTrue(c)) option("-H");
            } else {
                return unknown(c);
            }
        }
        return kOk;
    }

    // The two switches add -B and -N only when true, and the mail address goes to -u as written.
    int notificationParams(xmlNodePtr e) {
        for (xmlNodePtr c = e->children; c != nullptr; c = c->next) {
            if (c->type != XML_ELEMENT_NODE) continue;
            if (checkNullValue(c) != kOk) return kRefused;
            if (ext(c, "NotifyAtStart")) {
                if (isTrue(c)) option("-B");
            } else if (ext(c, "NotifyAtFinish")) {
                if (isTrue(c)) option("-N");
            } else if (ext(c, "NotificationEmail")) {
                option("-u", value(c));
            } else {
                return unknown(c);
            }
        }
        return kOk;
    }

    // Works like schedulerParams: table entries pass their value on, and Block and SpoolCommand
    // add a bare option when true.
    int runtimeParams(xmlNodePtr e) {
        static const struct {
            const char *element;
            const char *opt;
        } kValues[] = {{"PreExec", "-E"},   {"Checkpoint", "-k"},    {"LoginShell", "-L"},
                       {"SignalJob", "-s"}, {"WarningAction", "-wa"}, {"WarningTime", "-wt"}};
        for (xmlNodePtr c = e->children; c != nullptr; c = c->next) {
            if (c->type != XML_ELEMENT_NODE) continue;
            if (checkNullValue(c) != kOk) return kRefused;
            bool done = false;
            for (const auto &v : kValues)
                if (!done && ext(c, v.element)) {
                    option(v.opt, value(c));
                    done = true;
                }
            if (done) continue;
            if (ext(c, "Interactive")) {
                // The value follows -I as a word of its own; "pipe" is the one value that is not
                // passed on as written.
                option("-I", strcmp(value(c), "pipe") == 0 ? "" : value(c));
            } else if (ext(c, "Block")) {
                if (isTrue(c)) option("-K");
            } else if (ext(c, "SpoolCommand")) {
                if (isTrue(c)) option("-Zs");
            } else {
                return unknown(c);
            }
        }
        return kOk;
    }
};

// Largest document read: far beyond any job description.
const size_t kMaxDocument = 16u << 20;

// The document, parsed without network, DTD loading or entity expansion;
// null (after the parser's own diagnostics) when it is not well formed or
// carries a DTD. Only a regular file the invoker may read is read, with the
// invoker's rights, into memory: the parser never opens the file itself, so
// a refused file yields no diagnostic that could show what it holds.
xmlDocPtr parseDocument(const char *path) {
    int fd = -1;
    struct stat st;
    if (openInvokerFile_(path, &fd, &st) != INVOKER_FILE_OK) return nullptr;
    std::string text;
    const int got = readInvokerFile_(fd, kMaxDocument, &text);
    // The descriptor is closed before the outcome of the read is examined, so both outcomes
    // release it.
    close(fd);
    if (got != 0) return nullptr;
    // The size limit of 16777216 bytes keeps the cast to int exact. The path serves only as the
    // document's name here; the bytes come from memory.
    xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), path, nullptr, XML_PARSE_NONET);
    // The subset pointers are filled by parsing, so a DTD can be noticed only now, and the
    // finished tree has to be freed before refusing.
    if (doc != nullptr && (doc->intSubset != nullptr || doc->extSubset != nullptr)) {
        xmlFreeDoc(doc);
        return nullptr;
    }
    return doc;
}

// Carries one document from file to request. The request's options are not touched before
// setOption_ runs, so a document refused during the walk leaves them as they were.
int convert(submit *req, const char *tmpl) {
    Conv c;
    c.doc = req->jsdlFile != nullptr ? req->jsdlFile : "";
    xmlCheckVersion(20620);
    // Must precede the parse, since message reads the line numbers back from the nodes.
    xmlLineNumbersDefault(1);
    xmlDocPtr doc = req->jsdlFile != nullptr ? parseDocument(req->jsdlFile) : nullptr;
    xmlNodePtr root = doc != nullptr ? xmlDocGetRootElement(doc) : nullptr;
    // A missing path, an unreadable or malformed file, a DTD and a wrong root element all end here
    // with the same message.
    if (root == nullptr || !Conv::isElement(root, JSDL_NS_CORE, "JobDefinition")) {
        if (doc != nullptr) xmlFreeDoc(doc);
        return c.message(kNotJsdl, nullptr);
    }
    c.allowExt = req->jsdlFlag == 1;
    // Takes the place of the program name, which the parser skips by starting at index 1.
    c.option("qzpost");
    const int rc = c.jobDefinition(root);
    // Freed before the result is looked at, so a refusal releases the tree too. The collected
    // words are copies and do not need it.
    xmlFreeDoc(doc);
    if (rc != kOk) return rc;
    // The whole command line goes in as a single last word, behind the options.
    if (c.haveCmd) c.option(c.cmdLine.c_str());

    // The record points into the words from here on: they stay until the
    // next document.
    resetJsdl_();
    // Moved before any address is taken: the characters of a short string can lie inside the
    // string object itself, so pointers are good only once the words are in their final place.
    gKept.words = std::move(c.opts);
    gKept.command = c.cmdLine;
    for (std::string &w : gKept.words) gKept.argv.push_back(w.data());
    gKept.argv.push_back(nullptr);

    // The scanner's position is a global. It is put back after the call so that a scan the caller
    // has under way can go on where it stood.
    const int savedOptind = optind;
    optind = 1;
    // The last mask arguments are the complements of the option bits the request already carries.
    const int parsed = setOption_(static_cast<int>(gKept.words.size()), gKept.argv.data(), tmpl, req, ~req->options,
                                  ~req->options2, ~req->options3, ~req->options4, nullptr);
    optind = savedOptind;
    // Only -1 is treated as a failure; other results of the parser count as success.
    if (parsed == -1) return kNoMem;
    // A command the parser has set is kept. Otherwise the request borrows the kept text, which it
    // must not free and which lasts until the next resetJsdl_.
    if (req->command == nullptr && c.haveCmd) req->command = gKept.command.data();
    return kOk;
}

}  // namespace

// Frees the words and the command by replacing the state. A request filled from the previous
// document must no longer be used for its texts afterwards.
void resetJsdl_(void) { gKept = JsdlState{}; }

// Returns 0 when the request was filled, 1 when the document was refused, and 2 for a null
// request, a failed option parse or a lack of memory.
int vqb_jsdl2submit(submit *req, const char *tmpl) {
    if (logclass & (LC_EXEC | LC_TRACE)) vq_syslog(LOG_DEBUG, "%s: Entering this routine...", "vqb_jsdl2submit");
    if (req == nullptr) return kNoMem;
    if (tmpl == nullptr || strcmp(tmpl, "DEFAULT") == 0) tmpl = kOwnTemplate;
    try {
        // The handlers build strings and vectors without checking for memory; a failed allocation
        // is thrown up to here and becomes a return code, so no exception reaches the caller.
        return convert(req, tmpl);
    } catch (...) {
        fprintf(stderr, M(33, 2, "%s: %s() failed, %m."), "vqb_jsdl2submit", "malloc");
        return kNoMem;
    }
}
