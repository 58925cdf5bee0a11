// The integration checkers of external scheduler option strings, case
// tables as the grammars give them: result codes, the parsed values where
// they are handed back, and the texts of the refusals.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/conf/env_file.h"
#include "base/hosts/cluster_info.h"
#include "batch/submit/extsched_cpuset.h"
#include "batch/submit/extsched_cray.h"
#include "batch/submit/extsched_extract.h"
#include "batch/submit/extsched_pset.h"
#include "batch/submit/extsched_rms.h"
#include "batch/submit/extsched_slurm.h"

namespace {

// A parameter table with the front end's five keys.
struct Params {
    // The entry with a null name ends the table. A null value stands for a parameter that is not
    // set, which leaves the checkers on their default limits.
    confParamEnt t[6] = {{"VQD_ENABLE_EXTSCHEDULER", nullptr}, {"VQB_RMS_MAXNUMRAILS", nullptr},
                         {"VQB_RMS_MAXPTILE", nullptr},        {"VQB_RMS_MAXNUMNODES", nullptr},
                         {"VQB_PSET_MAXPTILE", nullptr},       {nullptr, nullptr}};
    // The two arguments land in slots 3 and 4, so the order of the keys above must not change. The
    // table keeps the pointers and copies nothing: the texts must outlive it.
    Params(const char *nodes = nullptr, const char *psetPtile = nullptr) {
        t[3].paramValue = const_cast<char *>(nodes);
        t[4].paramValue = const_cast<char *>(psetPtile);
    }
};

std::string extract(const char *options, const char *key, int *cc) {
    char *out = nullptr;
    *cc = extractExtschedOptions(&out, key, options);
    std::string s = out != nullptr ? out : "<none>";
    free(out);
    return s;
}

}  // namespace

// Runs two readers over the same strings. extractExtschedOptions pairs nested brackets and passes
// over XSLURM to reach SLURM, while getExtSchedOptions ends at the first closing bracket, so
// nodelist=n[1-3]] loses its inner one, and finds nothing behind XSLURM. The code is 1 for a
// section found, 0 for none, -4 for an unclosed bracket and -3 for options without a key.
TEST(ExtschedExtract, SectionsAndTheFirstBracketForm) {
    struct Case {
        const char *options, *key;
        int cc;
        const char *text;    // extractExtschedOptions
        const char *first;   // getExtSchedOptions; null: none
    } cases[] = {
        {"SLURM[nodes=2]", "SLURM", 1, "nodes=2", "nodes=2"},
        {"SLURM[]", "SLURM", 1, "", ""},
        {"SLURM[nodelist=n[1-3]]", "SLURM", 1, "nodelist=n[1-3]", "nodelist=n[1-3"},
        {"XSLURM[p];SLURM[q]", "SLURM", 1, "q", nullptr},
        {"CPUSET[x] ;  SLURM[q]", "SLURM", 1, "q", "q"},
        {"  SLURM[q]", "SLURM", 1, "q", "q"},
        {"slurm[q]", "SLURM", 0, "<none>", nullptr},
        {"SLURM[nodes=2", "SLURM", -4, "<none>", nullptr},
        {nullptr, nullptr, 0, "<none>", nullptr},
        {"SLURM[x]", nullptr, -3, "<none>", nullptr},
    };
    for (const Case &c : cases) {
        int cc = 99;
        EXPECT_EQ(extract(c.options, c.key, &cc), c.text) << (c.options ? c.options : "null");
        EXPECT_EQ(cc, c.cc) << (c.options ? c.options : "null");
        const char *first = getExtSchedOptions(c.options, c.key);
        if (c.first == nullptr)
            EXPECT_EQ(first, nullptr) << c.options;
        else
            EXPECT_STREQ(first, c.first) << c.options;
    }
    EXPECT_STREQ(extschedStrError(-53), "Syntax error, incorrect SLURM option for NODES");
    EXPECT_STREQ(extschedStrError(-6),
                 "Syntax error, external scheduler option does not follow \"keyword=value\" format");
    // Codes without a message, the non-error results 0 and 1 among them, give an empty text and
    // not null, so a caller can print the result unchecked.
    for (int code : {0, 1, -7, -50, -61}) EXPECT_STREQ(extschedStrError(code), "") << code;
}

