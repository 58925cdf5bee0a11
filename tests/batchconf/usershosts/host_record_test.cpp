#include "batchconf/usershosts/host_record.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "batchconf/usershosts/host_presets.h"
#include "base/hosts/name_service.h"
#include "batchconf/usershosts/hosts_reader.h"

namespace {

const float kUnset = 2147483648.0f;

// A record with its own texts and two load indices.
hostInfoEnt makeHost(const char *name, int maxJobs) {
    hostInfoEnt h;
    initHostInfo(&h);
    h.host = name ? strdup(name) : nullptr;
    h.maxJobs = maxJobs;
    h.windows = strdup("8:00-18:00");
    h.affinity = strdup("all");
    h.numLoadIndices = 2;
    h.loadSched = static_cast<float *>(calloc(2, sizeof(float)));
    h.loadStop = static_cast<float *>(calloc(2, sizeof(float)));
    h.loadSched[0] = 0.5f;
    h.loadStop[1] = 7.0f;
    return h;
}

// Empties the working host table the way a new hosts read does.
// The records go back to the reader's blocks, never to free().
void clearWorkHosts() {
    freeWorkHost(1);
    EXPECT_EQ(hostsReader_.hostList, nullptr);
    EXPECT_EQ(hostsReader_.numofhosts, 0);
    EXPECT_EQ(hostsReader_.hostCapacity, 0);
}

class HostRecords : public ::testing::Test {
protected:
    void TearDown() override {
        clearWorkHosts();
        predefinedThresholdTypeModel(nullptr, THRESHOLD_CLEAR, nullptr, nullptr);
        ptileEnt none{nullptr, 0};
        handlePredefinedPtile(&none, PTILE_CLEAR, PTILE_HOST_TYPE | PTILE_HOST_MODEL);
        assignHostDefaultValue(nullptr, 1);
    }
};

TEST_F(HostRecords, InitStoresTheUnsetValues) {
    hostInfoEnt h;
    memset(&h, 0x5a, sizeof h);
    initHostInfo(&h);
    EXPECT_EQ(h.host, nullptr);
    EXPECT_EQ(h.status, INT_MAX);
    EXPECT_EQ(h.maxJobs, INT_MAX);
    EXPECT_EQ(h.chkpntSignal, INT_MAX);
    EXPECT_EQ(h.numLoadIndices, 0);
    EXPECT_EQ(h.numReserved, 0);
    EXPECT_EQ(h.cpuFactor, kUnset);
    EXPECT_EQ(h.maxJobExitRate, kUnset);
    EXPECT_EQ(h.reportedValues[4], 0.0f);
    EXPECT_EQ(h.networks, nullptr);
    initHostInfo(nullptr);
}

TEST_F(HostRecords, CopyIsDeepAndLeavesReplyOnlyFieldsOut) {
    hostInfoEnt src = makeHost("hostA", 4);
    src.hostMessage = strdup("reply text");
    hostInfoEnt dst;
    ASSERT_EQ(copyHostInfo(&dst, &src), 0);
    EXPECT_STREQ(dst.host, "hostA");
    EXPECT_NE(dst.host, src.host);
    EXPECT_NE(dst.windows, src.windows);
    EXPECT_NE(dst.loadSched, src.loadSched);
    EXPECT_EQ(dst.loadSched[0], 0.5f);
    EXPECT_EQ(dst.loadStop[1], 7.0f);
    EXPECT_EQ(dst.hostMessage, nullptr);
    EXPECT_EQ(dst.maxJobs, 4);
    free(src.hostMessage);
    freeHostInfo(&src);
    freeHostInfo(&dst);
    freeHostInfo(&dst);  // a second release finds nothing
    EXPECT_EQ(dst.host, nullptr);

    hostInfoEnt bare;
    initHostInfo(&bare);
    bare.windows = strdup("w");
    ASSERT_EQ(copyHostInfo(&dst, &bare), 0);
    EXPECT_STREQ(dst.host, "");  // no name gives an empty one
    EXPECT_STREQ(dst.windows, "w");
    EXPECT_EQ(dst.loadSched, nullptr);  // no load indices, no thresholds
    freeHostInfo(&bare);
    freeHostInfo(&dst);
}

TEST_F(HostRecords, FreeReleasesNetworkEntries) {
    hostInfoEnt h = makeHost("n", 1);
    h.numNetwork = 2;
    h.networks = static_cast<networkInfoEnt *>(calloc(2, sizeof(networkInfoEnt)));
    h.networks[0].identifier = strdup("ib0");
    h.networks[1].identifier = strdup("ib1");
    freeHostInfo(&h);  // the sanitizer build checks nothing leaks
    EXPECT_EQ(h.networks, nullptr);
    freeNetworkInfoEnt(nullptr);
}

// A record handed over gives the table's record its own blocks, which the
// caller no longer holds; a host kept as it was (replace 0) takes nothing.
TEST_F(HostRecords, AddHostTakingHandsOverWhatTheRecordOwns) {
    hostInfoEnt x = makeHost("hostA.site", 3);
    const float *sched = x.loadSched;
    const char *windows = x.windows;
    ASSERT_EQ(addHostTaking_(&x, 10, nullptr, 1), 1);
    EXPECT_EQ(x.loadSched, nullptr);
    EXPECT_EQ(x.loadStop, nullptr);
    EXPECT_EQ(x.windows, nullptr);
    EXPECT_EQ(x.affinity, nullptr);
    hostInfoEnt *kept = findHost("hostA");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->loadSched, sched);
    EXPECT_EQ(kept->windows, windows);
    EXPECT_STREQ(kept->affinity, "all");
    EXPECT_FLOAT_EQ(kept->loadStop[1], 7.0f);
    EXPECT_STREQ(kept->host, "hostA.site");
    EXPECT_NE(kept->host, x.host);
    freeHostInfo(&x);
    hostInfoEnt y = makeHost("HOSTA", 4);
    ASSERT_EQ(addHostTaking_(&y, 5, nullptr, 0), 1);
    EXPECT_NE(y.loadSched, nullptr);
    EXPECT_NE(y.windows, nullptr);
    EXPECT_EQ(findHost("hostA")->maxJobs, 3);
    ASSERT_EQ(addHostTaking_(&y, 5, nullptr, 1), 1);
    EXPECT_EQ(y.loadSched, nullptr);
    EXPECT_EQ(findHost("hostA")->maxJobs, 4);
    EXPECT_EQ(hostsReader_.numofhosts, 1);
    freeHostInfo(&y);
}

