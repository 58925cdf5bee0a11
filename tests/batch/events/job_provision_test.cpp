// Provisioning records: the start record with and without embedded start
// data (the live-migration host after it from 9.1), the end record's two
// host lists (its live-migration host read at any version), the exported
// routines and the release of what a read made.
#include "batch/events/job_provision.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "batch/core/batch_errno.h"
#include "tests/batch/events/body_text.h"
#include "tests/batch/events/parsed_line.h"

namespace {

using evtest::Parsed;

std::string lineOf(const char *name, const char *ver, const std::string &body) {
    return std::string("\"") + name + "\" \"" + ver + "\" 1700000000" + body;
}

// A JOB_START body of the newest layout with networks and an affinity
// allocation, without its line end.
const std::string kStart =
    " 4321 4 777 776 2.0 2 \"hA\" \"hB\" \"pre\" \"post\" 8 \"ug\" 3 \"info\" 100 2 \"r\" \"src\" 4294967297"
    " \"dst\" 8589934593 1 \"n1\" 2 \"\" 9";

TEST(JobProvisionStart, WithoutStartData) {
    char req[] = "p1";
    jobProvisionStartLog b{};
    b.jobId = 5;
    b.provision_reqid = req;
    const std::string text = evtest::writtenBy(writeJobProvisionStart, b);
    EXPECT_EQ(text, " 5 0 \"p1\" 0 0\n");
    Parsed p(lineOf("JOB_PROVISION_START", "9.11", text.substr(0, text.size() - 1)));
    ASSERT_EQ(p.rc, 0) << p.ctx.errMsg;
    const jobProvisionStartLog &r = p.rec.eventLog.jobProvisionStartLog;
    EXPECT_EQ(r.jobId, 5);
    EXPECT_STREQ(r.provision_reqid, "p1");
    const jobStartLog zero{};
    EXPECT_EQ(memcmp(&r.jobStartLog, &zero, sizeof zero), 0);
    EXPECT_EQ(r.liveMigrateHost, nullptr);
}

TEST(JobProvisionStart, StartDataAndLiveMigrationHost) {
    const std::string body = " 5 0 \"p1\" 128 1" + kStart + " \"hM\"";
    // Each version reads the start data of its own layout (9.1 has no
    // networks, affinity or status number yet); 9.0 no migration host.
    const std::string start91 = kStart.substr(0, kStart.find(" 1 \"n1\""));
    for (const char *ver : {"9.11", "9.1", "9.0"}) {
        const bool v911 = std::string(ver) == "9.11";
        Parsed p(lineOf("JOB_PROVISION_START", ver, v911 ? body : " 5 0 \"p1\" 128 1" + start91 + " \"hM\""));
        ASSERT_EQ(p.rc, 0) << ver << " " << p.ctx.errMsg;
        const jobProvisionStartLog &r = p.rec.eventLog.jobProvisionStartLog;
        ASSERT_EQ(r.jobStartLog.numExHosts, 2) << ver;
        EXPECT_STREQ(r.jobStartLog.execHosts[1], "hB");
        if (std::string(ver) == "9.0") {
            EXPECT_EQ(r.liveMigrateHost, nullptr);
            continue;
        }
        EXPECT_STREQ(r.liveMigrateHost, "hM") << ver;
        EXPECT_EQ(r.jobStartLog.dstJobId, 8589934593LL);
        if (v911) {
            ASSERT_EQ(r.jobStartLog.num_network, 1);
            EXPECT_STREQ(r.jobStartLog.networks[0].networkID, "n1");
            EXPECT_EQ(r.jobStartLog.nextStatusNo, 9);
            const std::string out = evtest::writtenBy(writeJobProvisionStart, r);
            EXPECT_EQ(out, body + "\n");
        }
    }
    // A bad field of the start data is the start reader's, told in its
    // words; the exported reader stores its result in vqberrno.
    Parsed bad(lineOf("JOB_PROVISION_START", "9.11", " 5 0 \"p1\" 128 1 4321 4 777"));
    EXPECT_EQ(bad.rc, 46);
    EXPECT_NE(std::string(bad.ctx.errMsg).find("First 6 fields"), std::string::npos) << bad.ctx.errMsg;

    version = 9.11f;
    strcpy(vqbEventErrMsg, "JOB_PROVISION_START 1");
    vqberrno = 99;
    jobProvisionStartLog b{};
    const std::string line = " 5 0 \"p1\" 128 1" + kStart + " \"hM\"";
    ASSERT_EQ(vqb_readJobProvisionStart(line.c_str(), &b), 0) << vqbEventErrMsg;
    EXPECT_EQ(vqberrno, 0);
    EXPECT_STREQ(b.liveMigrateHost, "hM");
    free_jobProvisionStartLog(&b);
    EXPECT_EQ(b.jobStartLog.execHosts, nullptr);
    EXPECT_EQ(b.jobStartLog.networks, nullptr);
    EXPECT_EQ(b.liveMigrateHost, nullptr);
    free_jobProvisionStartLog(&b);
    free_jobProvisionStartLog(nullptr);
}

TEST(JobProvisionEnd, HostListsAndMigrationHost) {
    char req[] = "p1", hA[] = "hA", hB[] = "hB", hM[] = "hM";
    char *exec[] = {hA, hB};
    char *hosts[] = {hB};
    jobProvisionEndLog b{5, 0, req, 0x80, 3, 2, exec, 1, hosts, hM};
    const std::string text = evtest::writtenBy(writeJobProvisionEnd, b);
    EXPECT_EQ(text, " 5 0 \"p1\" 128 3 2 \"hA\" \"hB\" 1 \"hB\" \"hM\"\n");
    // The migration host is read whatever the version.
    for (const char *ver : {"9.11", "9.0"}) {
        Parsed p(lineOf("JOB_PROVISION_END", ver, text.substr(0, text.size() - 1)));
        ASSERT_EQ(p.rc, 0) << p.ctx.errMsg;
        const jobProvisionEndLog &r = p.rec.eventLog.jobProvisionEndLog;
        EXPECT_EQ(r.state, 3);
        ASSERT_EQ(r.numExecHosts, 2);
        EXPECT_STREQ(r.execHosts[1], "hB");
        ASSERT_EQ(r.numHosts, 1);
        EXPECT_STREQ(r.liveMigrateHost, "hM");
    }
    // Empty lists are written as 0 and read back absent.
    jobProvisionEndLog none{5, 0, req, 0, 3, 0, nullptr, 0, nullptr, nullptr};
    const std::string bare = evtest::writtenBy(writeJobProvisionEnd, none);
    EXPECT_EQ(bare, " 5 0 \"p1\" 0 3 0 0\n");
    Parsed p(lineOf("JOB_PROVISION_END", "9.11", bare.substr(0, bare.size() - 1)));
    ASSERT_EQ(p.rc, 0) << p.ctx.errMsg;
    EXPECT_EQ(p.rec.eventLog.jobProvisionEndLog.execHosts, nullptr);
    EXPECT_EQ(p.rec.eventLog.jobProvisionEndLog.hosts, nullptr);
    EXPECT_EQ(evtest::writtenToFullDevice(writeJobProvisionEnd, b), 54);
    EXPECT_EQ(vqb_writeJobProvisionEnd(nullptr, &b), 54);
}

TEST(JobProvision, Refusals) {
    // The body starts in column 41 of a start line, 39 of an end line.
    evtest::expectRefusals({
        {lineOf("JOB_PROVISION_START", "9.11", " 5"), 46,
         "JOB_PROVISION_START 1700000000 offset[41:2]: jodId idx"},
        {lineOf("JOB_PROVISION_START", "9.11", " 5 0 \"p\" 1"), 46,
         "JOB_PROVISION_START 1700000000 offset[49:2]: provisionFlags, hasJobStartLog"},
        {lineOf("JOB_PROVISION_START", "9.11", " 5 0 \"p\" 128 0"), 46,
         "JOB_PROVISION_START 1700000000 offset[53:1]: liveMigrateHost"},
        {lineOf("JOB_PROVISION_END", "9.11", " 5 0"), 46, "JOB_PROVISION_END 1700000000 offset[41:1]: provision_reqid"},
        {lineOf("JOB_PROVISION_END", "9.11", " 5 0 \"p\" 0 1"), 46,
         "JOB_PROVISION_END 1700000000 offset[47:3]: provisionFlags, state, numExecHosts"},
        {lineOf("JOB_PROVISION_END", "9.11", " 5 0 \"p\" 0 1 0 x"), 46,
         "JOB_PROVISION_END 1700000000 offset[53:1]: numHosts"},
    });
    // The second list announces two hosts and quotes one.
    Parsed p(lineOf("JOB_PROVISION_END", "9.11", " 5 0 \"p\" 0 1 0 2 \"h\""));
    EXPECT_EQ(p.rc, 46);
    EXPECT_STREQ(p.ctx.errMsg, "JOB_PROVISION_END 1700000000 offset[58:1]: hosts[1]");
    EXPECT_EQ(p.rec.eventLog.jobProvisionEndLog.numHosts, 1);
}

}  // namespace