// 1 means a valid section, 0 that there is no SLURM section, and a negative value names the option
// at fault. Empty items between semicolons are skipped, and blanks around the numbers of nodes are
// allowed. A suffix after brackets is refused behind a range (host[1-3]x) but accepted behind a
// plain list (host[1,3]x). A constraint may end in an operator, but may not start with one or
// double it.
TEST(ExtschedSlurm, Grammar) {
    struct Case {
        const char *options;
        int cc;
    } cases[] = {
        {"SLURM[nodes=4-2]", -53},          {"SLURM[nodes=2-]", -53},
        {"SLURM[nodes=-2]", -53},           {"SLURM[nodes= 2 - 4 ]", 1},
        {"SLURM[nodes=2;nodes=3]", -52},    {"SLURM[mem=-1]", -55},
        {"SLURM[mem=1.5]", -55},            {"SLURM[tmp=x]", -56},
        {"SLURM[mincpus=+1]", -54},         {"SLURM[foo=1]", -51},
        {"SLURM[nodes]", -6},               {"SLURM[;;nodes=2;]", 1},
        {"SLURM[]", 1},                     {"RMS[x]", 0},
        {"SLURM[nodelist=host[1-3,5],other]", 1},
        {"SLURM[nodelist=2host]", -58},     {"SLURM[nodelist=host[1-3]x]", -58},
        {"SLURM[nodelist=host[1,3]x]", 1},  {"SLURM[exclude=h[1-3,[4]]]", -59},
        {"SLURM[nodelist=[1]]", -58},      {"SLURM[nodelist=h[]]", -58},
        {"SLURM[constraint=fast|big&ib]", 1}, {"SLURM[constraint=fast|]", 1},
        {"SLURM[constraint=|fast]", -57},   {"SLURM[constraint=fast||big]", -57},
        {"SLURM[constraint=a;constraint=b]", -57},
        {"SLURM[contiguous=maybe]", -60},   {"SLURM[contiguous=yes;contiguous=no]", -52},
        {"SLURM[nodes=2", -4},              {"SLURM[nodes=99999999999999999999]", -53},
    };
    // A null object asks for the check alone, with no values handed back.
    for (const Case &c : cases) EXPECT_EQ(slurmSyntaxCheck(c.options, nullptr), c.cc) << c.options;
    EXPECT_EQ(slurmSyntaxCheck(nullptr, nullptr), 0);
}

TEST(ExtschedSlurm, ParsedValues) {
    // calloc makes 0 and null mean "not given", which is what tmp and constraint show below. An
    // option given with an empty value must differ from that: mem= stores -1, and exclude= stores
    // a marker text.
    auto *o = static_cast<slurmExtOpts *>(calloc(1, sizeof(slurmExtOpts)));
    ASSERT_EQ(slurmSyntaxCheck("SLURM[nodes=2-4;mincpus=2;contiguous=YES;mem=;exclude=]", o), 1);
    EXPECT_EQ(o->minNodes, 2);
    EXPECT_EQ(o->maxNodes, 4);
    EXPECT_EQ(o->mincpus, 2);
    EXPECT_EQ(o->mem, -1);
    EXPECT_EQ(o->tmp, 0);
    EXPECT_EQ(o->contiguous, 1);
    EXPECT_EQ(o->constraint, nullptr);
    EXPECT_STREQ(o->exclude, "EXTSCH_OPTION_DISABLE");
    freeSlurmExtOptions(o);

    o = static_cast<slurmExtOpts *>(calloc(1, sizeof(slurmExtOpts)));
    // A single node count fills minNodes and leaves maxNodes at 0. The repeated mincpus passes
    // because the first value is 0, the same as not given, whereas nodes=2;nodes=3 is refused as a
    // repeat. contiguous=No stores -1, so that an explicit no can be told from silence.
    ASSERT_EQ(slurmSyntaxCheck("SLURM[NODES=3;mincpus=0;mincpus=4;contiguous=No;nodelist=h[1-2],g;"
                               "tmp=4294967296]",
                               o),
              1);
    EXPECT_EQ(o->minNodes, 3);
    EXPECT_EQ(o->maxNodes, 0);
    EXPECT_EQ(o->mincpus, 4);
    EXPECT_EQ(o->contiguous, -1);
    // 4294967296 is 2^32: cutting it to its low 32 bits would give 0, which reads as an option not
    // given, so the value is held at the largest int.
    EXPECT_EQ(o->tmp, 2147483647);  // a 64-bit count held in its 32-bit field
    EXPECT_STREQ(o->nodelist, "h[1-2],g");
    freeSlurmExtOptions(o);
    freeSlurmExtOptions(nullptr);
}