TEST_F(HostRecords, AddHostKeepsPlaceAndHonoursReplace) {
    hostInfoEnt a = makeHost("alpha.east.com", 1), b = makeHost("beta", 2);
    ASSERT_EQ(addHost(&a, nullptr, 0), 1);
    ASSERT_EQ(addHost(&b, nullptr, 0), 1);
    for (int i = 0; i < 6; i++) {  // grows past its first five slots
        hostInfoEnt x = makeHost(("x" + std::to_string(i)).c_str(), 9);
        ASSERT_EQ(addHost(&x, nullptr, 0), 1);
        freeHostInfo(&x);
    }
    hostInfoEnt again = makeHost("ALPHA", 7);
    EXPECT_EQ(addHost(&again, nullptr, 0), 1);
    EXPECT_EQ(findHost("alpha")->maxJobs, 1);  // replace 0 keeps the old values
    EXPECT_EQ(addHost(&again, nullptr, 1), 1);
    EXPECT_EQ(findHost("alpha")->maxJobs, 7);
    EXPECT_EQ(hostsReader_.hostList[0], findHost("alpha"));  // same place
    EXPECT_EQ(hostsReader_.numofhosts, 8);
    EXPECT_EQ(findHost("gamma"), nullptr);
    EXPECT_EQ(findHost(nullptr), nullptr);
    EXPECT_EQ(addHost(nullptr, nullptr, 0), 0);

    hostInfoEnt unnamed = makeHost(nullptr, 3);
    EXPECT_EQ(addHost(&unnamed, "delta", 0), 1);
    EXPECT_EQ(findHost("delta")->maxJobs, 3);
    freeHostInfo(&a);
    freeHostInfo(&b);
    freeHostInfo(&again);
    freeHostInfo(&unnamed);
}

