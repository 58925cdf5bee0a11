// The parameter record's wire form: the 98 older rows with their version
// gates and defaults against bytes written from the field table, the 85-key
// list of the newer fields (formats, parses and defaults), and failures.
#include "batch/objmsg/msg_parameter.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "batch/core/batch_errno.h"
#include "tests/support/xdr_bytes.h"

namespace {

using vqtest::Bytes;
using vqtest::Wire;

// Booleans are kept apart from ints because their rows carry 1 instead of the row number.
enum RowType { kInt, kFloat, kBool, kText };

// The older rows: number, type and gate, as the field table lists them.
struct Row {
    // The number doubles as the row's test value, so a misplaced field reveals which row it was
    // read from.
    int n;
    RowType t;
    // The lowest version that carries the row; 0 means that no version leaves it out.
    int gate;
};
// The order is the wire order, since olderRows writes the rows as they stand here. Gates do not
// rise steadily: rows 28 and 93 are ungated but sit among gated ones.
const std::vector<Row> kRows = {
    {1, kText, 0},   {2, kText, 0},   {3, kInt, 0},    {4, kInt, 0},    {5, kInt, 0},     {6, kInt, 0},
    {7, kInt, 0},    {8, kInt, 0},    {9, kInt, 0},    {10, kInt, 0},   {11, kFloat, 0},  {12, kInt, 0},
    {13, kText, 3},  {14, kInt, 5},   {15, kInt, 5},   {16, kBool, 5},  {17, kInt, 5},    {18, kInt, 5},
    {19, kBool, 5},  {20, kText, 8},  {21, kInt, 8},   {22, kInt, 8},   {23, kInt, 8},    {24, kText, 8},
    {25, kInt, 8},   {26, kInt, 8},   {27, kInt, 8},   {28, kInt, 0},   {29, kText, 8},   {30, kInt, 9},
    {31, kText, 9},  {32, kInt, 9},   {33, kInt, 9},   {34, kInt, 9},   {35, kInt, 9},    {36, kInt, 9},
    {37, kInt, 9},   {38, kInt, 9},   {39, kInt, 9},   {40, kInt, 9},   {41, kFloat, 9},  {42, kInt, 9},
    {43, kFloat, 9}, {44, kInt, 9},   {45, kFloat, 9}, {46, kFloat, 9}, {47, kFloat, 9},  {48, kInt, 9},
    {49, kInt, 11},  {50, kInt, 11},  {51, kInt, 11},  {52, kInt, 11},  {53, kInt, 11},   {54, kInt, 11},
    {55, kInt, 11},  {56, kInt, 11},  {57, kInt, 11},  {58, kInt, 11},  {59, kInt, 11},   {60, kInt, 12},
    {61, kInt, 12},  {62, kText, 12}, {63, kInt, 13},  {64, kInt, 13},  {65, kInt, 13},   {66, kInt, 14},
    {67, kInt, 14},  {68, kInt, 14},  {69, kInt, 14},  {70, kInt, 14},  {71, kBool, 14},  {72, kBool, 14},
    {73, kInt, 14},  {74, kInt, 14},  {75, kInt, 15},  {76, kInt, 15},  {77, kInt, 15},   {78, kBool, 15},
    {79, kInt, 15},  {80, kText, 17}, {81, kText, 17}, {82, kInt, 17},  {83, kInt, 17},   {84, kInt, 17},
    {85, kText, 17}, {86, kInt, 17},  {87, kInt, 17},  {88, kInt, 17},  {89, kInt, 17},   {90, kInt, 17},
    {91, kInt, 17},  {92, kText, 17}, {93, kInt, 0},   {94, kText, 18}, {95, kFloat, 18}, {96, kInt, 18},
    {97, kInt, 18},  {98, kInt, 18},
};

// Row n carries n (ints), n + 0.5 (floats), 1 (booleans) or "r<n>" (texts).
// With `fromRecord`, the rows that repeat a field carry what the record holds
// after a decode of that form: the later row's value (rows 14 and 17, 52 and
// 54, 48 and 78).
Wire olderRows(unsigned version, bool fromRecord = false) {
    Wire w;
    for (const Row &r : kRows) {
        // Skipping instead of stopping matters because ungated rows follow gated ones. Version 7,
        // for example, carries rows 1 to 19, then 28 and 93.
        if (r.gate > static_cast<int>(version)) continue;
        int n = r.n;
        // Rows 14 and 17 share a field, so a record that was decoded and encoded again has 17 in
        // both places.
        if (fromRecord && n == 14) n = 17;
        if (fromRecord && n == 52) n = 54;
        switch (r.t) {
            case kInt:
                // Row 78 is a boolean sent as 1 and lands in the same field as row 48, so the
                // re-encoded row 48 is 1 and not 48.
                w.w(fromRecord && n == 48 ? 1u : static_cast<uint32_t>(n));
                break;
            case kFloat:
                w.f(static_cast<float>(r.n) + 0.5f);
                break;
            case kBool:
                w.w(1);
                break;
            case kText:
                w.s("r" + std::to_string(r.n));
                break;
        }
    }
    return w;
}

// A PKVPs list on the wire: count, name, then each entry as an element.
struct Pair {
    std::string key;
    // When false, the value text is left off the wire altogether, which differs from sending an
    // empty one.
    bool hasValue;
    std::string value;
};
Wire pkvps(const std::vector<Pair> &pairs) {
    Wire w;
    // The list name is written even when there are no entries, so an empty list is a zero count
    // followed by "t".
    w.w(static_cast<uint32_t>(pairs.size())).s("t");
    for (const Pair &p : pairs) {
        Wire e;
        e.w(p.hasValue ? 1 : 0).s(p.key);
        if (p.hasValue) e.s(p.value);
        w.elem(e);
    }
    return w;
}

// With a null list the pairs are still read and applied to the record; the caller just doesn't
// receive them.
bool decodeParam(const Bytes &in, unsigned version, parameterInfo *p, PKVPs *list = nullptr) {
    VQDHeader h = vqtest::header(version);
    return vqtest::decode(in, [&](XDR *x) { return xdr_parameterInfo(x, p, list, &h); });
}

// Releasing runs the same codec in its free mode. Passing the list releases its entries along with
// the record's texts.
void freeParam(parameterInfo *p, unsigned version = 27, PKVPs *list = nullptr) {
    VQDHeader h = vqtest::header(version);
    vqtest::release([&](XDR *x) { return xdr_parameterInfo(x, p, list, &h); });
}

TEST(ParameterInfo, Version18CarriesTheOlderRowsAndTheNewerDefaults) {
    parameterInfo p{};
    p.cleanPeriodDone = 77;  // a key/value field without a default keeps its value
    // The highest gate is 18, so this input holds all 98 rows. No key/value list follows them at
    // this version, yet the newer defaults must still be set.
    ASSERT_TRUE(decodeParam(olderRows(18).b, 18, &p));
    EXPECT_STREQ(p.defaultQueue, "r1");
    EXPECT_EQ(p.hbdSleepTime, 3);
    EXPECT_FLOAT_EQ(p.histHours, 11.5f);
    EXPECT_EQ(p.maxJobArraySize, 17);  // the later of rows 14 and 17
    EXPECT_EQ(p.fyStart, 18);
    EXPECT_EQ(p.disableUacctMap, 1);
    EXPECT_STREQ(p.jobAttaDir, "r24");
    EXPECT_EQ(p.flRusageUpdateInterval, 28);
    EXPECT_EQ(p.userAdvanceReservation, 54);
    EXPECT_EQ(p.alerterTriggerDuration, 65);
    EXPECT_EQ(p.enableHistRunTime, 1);  // row 78 overrides row 48
    EXPECT_EQ(p.minHbdRefreshTime, 79);
    EXPECT_STREQ(p.hbdQueryCpus, "r92");
    EXPECT_EQ(p.maxJobinfoQueryPeriod, 93);
    EXPECT_STREQ(p.exitRateType, "r94");
    EXPECT_EQ(p.schedMetricSamplePeriod, 98);
    // The newer fields' defaults.
    EXPECT_STREQ(p.groupPendJobsBy, "username&queue");
    EXPECT_EQ(p.maxEventStreamFileNumber, 10);
    EXPECT_EQ(p.jobPostprocTimeout, INT_MAX);
    EXPECT_EQ(p.vcVmjobMemReq, 1024);
    EXPECT_EQ(p.jobCwdTtl, -1);
    // Decoding leaves this text null when it isn't sent; the conversion to a list is what supplies
    // "r15s:pg" for it.
    EXPECT_EQ(p.defaultResreqOrder, nullptr);
    EXPECT_EQ(p.cleanPeriodDone, 77);
    freeParam(&p, 18);
    // Both kinds of text must be cleared: those read from rows, and defaults that the decoder
    // filled in itself.
    EXPECT_EQ(p.defaultQueue, nullptr);
    EXPECT_EQ(p.groupPendJobsBy, nullptr);
}

TEST(ParameterInfo, OlderVersionsGetTheDefaultsOfTheirGates) {
    struct Case {
        unsigned version;
        const char *project;  // row 13
        bool attaNull;        // row 24
        int32_t maxJobId;     // row 30
        int32_t subTry;       // row 66
    };
    // The versions sit on either side of the gates: 2 is below row 13's gate of 3, 7 and 8
    // straddle row 24's, 8 and 13 straddle row 30's gate of 9, and 13 and 14 straddle row 66's.
    const Case cases[] = {
        {2, "", true, 999999, -2147483647},
        {7, "r13", true, 999999, -2147483647},
        {8, "r13", false, 999999, -2147483647},
        {13, "r13", false, 30, -2147483647},
        {14, "r13", false, 30, 66},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        parameterInfo p{};
        p.noPreemptRunTime = 5;  // row 60: kept below version 12
        Bytes in = olderRows(c.version).b;
        u_int pos = 0;
        VQDHeader h = vqtest::header(c.version);
        ASSERT_TRUE(vqtest::decode(
            in, [&](XDR *x) { return xdr_parameterInfo(x, &p, nullptr, &h); }, &pos));
        // Consuming exactly the whole input shows that the decoder applied the same gates as
        // olderRows, with no row skipped or read in excess.
        EXPECT_EQ(pos, in.size());
        EXPECT_STREQ(p.defaultProject, c.project);
        EXPECT_EQ(p.jobAttaDir == nullptr, c.attaNull);
        EXPECT_EQ(p.maxJobId, c.maxJobId);
        EXPECT_EQ(p.subTryInterval, c.subTry);
        EXPECT_EQ(p.noPreemptRunTime, c.version >= 12 ? 60 : 5);
        EXPECT_EQ(p.maxJobinfoQueryPeriod, 93);  // ungated
        // Rows 94 and 95 are gated at 18, above all five cases, so their defaults apply
        // throughout. The float default is 2 to the power 31, which is also what INT_MAX becomes
        // when converted to float.
        EXPECT_STREQ(p.exitRateType, "JOBEXIT");
        EXPECT_FLOAT_EQ(p.globalExitRate, 2147483648.0f);
        EXPECT_EQ(p.jobTerminateInterval, c.version >= 5 ? 15 : 10);
        freeParam(&p, c.version);
    }
}

// A record whose older fields are what olderRows(27) carries.
void fillOlder(parameterInfo *p) {
    // Version 27 expects a key/value list after the rows, so an empty one is appended and the
    // newer fields take their defaults. The helper returns void because ASSERT macros require it.
    VQDHeader h = vqtest::header(27);
    Bytes in = vqtest::cat({olderRows(27).b, pkvps({}).b});
    ASSERT_TRUE(vqtest::decode(in, [&](XDR *x) { return xdr_parameterInfo(x, p, nullptr, &h); }));
}

TEST(ParameterInfo, EncodesTheOlderRowsAndTheListOnlyWhenGiven) {
    parameterInfo p{};
    fillOlder(&p);
    VQDHeader h = vqtest::header(27);
    // On encoding, a null list means that nothing follows the older rows, not even a zero count.
    vqtest::Encoded noList = vqtest::encode([&](XDR *x) { return xdr_parameterInfo(x, &p, nullptr, &h); });
    ASSERT_TRUE(noList.ok);
    // The record-based form is needed here, because rows 14, 48 and 52 are now written with the
    // values that rows 17, 78 and 54 left in the shared fields.
    EXPECT_EQ(noList.bytes, olderRows(27, true).b);

    PKVPs list{};
    ASSERT_EQ(convertPost701paramsToPKVPs(&p, &list), 1);
    vqtest::Encoded withList =
        vqtest::encode([&](XDR *x) { return xdr_parameterInfo(x, &p, &list, &h); }, 1 << 16);
    ASSERT_TRUE(withList.ok);
    // The std::equal below reads as many bytes from the longer message as the shorter one holds,
    // so the sizes have to be checked first.
    ASSERT_GT(withList.bytes.size(), noList.bytes.size());
    EXPECT_TRUE(std::equal(noList.bytes.begin(), noList.bytes.end(), withList.bytes.begin()));
    // The list follows: its count word is 85.
    Bytes countWord(withList.bytes.begin() + noList.bytes.size(),
                    withList.bytes.begin() + noList.bytes.size() + 4);
    // Hex 55 is 5 * 16 + 5 = 85.
    EXPECT_EQ(countWord, vqtest::hex("00 00 00 55"));

    // A null text cannot be encoded.
    char *saved = p.defaultQueue;
    p.defaultQueue = nullptr;
    EXPECT_FALSE(vqtest::encode([&](XDR *x) { return xdr_parameterInfo(x, &p, nullptr, &h); }).ok);
    // The pointer goes back so that the release below still reaches the text.
    p.defaultQueue = saved;
    freeParam(&p, 27, &list);
    EXPECT_EQ(list.count, 0);
}

TEST(ParameterInfo, ConvertsTheNewerFieldsToEightyFiveTexts) {
    parameterInfo p{};
    p.fairshareAdjustmentFactor = 1.5f;
    p.maxEventStreamFileNumber = 7;
    p.jobCwdTtl = -3;
    char grp[] = "user";
    p.groupPendJobsBy = grp;
    PKVPs list{};
    ASSERT_EQ(convertPost701paramsToPKVPs(&p, &list), 1);
    ASSERT_EQ(list.count, 85);
    ASSERT_NE(list.name, nullptr);
    // ctime gives 24 characters of date and time, then the newline.
    EXPECT_EQ(strlen(list.name), 25u);  // ctime text with its newline
    // The marker for an absent key differs from an empty string, so a key that is present with an
    // empty value can be told from one that was left out.
    auto value = [&](const char *key) -> std::string {
        for (int i = 0; i < list.count; i++)
            if (strcmp(list.params[i].key, key) == 0) return list.params[i].value;
        return "<missing>";
    };
    // The first, a middle and the last position pin the order of the keys as well as their number.
    EXPECT_STREQ(list.params[0].key, "DEFAULT_SLA_VELOCITY");
    EXPECT_STREQ(list.params[45].key, "GROUP_PEND_JOBS_BY");
    EXPECT_STREQ(list.params[84].key, "REMOVE_HUNG_JOBS_FOR_STR");
    // Floats are written with six decimals.
    EXPECT_EQ(value("FAIRSHARE_ADJUSTMENT_FACTOR"), "1.500000");
    EXPECT_EQ(value("MAX_EVENT_STREAM_FILE_NUMBER"), "7");
    EXPECT_EQ(value("JOB_CWD_TTL"), "-3");
    EXPECT_EQ(value("GROUP_PEND_JOBS_BY"), "user");
    // The record's null text turns into a real default here, whereas DEFAULT_JOBGROUP, also unset,
    // becomes an empty value.
    EXPECT_EQ(value("DEFAULT_RESREQ_ORDER"), "r15s:pg");
    EXPECT_EQ(value("DEFAULT_JOBGROUP"), "");
    // A second conversion replaces the first list.
    ASSERT_EQ(convertPost701paramsToPKVPs(&p, &list), 1);
    // Appending to the old entries would have given 170.
    EXPECT_EQ(list.count, 85);
    free_PKVPs(&list);

    // Clearing the error first ensures that the code checked below was set by this call.
    vqberrno = 0;
    EXPECT_EQ(convertPost701paramsToPKVPs(nullptr, &list), 0);
    EXPECT_EQ(vqberrno, VQBE_BAD_ARG);
    EXPECT_EQ(convertPost701paramsToPKVPs(&p, nullptr), 0);
}

TEST(ParameterInfo, ParsesTheKeyValueList) {
    // The pairs mix well-formed values with an unparsable number, an unknown key, an entry without
    // a value, and numbers with trailing characters.
    Bytes in = vqtest::cat({olderRows(27).b, pkvps({
                                                       {"CLEAN_PERIOD_DONE", true, "30"},
                                                       {"JOB_CWD_TTL", true, "abc"},
                                                       {"NOT_A_KEY", true, "x"},
                                                       {"GROUP_PEND_JOBS_BY", false, ""},
                                                       {"FAIRSHARE_ADJUSTMENT_FACTOR", true, "1.5"},
                                                       {"EXTEND_JOB_EXCEPTION_NOTIFY", true, "3.9"},
                                                       {"ADVRSV_USER_LIMIT", true, "12abc"},
                                                       {"DEFAULT_RESREQ_ORDER", true, "r15s:pg"},
                                                   })
                                                 .b});
    parameterInfo p{};
    PKVPs list{};
    ASSERT_TRUE(decodeParam(in, 27, &p, &list));
    EXPECT_EQ(p.cleanPeriodDone, 30);
    // Text with no number in it gives -2147483647, not the default of -1 that a missing key would
    // give.
    EXPECT_EQ(p.jobCwdTtl, -2147483647);
    // An entry sent without a value yields an empty text and suppresses the default
    // "username&queue".
    EXPECT_STREQ(p.groupPendJobsBy, "");
    EXPECT_FLOAT_EQ(p.fairshareAdjustmentFactor, 1.5f);
    // An integer field keeps the leading whole number: "3.9" gives 3, and "12abc" below gives 12.
    EXPECT_EQ(p.extendJobExceptionNotify, 3);
    EXPECT_EQ(p.advrsvUserLimit, 12);
    EXPECT_STREQ(p.defaultResreqOrder, "r15s:pg");
    EXPECT_EQ(p.maxEventStreamFileNumber, 10);  // not sent: default
    // The unknown key changes no field and causes no failure, but it still counts among the eight
    // entries.
    EXPECT_EQ(list.count, 8);                   // left for the caller
    freeParam(&p, 27, &list);
    EXPECT_EQ(list.params, nullptr);

    // A round trip through a list of the codec's own.
    parameterInfo q{};
    ASSERT_TRUE(decodeParam(in, 27, &q));
    PKVPs built{};
    // The fields become texts again, so the value stored for "abc" travels as the number
    // -2147483647 and must parse back to the same value.
    ASSERT_EQ(convertPost701paramsToPKVPs(&q, &built), 1);
    VQDHeader h = vqtest::header(27);
    vqtest::Encoded e = vqtest::encode([&](XDR *x) { return xdr_parameterInfo(x, &q, &built, &h); }, 1 << 16);
    ASSERT_TRUE(e.ok);
    parameterInfo r{};
    ASSERT_TRUE(decodeParam(e.bytes, 27, &r));
    EXPECT_EQ(r.cleanPeriodDone, 30);
    EXPECT_EQ(r.jobCwdTtl, -2147483647);
    EXPECT_STREQ(r.defaultResreqOrder, "r15s:pg");
    EXPECT_STREQ(r.hbdQueryCpus, "r92");
    // The built list was not passed to the decode of either record, so it is released separately
    // from them.
    free_PKVPs(&built);
    freeParam(&q);
    freeParam(&r);
}

TEST(ParameterInfo, FailedDecodesReleaseTheirTexts) {
    Bytes whole = vqtest::cat({olderRows(27).b, pkvps({{"CLEAN_PERIOD_DONE", true, "30"}}).b});
    std::vector<Bytes> bad;
    // The cuts fall inside the first text's length word, right after row 8 (two texts of 8 bytes
    // and six ints make 40), inside the list's one entry, and in the last padding byte of its
    // value.
    for (size_t cut : {size_t{3}, size_t{40}, whole.size() - 30, whole.size() - 1})
        bad.emplace_back(whole.begin(), whole.begin() + static_cast<long>(cut));
    // A list count the message cannot carry.
    bad.push_back(vqtest::cat({olderRows(27).b, Wire().w(0x7fffffff).s("t").b}));
    // As a signed count this is -1.
    bad.push_back(vqtest::cat({olderRows(27).b, Wire().w(0xffffffff).s("t").b}));
    for (const Bytes &in : bad) {
        parameterInfo p{};
        PKVPs list{};
        EXPECT_FALSE(decodeParam(in, 27, &p, &list));
        // The three texts checked are an early row, a late row and a newer field with a default,
        // so a release that covers just one group is caught.
        EXPECT_EQ(p.defaultQueue, nullptr);
        EXPECT_EQ(p.hbdQueryCpus, nullptr);
        EXPECT_EQ(p.groupPendJobsBy, nullptr);
        EXPECT_EQ(list.params, nullptr);
    }
}

}  // namespace