// The function named in front of each text shows the path taken: checkNewSyntax reads keywords
// inside CPUSET[...], checkOldSyntax reads bare ones, and cpusetSyntaxCheck reports brackets and
// options that exclude each other. Both forms fill one set of values, so CPU_LIST inside the
// brackets and again behind them is a repeat. A bare keyword is also noticed behind a semicolon
// inside another section, as in SLURM[x=1;CPU_LIST=x].
TEST(ExtschedCpuset, RefusalsAndTheirTexts) {
    struct Case {
        const char *options, *text;
    } cases[] = {
        {"CPUSET[CPUSET_OPTIONS=CPUSET_POLICY_PAGE]",
         "cpusetSyntaxCheck(): CPUSET_POLICY_PAGE or CPUSET_POLICY_KILL require CPUSET_MEMORY_MANDATORY."},
        {"CPUSET[CPUSET_NAME=set1;NODE_EX=y;CPUSET_TYPE=static]",
         "cpusetSyntaxCheck(): CPUSET_TYPE=static cannot coexist with CPU_LIST, CPUSET_OPTIONS, MAX_RADIUS, "
         "RESUME_OPTION, NODE_EX, MEM_LIST, and MAX_CPU_PER_NODE."},
        {"CPUSET[CPU_LIST=-3]", "checkCpuList(): The CPU ID must be a positive integer or 0"},
        {"CPU_LIST=1-2-3", "checkCpuList(): The CPU ID after '-' must be a positive integer or 0"},
        {"CPUSET[MEM_LIST=a]", "checkMemList(): The MEM NODE ID must be a positive integer or 0"},
        {"CPUSET[MAX_CPU_PER_NODE=0]",
         "checkNewSyntax(): syntax error, the value of MAX_CPU_PER_NODE should be a positive integer."},
        {"MAX_CPU_PER_NODE=",
         "checkOldSyntax(): syntax error, the value of MAX_CPU_PER_NODE should be a positive integer or 0."},
        {"CPUSET[MAX_RADIUS=x]",
         "checkNewSyntax(): syntax error, the value of MAX_RADIUS should be a positive integer or 0."},
        {"CPUSET[", "cpusetSyntaxCheck(): syntax error, [] are not matched in cpuset external scheduling option."},
        {"CPUSET[CPU_LIST=1", "cpusetSyntaxCheck(): syntax error, [] are not matched in cpuset external scheduling option."},
        {"CPUSET[CPU_LIST=1];CPU_LIST=2", "checkOldSyntax(): syntax error, CPU_LIST has been previously defined."},
        {"CPUSET[CPUSET_TYPE=dynamic;cpuset_type=none]",
         "checkNewSyntax(): syntax error, cpuset_type has been previously defined."},
        {"CPUSET[CPUSET_TYPE=big]", "checkCpusetType(): unknown CPUSET_TYPE big."},
        {"CPUSET[RESUME_OPTION= x ]", "checkResumeOption(): unknown RESUME_OPTION x."},
        {"CPUSET[NODE_EX=maybe]", "checkNodeexOption(): unknown NODE_EX maybe."},
        {"CPUSET[FOO=1]", "checkNewSyntax(): syntax error, unknown keyword FOO."},
        {"CPUSET[ bad ]", "checkNewSyntax(): syntax error,  bad  does not follow 'keyword = value' format."},
        {"CPUSET_OPTIONS=CPUSET_CPU_EXCLUSIVE| |CPUSET_MEMORY_LOCAL",
         "checkCpusetOptions(): empty option in front of '|'."},
        {"CPUSET_OPTIONS=NOSUCH", "checkCpusetOptions(): NOSUCH is not a valid CPUSET option"},
        {"SLURM[x=1;CPU_LIST=x]", "checkCpuList(): The CPU ID must be a positive integer or 0"},
        {"CPUSET[CPUSET_TYPE=static]",
         "cpusetSyntaxCheck(): CPUSET_NAME parameter must be defined, if CPUSET_TYPE=static."},
        {"CPUSET[CPUSET_TYPE=dynamic;CPUSET_NAME=a]",
         "cpusetSyntaxCheck(): CPUSET_NAME parameter cannot coexist with CPUSET_TYPE=dynamic."},
        {"CPUSET[CPUSET_TYPE=none;NODE_EX=y]",
         "cpusetSyntaxCheck(): CPUSET_TYPE=none cannot coexist with other parameters."},
        {"CPUSET[CPUSET_NAME=a;MAX_RADIUS=2]",
         "cpusetSyntaxCheck(): CPUSET_NAME cannot coexist with CPU_LIST, CPUSET_OPTIONS, MAX_CPU_PER_NODE, "
         "MAX_RADIUS, MEM_LIST and RESUME_OPTION. "},
        {"CPUSET[MAX_CPU_PER_NODE=2;CPUSET_OPTIONS=CPUSET_MEMORY_MANDATORY]",
         "cpusetSyntaxCheck(): MAX_CPU_PER_NODE and CPUSET_MEMORY_MANDATORY cannot be used together."},
        {"CPUSET[NODE_EX=n;CPUSET_OPTIONS=CPUSET_MEMORY_MANDATORY]",
         "cpusetSyntaxCheck(): NODE_EX must be y|Y if CPUSET_MEMORY_MANDATORY is specified."},
        {"CPUSET[NODE_EX=y;MAX_CPU_PER_NODE=2]", "cpusetSyntaxCheck(): NODE_EX cannot coexist with MAX_CPU_PER_NODE."},
    };
    for (const Case &c : cases) {
        // A new object for each case, so the null cpuList checked below cannot be left over from
        // an earlier string.
        cpusetExtSchedOpt *o = createCpusetExtSchedOptObj();
        EXPECT_EQ(cpusetSyntaxCheck(c.options, o), -1) << c.options;
        EXPECT_STREQ(cpusetStrError(), c.text) << c.options;
        EXPECT_EQ(o->cpuList, nullptr);  // a refusal leaves the caller's object alone
        freeCpusetExtSchedOptObj(o);
    }
    // An offending item longer than the text buffer is cut, never overrun.
    cpusetExtSchedOpt *o = createCpusetExtSchedOptObj();
    // The keyword alone has 2003 letters, far more than the message can take; the 511 characters
    // kept, plus the terminator, make 512 bytes.
    const std::string huge = "CPUSET[FOO" + std::string(2000, 'x') + "=1]";
    EXPECT_EQ(cpusetSyntaxCheck(huge.c_str(), o), -1);
    EXPECT_EQ(strlen(cpusetStrError()), 511u);
    // A missing object is refused with -1 but without a message. The empty text also shows that
    // the long one from the call before is cleared.
    EXPECT_EQ(cpusetSyntaxCheck("CPUSET[]", nullptr), -1);
    EXPECT_STREQ(cpusetStrError(), "");
    freeCpusetExtSchedOptObj(o);
}