// Records handed out stay where they are while the table grows past many
// blocks of them, and a table emptied and filled again holds records as
// fresh as the first time.
TEST_F(HostRecords, RecordsStayInPlaceAsTheTableGrows) {
    for (int round = 0; round < 2; round++) {
        std::vector<hostInfoEnt *> first;
        for (int i = 0; i < 300; i++) {
            hostInfoEnt x = makeHost(("h" + std::to_string(i)).c_str(), i);
            ASSERT_EQ(addHost(&x, nullptr, 0), 1);
            freeHostInfo(&x);
            first.push_back(findHost(("h" + std::to_string(i)).c_str()));
            ASSERT_NE(first.back(), nullptr);
        }
        for (int i = 0; i < 300; i++) {
            SCOPED_TRACE(i);
            EXPECT_EQ(findHost(("h" + std::to_string(i)).c_str()), first[static_cast<size_t>(i)]);
            EXPECT_EQ(hostsReader_.hostList[i], first[static_cast<size_t>(i)]);
            EXPECT_EQ(first[static_cast<size_t>(i)]->maxJobs, i);
            EXPECT_EQ(first[static_cast<size_t>(i)]->loadStop[1], 7.0f);
            EXPECT_EQ(first[static_cast<size_t>(i)]->loads, nullptr);
        }
        clearWorkHosts();
        EXPECT_EQ(findHost("h0"), nullptr);
    }
}

// findHost keeps a name index beside the table; it must follow records that
// come back under another form of their name and tables set from outside.
TEST_F(HostRecords, FindHostFollowsRenamedRecordsAndReplacedTables) {
    for (int i = 0; i < 40; i++) {
        hostInfoEnt x = makeHost(("n" + std::to_string(i) + ".east").c_str(), i);
        ASSERT_EQ(addHost(&x, nullptr, 0), 1);
        freeHostInfo(&x);
    }
    EXPECT_EQ(findHost("N7")->maxJobs, 7);
    EXPECT_EQ(findHost("n7.west"), nullptr);
    // n7.east becomes n7 (replace): n7.west now names it, and n7.east.org
    // still does.
    hostInfoEnt renamed = makeHost("n7", 70);
    ASSERT_EQ(addHost(&renamed, nullptr, 1), 1);
    EXPECT_STREQ(hostsReader_.hostList[7]->host, "n7");
    EXPECT_EQ(findHost("n7.west")->maxJobs, 70);
    EXPECT_EQ(findHost("n7.east.org")->maxJobs, 70);
    // And back to a longer form: n7.west no longer names it.
    hostInfoEnt longer = makeHost("n7.south", 71);
    ASSERT_EQ(addHost(&longer, nullptr, 1), 1);
    EXPECT_EQ(findHost("n7.west"), nullptr);
    EXPECT_EQ(findHost("N7.SOUTH")->maxJobs, 71);
    EXPECT_EQ(findHost("n39")->maxJobs, 39);
    freeHostInfo(&renamed);
    freeHostInfo(&longer);

    // A table put in place from outside is looked up as it is.
    hostInfoEnt **saved = hostsReader_.hostList;
    int savedCount = hostsReader_.numofhosts;
    hostInfoEnt p{}, q{};
    char np[] = "n7", nq[] = "other";
    p.host = np;
    q.host = nq;
    hostInfoEnt *table[] = {&q, &p};
    hostsReader_.hostList = table;
    hostsReader_.numofhosts = 2;
    EXPECT_EQ(findHost("n7.east"), &p);
    EXPECT_EQ(findHost("n39"), nullptr);
    hostsReader_.numofhosts = 1;
    EXPECT_EQ(findHost("n7"), nullptr);
    hostsReader_.hostList = saved;
    hostsReader_.numofhosts = savedCount;
    EXPECT_EQ(findHost("n39")->maxJobs, 39);
}

