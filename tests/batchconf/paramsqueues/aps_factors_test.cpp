/*
 * Checks how the APS priority text of a queue becomes the factor array of its record, and what is
 * logged when part of the text is refused. The fixture parses into a fresh record, and the tests
 * read the factors back by name or compare their count. Refusals come in two grades: some drop
 * only the pair or setting concerned and still return 0, others fail the whole value with -1.
 * Bounds can depend on a parameter record installed through a global setter, so it has to be taken
 * out after each test. Grace periods are also converted on their own, with INT_MAX as the answer
 * for refused text.
 */
#include <climits>
#include <cstring>
#include <map>
#include <string>

#include "batch/objmsg/parameter_info.h"
#include "batchconf/paramsqueues/aps_factors.h"
#include "batchconf/paramsqueues/queue_params.h"
#include "tests/batchconf/paramsqueues/queue_fixture.h"

using queuefix::QueueValues;

namespace {

class ApsFactors : public QueueValues {
protected:
    void TearDown() override {
        // The record installed by a test is a local variable of that test, so the global pointer
        // must not be left for the next one.
        setQueueParamRecord_(nullptr);
        QueueValues::TearDown();
    }
    // Parses the value into a fresh record with the attribute bits given.
    int parse(const char *value, int attributes = Q_ATTRIB_FAIRSHARE, const char *file = "vqb.queues") {
        freeQueueRecord(&q_);
        initQueueRecord(&q_);
        q_.attributes = attributes;
        // The parser takes a writable buffer, so it gets a copy instead of the literal.
        std::string v = value;
        int line = 8;
        return parseAbsPriority(&q_, v.data(), file, &line, "in section Queue ending");
    }
    std::map<std::string, apsFactorInfo> factors() const {
        // Going by name loses the order and would merge repeated factors; tests that care about
        // the number compare numApsFactors.
        std::map<std::string, apsFactorInfo> m;
        for (int i = 0; i < q_.numApsFactors; i++) m[q_.apsFactors[i].name] = q_.apsFactors[i];
        return m;
    }
};

}  // namespace

TEST_F(ApsFactors, WeightsLimitsAndGracePeriods) {
    EXPECT_EQ(parse("WEIGHT[[FS, 10] [MEM, 0.5]]"), 0);
    auto f = factors();
    // This must hold before the lookups below, because operator[] would quietly add a zeroed entry
    // for a missing factor.
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f["FS"].weight, 10.0f);
    EXPECT_EQ(f["MEM"].weight, 0.5f);
    EXPECT_EQ(f["MEM"].limit, 1000000.0f);
    EXPECT_EQ(f["MEM"].gracePeriod, 0);
    EXPECT_EQ(logCount(), 0u);

    // LIMIT and GRACE_PERIOD may stand before the WEIGHT they belong to, with blanks around names
    // and brackets. 30m is 30 * 60 = 1800 seconds, and SWAP without a LIMIT gets the default.
    EXPECT_EQ(parse(" GRACE_PERIOD[ [MEM , 30m] ]LIMIT[[MEM,5]] WEIGHT[[MEM, -2.5] [SWAP, 1]]"), 0);
    f = factors();
    EXPECT_EQ(f["MEM"].gracePeriod, 1800);
    EXPECT_EQ(f["MEM"].limit, 5.0f);
    EXPECT_EQ(f["MEM"].weight, -2.5f);
    EXPECT_EQ(f["SWAP"].limit, 1000000.0f);

    parameterInfo param{};
    // For JPRIORITY the bound follows this value instead of 1000000, and it is exclusive: 49.5
    // passes, 50 is refused.
    param.spareFactor = 50.0f;
    param.maxUserPriority = 10;
    setQueueParamRecord_(&param);
    EXPECT_EQ(parse("WEIGHT[[JPRIORITY, 49.5]]"), 0);
    EXPECT_EQ(factors()["JPRIORITY"].limit, 50.0f);
    clearLog();
    EXPECT_EQ(parse("WEIGHT[[JPRIORITY, 50]]"), -1);
    EXPECT_EQ(logged("The WEIGHT of an APS factor must be non-zero and within the range -50.00 to 50.00"), 1);
}