// In the table -1 means that no value was stored for maxCpu or nodeEx. The flags add up by option:
// CPU_LIST gives 0x10 and MAX_CPU_PER_NODE 0x40, so both give 0x50, even where the second has an
// empty value and maxCpu stays -1. A bare MAX_CPU_PER_NODE=0 sets no flag at all. A trailing comma
// of a CPU list is dropped, but inner double commas, leading blanks and falling ranges stay as
// written. Of two CPUSET sections the first one counts: the x in the second would fail the keyword
// form.
TEST(ExtschedCpuset, AcceptedStringsAndTheObject) {
    struct Case {
        const char *options;
        int type, flags, options_, maxCpu, nodeEx;
        const char *name, *cpus;
    } cases[] = {
        {"RMS[RMS_SNODE]", 0, 0, 0, -1, -1, "", ""},
        {"CPUSET[]", 0, 0, 0, -1, -1, "", ""},
        {"CPUSET[CPUSET_NAME=set1;NODE_EX=y]", 1, 0x83, 0, -1, 1, "set1", ""},
        {"CPUSET_TYPE=static;CPUSET_NAME=set1", 0, 0, 0, -1, -1, "", ""},
        {"XCPUSET[CPU_LIST=a]", 0, 0, 0, -1, -1, "", ""},
        {"CPUSET[CPU_LIST=1,2,,3-5,;MAX_CPU_PER_NODE=]", 0, 0x50, 0, -1, -1, "", "1,2,,3-5"},
        {"CPU_LIST= 5-2,", 0, 0x10, 0, -1, -1, "", " 5-2"},
        {"MAX_CPU_PER_NODE=0", 0, 0, 0, -1, -1, "", ""},
        {"CPUSET[MAX_CPU_PER_NODE=4]", 0, 0x40, 0, 4, -1, "", ""},
        {"CPUSET_OPTIONS=cpuset_policy_kill|cpuset_memory_mandatory", 0, 0x20, 0x50, -1, -1, "", ""},
        {"CPUSET[CPUSET_OPTIONS=CPUSET_MEMORY_MANDATORY]", 0, 0x20, 0x10, -1, -1, "", ""},
        {"SGI_CPUSET[CPU_LIST=1];CPUSET[x]", 0, 0x10, 0, -1, -1, "", "1"},
    };
    for (const Case &c : cases) {
        cpusetExtSchedOpt *o = createCpusetExtSchedOptObj();
        // Success is 0 here, unlike the 1 of the SLURM, RMS and PSET checkers, and a string
        // without any cpuset option is a success too.
        ASSERT_EQ(cpusetSyntaxCheck(c.options, o), 0) << c.options << ": " << cpusetStrError();
        EXPECT_EQ(o->cpusetType, c.type) << c.options;
        EXPECT_EQ(o->givenFlags, c.flags) << c.options;
        EXPECT_EQ(o->cpusetOptions, c.options_) << c.options;
        EXPECT_EQ(o->maxCpuPerNode, c.maxCpu) << c.options;
        EXPECT_EQ(o->nodeEx, c.nodeEx) << c.options;
        // After a success, string members that were not given hold empty texts, not the null that
        // a refusal leaves in cpuList.
        EXPECT_STREQ(o->cpusetName, c.name) << c.options;
        EXPECT_STREQ(o->cpuList, c.cpus) << c.options;
        EXPECT_STREQ(o->memList, "") << c.options;
        EXPECT_STREQ(cpusetStrError(), "");
        freeCpusetExtSchedOptObj(o);
    }
}

