// Feeds arbitrary text to the external scheduler option checkers: the first
// byte picks the checker (bracket pairing and quote strip, extraction,
// SLURM, CPUSET, RMS, PSET, Cray X1, Cray Linux), the rest is the option
// string. None may crash, hang or overrun; the codes stay in their ranges,
// the texts within their 512-byte buffers, and parsed values keep their
// shapes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/conf/env_file.h"
#include "batch/submit/extsched_check.h"
#include "batch/submit/extsched_cpuset.h"
#include "batch/submit/extsched_cray.h"
#include "batch/submit/extsched_extract.h"
#include "batch/submit/extsched_pset.h"
#include "batch/submit/extsched_rms.h"
#include "batch/submit/extsched_slurm.h"
#include "tests/fuzz/fuzz_quiet_log.h"

namespace {

// Uses abort() and not assert(), so the check still runs in builds that define NDEBUG and the
// fuzzer records the input as a crash.
void need(bool ok) {
    if (!ok) abort();
}

// The limit is strict because the terminator needs a byte too: 511 characters pass, 512 abort.
void textFits(const char *t) { need(t != nullptr && strlen(t) < 512); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // The comma expression runs quietSyslog() during the static's one initialisation, so later
    // inputs skip it.
    static bool once = (fuzzlog::quietSyslog(), true);
    (void)once;
    // Must come before the next line: with no bytes, size - 1 would wrap and data[0] would be out
    // of range.
    if (size == 0) return 0;
    std::string text(reinterpret_cast<const char *>(data) + 1, size - 1);
    // After the cut text.size() equals strlen(s), which the length checks below rely on; s is
    // taken only afterwards, since the assignment may move the buffer.
    text = text.c_str();  // a text ends at its first NUL
    const char *s = text.c_str();
    char limit[] = "4";
    // The pair of nulls ends the table. Two entries share the limit "4", which is where the upper
    // bounds of 4 in cases 4 and 5 come from.
    confParamEnt params[] = {{"VQD_ENABLE_EXTSCHEDULER", nullptr}, {"VQB_RMS_MAXNUMRAILS", limit},
                             {"VQB_RMS_MAXPTILE", nullptr},        {"VQB_RMS_MAXNUMNODES", nullptr},
                             {"VQB_PSET_MAXPTILE", limit},         {nullptr, nullptr}};
    switch (data[0] % 8) {
        case 0: {
            const int paired = chkBrackets(s, '[', ']');
            need(paired == 0 || paired == 1);
            textFits(extStrError());
            // The quotes are stripped in place, so this works on a copy. Writing through data()
            // leaves copy.size() unchanged, hence the comparison by strlen.
            std::string copy = text;
            removeQuotes(copy.data());
            need(copy.size() >= strlen(copy.c_str()) && strlen(copy.c_str()) <= text.size());
            break;
        }
        case 1: {
            char *section = nullptr;
            const int cc = extractExtschedOptions(&section, "SLURM", s);
            // An extracted section must be strictly shorter than the input; with any other code
            // the pointer must still be null, which makes the free() below harmless.
            need(cc == 1 ? section != nullptr && strlen(section) < text.size() : section == nullptr);
            need(cc == 1 || cc == 0 || cc == -2 || cc == -4);
            free(section);
            const char *first = getExtSchedOptions(s, "SLURM");
            if (first != nullptr) textFits(first);
            break;
        }
        case 2: {
            // Zeroed memory matters: the null checks after a failed parse would otherwise read
            // garbage.
            auto *o = static_cast<slurmExtOpts *>(calloc(1, sizeof(slurmExtOpts)));
            const int cc = slurmSyntaxCheck(s, o);
            need(cc == 1 || cc == 0 || cc == -2 || cc == -4 || cc == -6 || (cc <= -51 && cc >= -60));
            need(cc == 1 || (o->constraint == nullptr && o->nodelist == nullptr && o->exclude == nullptr));
            // A maximum of 0 or below is not compared with the minimum: 4 with 0 passes, 4 with 2
            // aborts.
            if (cc == 1) need(o->minNodes >= -1 && o->maxNodes >= -1 && (o->maxNodes <= 0 || o->maxNodes >= o->minNodes));
            textFits(extschedStrError(cc));
            freeSlurmExtOptions(o);
            break;
        }
        case 3: {
            cpusetExtSchedOpt *o = createCpusetExtSchedOptObj();
            const int cc = cpusetSyntaxCheck(s, o);
            need(cc == 0 || cc == -1);
            textFits(cpusetStrError());
            // Success needs all three strings and an empty error text; failure only requires that
            // no CPU list is left.
            need(cc == 0 ? o->cpusetName && o->cpuList && o->memList && cpusetStrError()[0] == '\0'
                         : o->cpuList == nullptr);
            need(o->cpusetType >= 0 && o->cpusetType <= 3);
            freeCpusetExtSchedOptObj(o);
            break;
        }
        case 4: {
            const int cc = rmsSyntaxCheck(s, params);
            need(cc >= -22 && cc <= 1);
            textFits(getRmsErrStr());
            rmsExtSchedOpt o{};
            // Parsing the same text into a record must give the same code as the check without
            // one. memchr looks for the terminator inside the array, where strlen could run past
            // its end.
            const int again = parseRmsOptions(s, &o, params);
            need(again == cc && memchr(o.rmsBase, '\0', sizeof o.rmsBase) != nullptr);
            if (cc == 1 && o.rmsRailsKind == 1) need(o.rmsRails >= 0 && o.rmsRails <= 4);
            break;
        }
        case 5: {
            psetExtSchedOpt o{};
            const int cc = psetSyntaxCheck(s, &o, params);
            need(cc == 1 || cc == 0 || cc == -100 || (cc <= -1 && cc >= -11));
            if (cc == 1) need(o.psetPtile >= -1 && o.psetPtile <= 4 && o.psetCells >= -1);
            else need(o.psetCellList == nullptr);
            textFits(psetStrError(cc));
            free(o.psetCellList);
            break;
        }
        case 6: {
            int32_t mode = 0;
            const int cc = crayX1SyntaxCheck(s, &mode, params);
            need(cc == 1 || cc == 0 || cc == -100 || (cc <= -1 && cc >= -7));
            // Checked whatever the code, so a rejected text may not leave a mode outside 0 to 2
            // either.
            need(mode >= 0 && mode <= 2);
            textFits(crayX1StrError(cc));
            break;
        }
        // Takes the one remaining remainder, 7, for example from a first byte of 15.
        default: {
            craylinuxExtSchedOpt o{};
            const int cc = craylinuxSyntaxCheck(s, &o, params);
            need(cc == 1 || cc == 0 || cc == -100 || cc == -1 || cc == -2);
            need(cc == 1 ? o.craylinuxOptions != nullptr : o.craylinuxOptions == nullptr);
            textFits(craylinuxStrError(cc));
            free(o.craylinuxOptions);
            break;
        }
    }
    return 0;
}
