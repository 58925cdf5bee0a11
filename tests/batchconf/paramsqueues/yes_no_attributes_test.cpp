#include <string>

#include "batchconf/paramsqueues/yes_no_attributes.h"
#include "tests/batchconf/paramsqueues/queue_fixture.h"

using queuefix::QueueValues;

TEST_F(QueueValues, YesNoKeywordsSetAndClearTheirBit) {
    int line = 6;
    struct {
        const char *value;
        bool set;
        bool refused;
    } cases[] = {{"Y", true, false},   {"yes", true, false},   {"YES", true, false},
                 {"Yes", true, false}, {"N", false, false},    {"no", false, false},
                 {"NO", false, false}, {"maybe", false, true}, {"", false, true}};
    for (const auto &c : cases) {
        clearLog();
        vqberrno = 0;
        q_.attributes = Q_ATTRIB_BACKFILL | Q_ATTRIB_EXCLUSIVE;
        std::string v = c.value;
        addBinaryAttributes("vqb.queues", &line, &q_, confKeyEnt{"BACKFILL", v.data(), -1}, Q_ATTRIB_BACKFILL,
                            "BACKFILL");
        EXPECT_EQ(q_.attributes, Q_ATTRIB_EXCLUSIVE | (c.set ? Q_ATTRIB_BACKFILL : 0)) << c.value;
        EXPECT_EQ(vqberrno, c.refused ? 98 : 0) << c.value;
        EXPECT_EQ(logged("BACKFILL value <" + v + "> is not one of 'Y', 'y', 'n' or 'N'; ignored"),
                  c.refused ? 1 : 0);
    }
    q_.attributes = 0;
    addBinaryAttributes("f", &line, &q_, confKeyEnt{"BACKFILL", nullptr, -1}, Q_ATTRIB_BACKFILL, "BACKFILL");
    EXPECT_EQ(q_.attributes, 0);

    std::string y = "y";
    addBinaryAttributes2("f", &line, &q_, confKeyEnt{"SLA_GUARANTEES_IGNORE", y.data(), -1},
                         Q_ATTRIB2_SLA_GUARANTEES_IGNORE, "SLA_GUARANTEES_IGNORE");
    EXPECT_EQ(q_.attributes2, Q_ATTRIB2_SLA_GUARANTEES_IGNORE);
    EXPECT_EQ(q_.attributes, 0);

    q_.attributes = Q_ATTRIB_NQS | Q_ATTRIB_DISPATCH_BY_QUEUE;
    std::string n = "n";
    addBinaryAttributes("f", &line, &q_, confKeyEnt{"DISPATCH_BY_QUEUE", n.data(), -1},
                        Q_ATTRIB_DISPATCH_BY_QUEUE, "DISPATCH_BY_QUEUE");
    EXPECT_EQ(q_.attributes, Q_ATTRIB_NQS | Q_ATTRIB_DISPATCH_BY_QUEUE);
    EXPECT_EQ(logged("DISPATCH_BY_QUEUE cannot be specified for an NQS queue; ignored"), 1);
}