// The count limits the search: with nRes 2 the matching third name is not seen, and neither CPUSET
// nor cpuset1 will do, so case and full length both matter.
TEST(ExtschedCpuset, HostResourceIsTheExactName) {
    char r1[] = "CPUSET", r2[] = "cpuset1", r3[] = "cpuset";
    char *names[] = {r1, r2, r3};
    hostInfo h{};
    h.resources = names;
    h.nRes = 2;
    EXPECT_EQ(checkCpusetBooleanRsrc(&h), 0);
    h.nRes = 3;
    EXPECT_EQ(checkCpusetBooleanRsrc(&h), 1);
    EXPECT_EQ(checkCpusetBooleanRsrc(nullptr), 0);
}

// Without parameters the upper limits are 32 for rails and ptile and 1024 for nodes. A bad value
// is reported ahead of a forbidden pair: ptile=4;nodes=x gives -4 and not -2. Numbers may be
// hexadecimal, so rails=0x10 is 16 and passes. Outside brackets, options count only from the
// scheme name onwards: RMS_SNODE;rails=abc is refused, while rails=abc;RMS_SNODE gives 0.
TEST(ExtschedRms, GrammarAndTexts) {
    Params p;
    // These two lie on either side of the length limit: 255 characters of base pass, 256 do not.
    const std::string base255 = "RMS[base=" + std::string(255, 'b') + "]";
    const std::string base256 = "RMS[base=" + std::string(256, 'b') + "]";
    struct Case {
        std::string options;
        int cc;
        const char *text;  // null: empty
    } cases[] = {
        {"RMS[]", 1, nullptr},
        {"RMS[ ]", 1, nullptr},
        {"RMS[", -22,
         "rmsSyntaxCheck: syntax error, square brackets are mis-matched in the RMS external scheduler section."},
        {"RMS[RMS_SNODE", -22,
         "rmsSyntaxCheck: syntax error, square brackets are mis-matched in the RMS external scheduler section."},
        {"RMS[RMS_SNODE;rails=2]", 1, nullptr},
        {"RMS[rms_snode]", -1, "rmsSyntaxCheck: Illegal external scheduling option enclosed in RMS[]."},
        {"RMS[RMS_SNODE ]", -1, "rmsSyntaxCheck: Illegal external scheduling option enclosed in RMS[]."},
        {"RMS[RMS_SLOAD;RMS_SNODE]", -14, " rmsSyntaxCheck: Cannot have more than one RMS scheme option in -extsched/-ext. "},
        {"RMS[RMS_SNODE;RMS_SNODE]", -14, " rmsSyntaxCheck: Cannot have more than one RMS scheme option in -extsched/-ext. "},
        {"RMS[rails=0]", -6, "rmsSyntaxCheck: invalid value for rails."},
        {"RMS[rails=33]", -6, "rmsSyntaxCheck: invalid value for rails."},
        {"RMS[rails=0x10]", 1, nullptr},
        {"RMS[rails=2x]", -6, "rmsSyntaxCheck: invalid value for rails."},
        {"RMS[rails]", -10, "rmsSyntaxCheck: invalid syntax of rails."},
        {"RMS[rails=]", 1, nullptr},
        {"RMS[railmask=-1]", 1, nullptr},
        {"RMS[railmask=99999999999999999999]", -7, "rmsSyntaxCheck: invalid value for railmask."},
        {"RMS[railmask]", -11, "rmsSyntaxCheck: invalid syntax of railmask."},
        {"RMS[ptile=4;nodes=2]", -2, "rmsSyntaxCheck: Cannot use both nodes and ptile options in -extsched/-ext."},
        {"RMS[rails=2;railmask=3]", -3,
         "rmsSyntaxCheck: Railmask and rails are exclusive to each other in -extsched/-ext."},
        {"RMS[ptile=4;nodes=x]", -4, "rmsSyntaxCheck: invalid value for nodes."},
        {"RMS[ptile=33]", -5, "rmsSyntaxCheck: invalid value for ptile."},
        {"RMS[ptile]", -9, "rmsSyntaxCheck: invalid syntax of ptile."},
        {"RMS[nodes]", -8, "rmsSyntaxCheck: invalid syntax of nodes."},
        {"RMS[nodes=1025]", -4, "rmsSyntaxCheck: invalid value for nodes."},
        {"RMS[base]", -12, "rmsSyntaxCheck: invalid syntax of base."},
        {base255, 1, nullptr},
        {base256, -13, "rmsSyntaxCheck: RMS base value is too long."},
        {"RMS_SNODE;rails=abc", -6, "rmsSyntaxCheck: invalid value for rails."},
        {"rails=abc;RMS_SNODE", 0, nullptr},
        {"rails=2", 0, nullptr},
        {"foo=1;RMS_SLOAD", 1, nullptr},
        {"XRMS[RMS_SNODE]", 0, nullptr},
    };
    for (const Case &c : cases) {
        // The label is cut to 40 characters, as the two base cases would fill the failure message
        // with some 260.
        EXPECT_EQ(rmsSyntaxCheck(c.options.c_str(), p.t), c.cc) << c.options.substr(0, 40);
        EXPECT_STREQ(getRmsErrStr(), c.text ? c.text : "") << c.options.substr(0, 40);
    }
    EXPECT_EQ(rmsSyntaxCheck("RMS[x]", nullptr), -20);
    EXPECT_STREQ(getRmsErrStr(), "rmsSyntaxCheck: Unable to read from file vqd.conf.");
    // "0" and "" do not count as limits, so the default 1024 stays and 1500 nodes are refused;
    // "2000" raises the limit and lets 1500 pass.
    for (const char *limit : {"0", "", "2000"}) {
        Params q(limit);
        EXPECT_EQ(rmsSyntaxCheck("RMS[nodes=1024]", q.t), 1) << limit;
        EXPECT_EQ(rmsSyntaxCheck("RMS[nodes=1500]", q.t), limit[0] == '2' ? 1 : -4) << limit;
    }
    rmsExtSchedOpt o{};
    // railmask=0x100000003 is 2^32 + 3 and is stored as 3: the mask keeps its low 32 bits, while
    // the SLURM tmp count is held at the maximum. The two kind fields record which option of each
    // exclusive pair was given, here railmask and ptile.
    ASSERT_EQ(parseRmsOptions("RMS[RMS_MCONT;railmask=0x100000003;ptile=8;base=b1]", &o, p.t), 1);
    EXPECT_EQ(o.rmsScheme, 3);
    EXPECT_EQ(o.rmsRailsKind, 2);
    EXPECT_EQ(o.rmsRails, 3);
    EXPECT_EQ(o.rmsSizeKind, 1);
    EXPECT_EQ(o.rmsSize, 8);
    EXPECT_EQ(o.rmsHasBase, 1);
    EXPECT_STREQ(o.rmsBase, "b1");
}