// Records added right after their look-up enter the name index with the
// look-up's key; unnamed records added for a cluster host, repeats under
// other forms of a name and look-ups of other names in between leave the
// index answering as a walk of the table does.
TEST_F(HostRecords, IndexedAddsAnswerAsTheWalk) {
    struct add {
        const char *name;         // the record's name, or null
        const char *clusterHost;  // the host it is added for
        const char *askedBefore;  // a look-up just before, or null
    };
    const add adds[] = {
        {"alpha.site.org", nullptr, nullptr}, {nullptr, "beta.site", "alpha"}, {"ALPHA", nullptr, nullptr},
        {"gamma", nullptr, "beta.site.org"},  {"gamma.x.y", nullptr, "gamma"}, {nullptr, "Delta", nullptr},
        {"delta.far", nullptr, "nothing"},    {"e.f.g.h.i.j.k.l.m.n", nullptr, "e.f"},
        {"e.f", nullptr, nullptr},            {"", nullptr, nullptr},
    };
    for (const add &a : adds) {
        SCOPED_TRACE(a.name ? a.name : a.clusterHost);
        if (a.askedBefore) findHost(a.askedBefore);
        hostInfoEnt x = makeHost(a.name, 1);
        ASSERT_EQ(addHost(&x, a.clusterHost, 0), 1);
        freeHostInfo(&x);
    }
    auto walk = [](const char *name) -> hostInfoEnt * {
        for (int i = 0; i < hostsReader_.numofhosts; i++)
            if (equalHost_(hostsReader_.hostList[i]->host, name)) return hostsReader_.hostList[i];
        return nullptr;
    };
    for (const char *name : {"alpha", "ALPHA.site", "alpha.site.org.x", "beta", "BETA.SITE.ORG", "gamma", "gamma.x",
                             "gamma.x.y.z", "delta", "delta.far", "DELTA.near", "e", "e.f.g", "e.f.g.h.i.j.k.l.m.n.o",
                             "", "zeta"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(findHost(name), walk(name));
    }
}

TEST_F(HostRecords, DefaultHostAndItsRecord) {
    initDefHost();
    EXPECT_EQ(getUJLfromDefHost(), -1);
    setMaxJERtoDefHost(2.5f);
    EXPECT_EQ(defHostIsSet(), 0);
    EXPECT_EQ(getMaxJERfromDefHost(), 2.5f);
    setUJLtoDefHost(INT_MAX);
    EXPECT_EQ(getUJLfromDefHost(), INT_MAX);

    EXPECT_EQ(assignHostDefaultValue(nullptr, 0), -1);  // nothing stored yet
    hostInfoEnt def = makeHost("default", 6);
    ASSERT_EQ(assignHostDefaultValue(&def, 1), 0);
    freeHostInfo(&def);
    EXPECT_EQ(assignHostDefaultValue(nullptr, 0), 0);
    hostInfoEnt out;
    initHostInfo(&out);
    ASSERT_EQ(assignHostDefaultValue(&out, 0), 0);
    EXPECT_STREQ(out.host, "default");
    EXPECT_EQ(out.maxJobs, 6);
    freeHostInfo(&out);
    EXPECT_EQ(assignHostDefaultValue(nullptr, 1), 0);
    EXPECT_EQ(assignHostDefaultValue(nullptr, 0), -1);
}

TEST_F(HostRecords, PtilePresets) {
    for (int bad : {0, -1, INT_MAX}) {
        ptileEnt e{const_cast<char *>("LINUX"), bad};
        EXPECT_EQ(handlePredefinedPtile(&e, PTILE_ADD, PTILE_HOST_TYPE), 0);
    }
    ptileEnt linux{const_cast<char *>("LINUX"), 4}, sun{const_cast<char *>("SUN"), 2};
    EXPECT_EQ(handlePredefinedPtile(&linux, PTILE_ADD, PTILE_HOST_TYPE), 1);
    EXPECT_EQ(handlePredefinedPtile(&sun, PTILE_ADD, PTILE_HOST_TYPE), 2);
    EXPECT_EQ(handlePredefinedPtile(&linux, PTILE_ADD, PTILE_HOST_TYPE), 2);  // re-read: no second entry
    EXPECT_EQ(handlePredefinedPtile(&sun, PTILE_ADD, PTILE_HOST_MODEL), 1);

    ptileEnt get{nullptr, 0};
    ASSERT_EQ(handlePredefinedPtile(&get, PTILE_GET, PTILE_HOST_TYPE), 2);
    auto *copy = reinterpret_cast<ptileEnt *>(get.name);
    EXPECT_STREQ(copy[0].name, "LINUX");
    EXPECT_EQ(copy[0].value, 4);
    EXPECT_STREQ(copy[1].name, "SUN");
    for (int i = 0; i < 2; i++) free(copy[i].name);
    free(copy);
    EXPECT_EQ(handlePredefinedPtile(&get, PTILE_GET, 0), 0);

    ptileEnt upd{const_cast<char *>("LINUX"), 0};
    EXPECT_EQ(handlePredefinedPtile(&upd, PTILE_UPDATE, PTILE_HOST_TYPE), 1);  // removed
    ptileEnt fresh{const_cast<char *>("AIX"), 8};
    EXPECT_EQ(handlePredefinedPtile(&fresh, PTILE_UPDATE, PTILE_HOST_TYPE), 2);  // added
    EXPECT_EQ(handlePredefinedPtile(&fresh, 99, PTILE_HOST_TYPE), 0);
    EXPECT_EQ(handlePredefinedPtile(&fresh, PTILE_CLEAR, PTILE_HOST_TYPE), 0);
    EXPECT_EQ(handlePredefinedPtile(&fresh, PTILE_CLEAR, PTILE_HOST_MODEL), 0);
}

TEST_F(HostRecords, PtileTableIsBounded) {
    for (int i = 0; i < PTILE_TYPE_MAX + 10; i++) {
        std::string name = "T" + std::to_string(i);
        ptileEnt e{name.data(), 1};
        handlePredefinedPtile(&e, PTILE_ADD, PTILE_HOST_TYPE);
    }
    ptileEnt none{nullptr, 0};
    EXPECT_EQ(handlePredefinedPtile(&none, PTILE_CLEAR, 0), PTILE_TYPE_MAX);
}

TEST_F(HostRecords, ThresholdPresetsAddGetAndMerge) {
    thresholdEnt type{const_cast<char *>("LINUX"), makeHost("LINUX", 4)};
    thresholdEnt model{const_cast<char *>("PC200"), makeHost("PC200", 8)};
    EXPECT_EQ(predefinedThresholdTypeModel(&type, THRESHOLD_ADD, nullptr, nullptr), 0);
    EXPECT_EQ(predefinedThresholdTypeModel(&model, THRESHOLD_ADD, nullptr, nullptr), 0);
    EXPECT_EQ(predefinedThresholdTypeModel(nullptr, THRESHOLD_COUNT, nullptr, nullptr), 2);

    thresholdEnt got{};
    EXPECT_EQ(predefinedThresholdTypeModel(&got, THRESHOLD_GET, "LINUX", "PC200"), 1);  // newest first
    EXPECT_STREQ(got.name, "PC200");
    EXPECT_EQ(got.host.maxJobs, 8);
    free(got.name);
    freeHostInfo(&got.host);
    EXPECT_EQ(predefinedThresholdTypeModel(&got, THRESHOLD_GET, nullptr, nullptr), -1);
    EXPECT_EQ(predefinedThresholdTypeModel(&got, THRESHOLD_GET, "NONE", nullptr), -1);

    // Merge: -2 leaves maxJobs, a new JL/U and a reset threshold are taken
    // as the markers say.
    thresholdEnt upd{const_cast<char *>("LINUX"), makeHost("LINUX", -2)};
    upd.host.userJobLimit = 3;
    upd.host.maxJobExitRate = -2.0f;
    upd.host.loadSched[0] = -3.0f;
    upd.host.loadSched[1] = 9.0f;
    upd.host.loadStop[1] = -2.0f;
    EXPECT_EQ(predefinedThresholdTypeModel(&upd, THRESHOLD_MERGE, nullptr, nullptr), 0);
    ASSERT_EQ(predefinedThresholdTypeModel(&got, THRESHOLD_GET, "LINUX", nullptr), 0);
    EXPECT_EQ(got.host.maxJobs, 4);
    EXPECT_EQ(got.host.userJobLimit, 3);
    EXPECT_EQ(got.host.loadSched[0], 0.5f);
    EXPECT_EQ(got.host.loadSched[1], 9.0f);
    EXPECT_EQ(got.host.loadStop[1], 7.0f);
    free(got.name);
    freeHostInfo(&got.host);

    // Merge of an unknown name adds it with the markers turned to values.
    thresholdEnt added{const_cast<char *>("NEW"), makeHost("NEW", -2)};
    added.host.loadSched[0] = -3.0f;
    added.host.loadStop[0] = -2.0f;
    predefinedThresholdTypeModel(&added, THRESHOLD_MERGE, nullptr, nullptr);
    ASSERT_EQ(predefinedThresholdTypeModel(&got, THRESHOLD_GET, "NEW", nullptr), 2);
    EXPECT_EQ(got.host.maxJobs, INT_MAX);
    EXPECT_EQ(got.host.loadSched[0], -kUnset);
    EXPECT_EQ(got.host.loadStop[0], kUnset);
    free(got.name);
    freeHostInfo(&got.host);

    EXPECT_EQ(predefinedThresholdTypeModel(&got, 42, nullptr, nullptr), -1);
    for (thresholdEnt *e : {&type, &model, &upd, &added}) freeHostInfo(&e->host);
}

}  // namespace
