#include <cstdlib>
#include <cstring>
#include <string>

#include "base/hosts/cluster_info.h"
#include "batchconf/paramsqueues/queue_record.h"
#include "batchconf/paramsqueues/remote_queues.h"
#include "batchconf/usershosts/hosts_reader.h"
#include "tests/batchconf/usershosts/users_fixture.h"

using namespace usersfix;

namespace {

// The local cluster is west; the shared file names west, east, east2 and
// north; the queue is night.
class RemoteQueues : public UsersFile {
protected:
    void SetUp() override {
        UsersFile::SetUp();
        sharedConf shared{nullptr, 4, names_, nullptr};
        ASSERT_NE(read("", 0, &shared), nullptr);
        strcpy(info_.clusterName, "west");
        clusterConf cc{};
        cc.clinfo = &info_;
        updateClusterConf(&cc);
        initQueueRecord(&q_);
        q_.name = strdup("night");
        vqtest::syslogSent().clear();
        vqberrno = 0;
    }
    void TearDown() override {
        updateClusterConf(nullptr);
        freeQueueRecord(&q_);
        UsersFile::TearDown();
    }
    // The list for the value, "(null)" for none.
    std::string remote(const char *value, int send, int options = 1) {
        char *list = parseRemoteQ(&q_, value, "vqb.queues", 30, " in section Queue ending", options, send);
        std::string out = list ? list : "(null)";
        free(list);
        return out;
    }
    char west_[5] = "west", east_[5] = "east", east2_[6] = "east2", north_[6] = "north";
    char *names_[4] = {west_, east_, east2_, north_};  // the readers keep these
    clusterInfo info_{};
    queueInfoEnt q_{};
};

}  // namespace

TEST_F(RemoteQueues, ListsAndRefusedWords) {
    struct Case {
        const char *value;
        int send;
        const char *list;
        const char *message;
    } cases[] = {
        {"east", 1, "night@east ", nullptr},
        {"day@east+3 north", 1, "day@east+3 night@north ", nullptr},
        {"east+x north", 1, "night@north ",
         "Cluster <east+x> is specified with bad cluster preference expression"},
        {"east+", 1, "night@east+ ", nullptr},
        {"east+3", 0, "(null)", "east+3 is not a recognized cluster name"},
        {"west", 1, "(null)", "Not valid. west is local cluster; ignored."},
        {"south east", 1, "night@east ", "south is not a recognized cluster name"},
        {"south! east", 1, "night@east ", "Remote cluster error <south!>"},
        {"day@east day@east+2", 1, "day@east ", "queue <day@east> is multiply defined in SNDJOBS_TO string"},
        {"day@east2 day@east", 1, "day@east2 day@east ", nullptr},
        {"x@east x@east", 0, "x@east ", "queue <x@east> is multiply defined"},
        {"allclusters", 1, "night@allclusters ", nullptr},
        {"   ", 1, "(null)", "No remote queues defined"},
    };
    for (const Case &c : cases) {
        vqtest::syslogSent().clear();
        EXPECT_EQ(remote(c.value, c.send), c.list) << c.value;
        if (c.message)
            EXPECT_EQ(logged(c.message), 1) << c.value;
        else
            EXPECT_EQ(vqtest::syslogSent().size(), 0u) << c.value;
    }
    EXPECT_EQ(remote("allclusters", 1, 0x2), "night@west night@east night@east2 night@north ");
    vqtest::syslogSent().clear();
    EXPECT_EQ(remote("west", 1), "(null)");
    EXPECT_EQ(logged("No valid remote queues <west>"), 1);
    EXPECT_EQ(vqberrno, 98);
}

TEST_F(RemoteQueues, ReservationTime) {
    struct Case {
        const char *key;
        const char *value;
        int result, time, attributes;
        const char *message;
    } cases[] = {
        {"SLOT_RESERVE", "MAX_RESERVE_TIME[20] BACKFILL", 0, 20, Q_ATTRIB_BACKFILL, nullptr},
        {"RESOURCE_RESERVE", "MAX_RESERVE_TIME[20]", 0, 20, Q_ATTRIB_RESOURCE_RESERVE, nullptr},
        {"SLOT_RESERVE", "MAX_RESERVE_TIME [20 ] BACKFILL", 0, 20, Q_ATTRIB_BACKFILL, nullptr},
        {"SLOT_RESERVE", "MAX_RESERVE_TIME[ 20]", -1, INT_MAX, 0,
         "MAX_RESERVE_TIME is specified without ']';ignoring"},
        {"SLOT_RESERVE", "MAX_RESERVE_TIME[2a]", -1, INT_MAX, 0,
         "MAX_RESERVE_TIME is specified without ']'; ignoring"},
        {"RESOURCE_RESERVE", "MAX_RESERVE_TIME[20", -1, INT_MAX, 0,
         "specified without ']'; ignoring RESOURCE_RESERVE"},
        {"SLOT_RESERVE", "MAX_RESERVE_TIME[0]", -1, INT_MAX, 0,
         "Value <0> of MAX_RESERVE_TIME for queue <night>"},
        {"SLOT_RESERVE", "MAX_RESERVE_TIME[]", -1, INT_MAX, 0, "Value <> of MAX_RESERVE_TIME"},
        {"SLOT_RESERVE", "MAX_RESERVE_TIME", -1, INT_MAX, 0, "you must specify a time period"},
        {"SLOT_RESERVE", "MAX_RESERVE_TIME 5", -1, INT_MAX, 0,
         "MAX_RESERVE_TIME <MAX_RESERVE_TIME 5> is specified without '['"},
        {"SLOT_RESERVE", "BACKFILL", -1, INT_MAX, 0,
         "You must specify keyword MAX_RESERVE_TIME; ignoring BACKFILL"},
    };
    for (const Case &c : cases) {
        vqtest::syslogSent().clear();
        q_.resvHoldTime = INT_MAX;
        q_.attributes = 0;
        std::string value = c.value;
        confKeyEnt key{c.key, value.data(), -1};
        EXPECT_EQ(getReserve(&q_, "vqb.queues", 3, key), c.result) << c.value;
        EXPECT_EQ(q_.resvHoldTime, c.time) << c.value;
        EXPECT_EQ(q_.attributes, c.attributes) << c.value;
        EXPECT_EQ(value, c.value);
        if (c.message) {
            EXPECT_EQ(logged(c.message), 1) << c.value;
        }
    }
}