// An empty value counts as given when the same option is repeated (CELLS=;CELLS=3 gives -4), but
// not against the other option (CELLS=;PTILE=4 passes). Cell lists are read to their end, and an
// id out of range outranks a malformed range: 7-5 gives -10, but 7-5,200 gives -11. An unclosed
// bracket gives -2 in a PSET section and -100 in another one. A second PSET section is not
// checked.
TEST(ExtschedPset, Grammar) {
    Params p, small(nullptr, "8");
    struct Case {
        const char *options;
        int cc;
        // Rows that leave this out run with the default ptile limit of 64; a row that sets it runs
        // with the limit 8, where 9 is already too many.
        bool small = false;
    } cases[] = {
        {"PSET[]", 1},
        {"a;PSET[", -2},
        {"PSET[CELLS=2", -2},
        {"XPSET[CELLS=1]", 0},
        {"XPSET[CELLS=1", -100},
        {"XPSET[a];PSET[CELLS=2]", 1},
        {"PSET[ CELLS=2 ]", 1},
        {"PSET[cells=2]", 1},
        {"PSET[Cells=2]", 1},
        {"PSET[CELLS]", -9},
        {"PSET[CELLS=2;CELLS=3]", -4},
        {"PSET[CELLS=;CELLS=3]", -4},
        {"PSET[CELLS=0]", -6},
        {"PSET[CELLS=-1]", -6},
        {"PSET[CELLS=abc]", -6},
        {"PSET[PTILE=0]", -7},
        {"PSET[PTILE=65]", -7},
        {"PSET[PTILE=64]", 1},
        {"PSET[PTILE=9]", -7, true},
        {"PSET[CELLS=2;PTILE=4]", -5},
        {"PSET[CELLS=2;PTILE=]", 1},
        {"PSET[CELLS=;PTILE=4]", 1},
        {"PSET[CELL_LIST=0,5-7,127]", 1},
        {"PSET[CELL_LIST=128]", -11},
        {"PSET[CELL_LIST=7-5]", -10},
        {"PSET[CELL_LIST=7-5,200]", -11},
        {"PSET[CELL_LIST=3-]", -10},
        {"PSET[CELL_LIST=0x7f]", 1},
        {"PSET[CELL_LIST=;CELL_LIST=1]", -4},
        {"PSET[FOO=1]", -8},
        {"PSET[FOO]", -8},
        {"PSET[CELLS=2];PSET[CELLS=x]", 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(psetSyntaxCheck(c.options, nullptr, c.small ? small.t : p.t), c.cc) << c.options;
    EXPECT_EQ(psetSyntaxCheck(nullptr, nullptr, p.t), 0);

    psetExtSchedOpt o{};
    // Blanks around the list are cut off, those inside it stay, and the ids are kept as text: 010
    // is not turned into a number. PTILE without a value stores -1.
    ASSERT_EQ(psetSyntaxCheck("PSET[CELL_LIST= 010, 1 ;PTILE=]", &o, p.t), 1);
    EXPECT_STREQ(o.psetCellList, "010, 1");
    EXPECT_EQ(o.psetPtile, -1);
    free(o.psetCellList);
    // Cleared before the next parse, because psetCellList still holds the address just freed and
    // the old flags would hide what the empty list sets.
    o = psetExtSchedOpt{};
    ASSERT_EQ(psetSyntaxCheck("PSET[CELL_LIST=]", &o, p.t), 1);
    // An empty CELL_LIST is recorded in the flags only, so the null list alone does not tell
    // whether the option was given.
    EXPECT_EQ(o.psetFlags, 1);
    EXPECT_EQ(o.psetCellList, nullptr);

    EXPECT_STREQ(psetStrError(-11), "Syntax error, cell id in PSET CELL_LIST must be between 0 and 127");
    EXPECT_STREQ(psetStrError(-100), "External scheduler options syntax error");
    EXPECT_STREQ(psetStrError(1), "");
}

// MSP and SSP are taken in either case but must stand alone: even MSP= with nothing behind it
// gives -6. Naming one twice gives -4, naming both gives -7. As with PSET, an unclosed bracket in
// some other section gives -100.
TEST(ExtschedCray, X1AndCrayLinux) {
    Params p;
    struct Case {
        const char *options;
        int cc, mode;
    } cases[] = {
        {"X1[MSP]", 1, 1},   {"X1[ssp]", 1, 2},   {"X1[]", 1, 0},      {"X1[MSP;SSP]", -7, 0},
        {"X1[MSP;MSP]", -4, 0}, {"X1[MSP=1]", -6, 0}, {"X1[MSP=]", -6, 0}, {"X1[FOO]", -5, 0},
        {"X1[FOO=1]", -5, 0}, {"X1[MSP", -2, 0},   {"AX1[MSP]", 0, 0},  {"AX1[MSP", -100, 0},
        {"", 0, 0},
    };
    for (const Case &c : cases) {
        // No row expects 9, so an accepted string that leaves mode unwritten is noticed, X1[] with
        // its mode 0 included. For refused strings mode is not compared.
        int32_t mode = 9;
        EXPECT_EQ(crayX1SyntaxCheck(c.options, &mode, p.t), c.cc) << c.options;
        if (c.cc == 1) {
            EXPECT_EQ(mode, c.mode) << c.options;
        }
    }
    EXPECT_STREQ(crayX1StrError(-7),
                 "Syntax error, you cannot specify both MSP and SSP in the X1 external scheduler option");
    EXPECT_STREQ(crayX1StrError(1), "");

    craylinuxExtSchedOpt o{};
    // The text between the brackets is handed on as it stands, semicolon included, with no
    // keywords checked. The caller owns the copy and frees it.
    ASSERT_EQ(craylinuxSyntaxCheck("CRAYLINUX[anything;at=all]", &o, p.t), 1);
    EXPECT_STREQ(o.craylinuxOptions, "anything;at=all");
    free(o.craylinuxOptions);
    o = craylinuxExtSchedOpt{};
    ASSERT_EQ(craylinuxSyntaxCheck("CRAYLINUX[]", &o, p.t), 1);
    // An empty section gives an allocated empty text rather than null, which keeps it apart from a
    // string with no CRAYLINUX section.
    EXPECT_STREQ(o.craylinuxOptions, "");
    free(o.craylinuxOptions);
    EXPECT_EQ(craylinuxSyntaxCheck("x;CRAYLINUX[", nullptr, p.t), -2);
    EXPECT_EQ(craylinuxSyntaxCheck(nullptr, nullptr, p.t), 0);
    // Unlike psetStrError and crayX1StrError, which give an empty text for 1, this one words the
    // success code as an unknown error, so it should be asked only after a negative result.
    EXPECT_STREQ(craylinuxStrError(1), "Syntax error, Unknown Error <1>");
    EXPECT_STREQ(craylinuxStrError(-2),
                 "Syntax error, square brackets are mismatched in the CRAYLINUX external scheduler option");
}