TEST_F(ApsFactors, RefusedPairsAndSyntaxErrors) {
    struct Case {
        const char *value;
        int result;
        int count;
        const char *message;
    } cases[] = {
        {"WEIGHT[[FS, 10] [MEM, 0.5]]", 0, 1, "FAIRSHARE must be defined for this queue"},
        {"LIMIT[[MEM, 5]]", -1, 0, "There is no WEIGHT Factor defined for the resource MEM"},
        {"WEIGHT[[MEM, 0]]", -1, 0, "Incorrect value <0> given for WEIGHT of factor <MEM>"},
        {"WEIGHT[[MEM, 1000000]]", -1, 0, "Incorrect value <1000000> given for WEIGHT"},
        {"WEIGHT[[MEM, 1]] LIMIT[[MEM, -3]]", 0, 1,
         "The LIMIT of an APS factor must be a positive value less than 1000000.00"},
        {"WEIGHT[[MEM, 1 ]]", -1, 0, "Incorrect value <1 > given for WEIGHT"},
        {"WEIGHT[[MEM, 0.000000001]]", -1, 0, "may not be within 1.00e-08 of zero"},
        {"WEIGHT[[MEM, 1] [MEM, 2]]", 0, 1, "Factor <MEM> cannot be specified more than once"},
        {"WEIGHT[[MEM, 1]] GRACE_PERIOD[[MEM, 10 m]]", 0, 1,
         "The GRACE_PERIOD of an APS factor must be a positive integer"},
        {"WEIGHT[[CPU, 1]]", -1, 0, "Invalid factor value <CPU>"},
        {"WEIGHT[[JPRIORITY, 1]]", -1, 0, "APS factor JPRIORITY not permitted"},
        {"WEIGHT[[MEM, 1]] WEIGHT[[SWAP, 1]]", -1, 0, "Only one instance of WEIGHT/LIMIT/GRACE_PERIOD"},
        {"[[MEM, 1]]", -1, 0, "WEIGHT, LIMIT or GRACE_PERIOD is missing"},
        {"PRIO[[MEM, 1]]", -1, 0, "wrong KEYWORD"},
        {"WEIGHT [MEM, 1]]", -1, 0, "'[' or ']' is missing. Ignoring APS_PRIORITY"},
        {"WEIGHT MEM", -1, 0, "'[' is missing"},
        {"WEIGHT[[, 1]]", -1, 0, "No factor name specified"},
        {"WEIGHT[[MEM 1]]", -1, 0, "','is missing"},
        {"WEIGHT[[MEM, 1", -1, 0, "']' is missing"},
        {"WEIGHT[[MEM, 1]", -1, 0, "'[' or ']' is missing"},
    };
    for (const Case &c : cases) {
        clearLog();
        // The queue has no fairshare attribute here, so in the first row FS is dropped with a
        // message and MEM alone remains.
        EXPECT_EQ(parse(c.value, Q_ATTRIB_EXCLUSIVE), c.result) << c.value;
        EXPECT_EQ(q_.numApsFactors, c.count) << c.value;
        EXPECT_EQ(logged(c.message), 1) << c.value;
    }
    // A failed read leaves earlier factors of the record alone.
    EXPECT_EQ(parse("WEIGHT[[MEM, 1]]"), 0);
    // This calls the parser directly, since parse() would reset the record whose earlier factor
    // must survive.
    std::string bad = "WEIGHT[[SWAP 1]]";
    int line = 1;
    clearLog();
    EXPECT_EQ(parseAbsPriority(&q_, bad.data(), nullptr, &line, ""), -1);
    EXPECT_EQ(q_.numApsFactors, 1);
    EXPECT_EQ(logCount(), 0u);  // syntax messages need a file name
}

// A bare number counts hours, so "10" is 10 * 3600 = 36000. Blanks may follow the unit but not
// precede it. The number must stay below INT_MAX divided by the unit, in whole numbers: that is
// 596523 for hours, so 596522 is the last one accepted, and 35791393 is the last for minutes.
TEST(GracePeriod, UnitsAndBounds) {
    struct {
        const char *text;
        int seconds;
    } cases[] = {
        {"10", 36000},          {"10h", 36000},         {"30m", 1800},        {"45s", 45},
        {"10m  ", 600},         {"596522", 2147479200}, {"596523h", INT_MAX}, {"35791393m", 2147483580},
        {"35791394m", INT_MAX}, {"0", INT_MAX},         {"10x", INT_MAX},     {"10 m", INT_MAX},
        {"", INT_MAX},          {"m", INT_MAX}};
    for (const auto &c : cases) EXPECT_EQ(parseGracePeriod(c.text), c.seconds) << c.text;
    EXPECT_EQ(parseGracePeriod(nullptr), INT_MAX);
}
