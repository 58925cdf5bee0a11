// Files saved with a UTF-8 byte-order mark: every configuration reader on
// the line reader reads such a file as the same file without the mark (the
// environment file, the shared file and a file it includes, the cluster
// file, and the conditional reader that the batch files go through), with
// the same records and the same log lines.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

#include "base/conf/cluster_file.h"
#include "base/conf/cluster_hosts.h"
#include "base/conf/cond_reader.h"
#include "base/conf/env_file.h"
#include "base/conf/resource_map.h"
#include "base/conf/shared_file.h"
#include "base/hosts/name_service.h"
#include "tests/base/conf/conf_log_capture.h"
#include "tests/base/hosts/ns_fake_resolver.h"
#include "tests/support/test_support.h"

namespace {

const std::string kMark = "\xEF\xBB\xBF";

const char *const kShared =
    "Begin HostType\nTYPENAME\nLINUX\nEnd HostType\n"
    "Begin HostModel\nMODELNAME CPUFACTOR ARCHITECTURE\nPC 1.0 ()\nEnd HostModel\n"
    "Begin Cluster\nClusterName\nc1\nEnd Cluster\n";

std::string value(const char *key) {
    char buf[256] = "";
    return getConfParam(key, buf, sizeof buf) == 1 ? buf : "<unknown key>";
}

std::string sharedRecord(const sharedConf *conf) {
    if (conf == nullptr) return "no record";
    const vqInfo *info = conf->info;
    std::string out = "types";
    for (int i = 0; i < info->nTypes; ++i) out += std::string(" ") + info->hostTypes[i];
    out += "; models";
    for (int i = 0; i < info->nModels; ++i) out += std::string(" ") + info->hostModels[i];
    out += "; clusters";
    for (int i = 0; i < conf->numCls; ++i) out += std::string(" ") + conf->clusterNames[i];
    out += "; resources " + std::to_string(info->nRes) + ", the last " +
           (info->nRes > 0 ? info->resTable[info->nRes - 1].name : "none");
    return out;
}

// One reader: the text of the file it reads (without the mark) and what it
// made of the file at path, as text.
struct ReaderCase {
    const char *reader;
    const char *fileName;
    std::string text;
    std::string (*read)(const std::string &path, vqtest::TempDir &dir);
};

// CTest names a case by what this prints, not by the record's bytes (its
// pointers change from build to build).
void PrintTo(const ReaderCase &c, std::ostream *os) { *os << c.reader; }

class MarkedFiles : public testing::TestWithParam<ReaderCase> {
protected:
    void SetUp() override {
        cleanupConfParams4Base();
        resetPredefinedExtRes_();
        nsResetState_(nsDefaultState_());
        nsfake::install();
        nsfake::resolver().byName.clear();
        for (const char *h : {"hosta", "hostb"}) nsfake::resolver().byName[h] = {h, {"192.0.2.1"}};
    }
    void TearDown() override {
        cleanupConfParams4Base();
        resetPredefinedExtRes_();
    }

    // What the reader makes of the file written with text, and the lines
    // it logs.
    std::string readAs(const std::string &text) {
        cleanupConfParams4Base();
        resetPredefinedExtRes_();
        const ReaderCase &c = GetParam();
        std::string path = dir.write(c.fileName, text);
        conftest::LogCapture log;
        std::string got = c.read(path, dir);
        return got + "\nlog:\n" + log.text();
    }

    vqtest::TempDir dir;
};

TEST_P(MarkedFiles, ReadAsTheFileWithoutTheMark) {
    const ReaderCase &c = GetParam();
    const std::string plain = readAs(c.text);
    EXPECT_EQ(readAs(kMark + c.text), plain);
    // The mark on a later line is data, and the readers tell.
    const size_t nl = c.text.find('\n');
    EXPECT_NE(readAs(c.text.substr(0, nl + 1) + kMark + c.text.substr(nl + 1)), plain);
}

INSTANTIATE_TEST_SUITE_P(
    Readers, MarkedFiles,
    testing::Values(
        // The first key is the one the start-up cannot do without.
        ReaderCase{"vqd.conf", "vqd.conf", "VQD_CONFDIR=/site/conf\nVQD_LOGDIR=/site/log\n",
                   [](const std::string &path, vqtest::TempDir &) {
                       int rc = readfileconfenv(genParams_, nullptr, path.c_str(), nullptr);
                       return "rc " + std::to_string(rc) + "; VQD_CONFDIR " + value("VQD_CONFDIR") +
                              "; VQD_LOGDIR " + value("VQD_LOGDIR");
                   }},
        ReaderCase{"shared file", "vqd.shared", kShared,
                   [](const std::string &path, vqtest::TempDir &) {
                       return sharedRecord(vq_readshared(path.c_str()));
                   }},
        // The include line reads its file from the file's start.
        ReaderCase{"file included by the shared file", "res.shared",
                   "Begin Resource\nRESOURCENAME TYPE\nfromInclude Boolean\nEnd Resource\n",
                   [](const std::string &path, vqtest::TempDir &dir) {
                       std::string shared = dir.write("vqd.shared", "#include \"" + path + "\"\n" + kShared);
                       return sharedRecord(vq_readshared(shared.c_str()));
                   }},
        // A ClusterAdmins section first: the cluster's administrators.
        ReaderCase{
            "cluster file", "vqd.cluster.c1",
            "Begin ClusterAdmins\nADMINISTRATORS = adm1 adm2\nEnd ClusterAdmins\n"
            "Begin Host\nHOSTNAME model type RESOURCES\nhosta PC LINUX ()\nhostb PC LINUX ()\nEnd Host\n",
            [](const std::string &path, vqtest::TempDir &dir) {
                if (vq_readshared(dir.write("vqd.shared", kShared).c_str()) == nullptr)
                    return std::string("no shared file");
                clusterConf *conf = vq_readcluster_ex(path.c_str(), sharedInfo_(), 0);
                if (conf == nullptr) return std::string("no record");
                std::string out = "admins";
                for (int i = 0; i < conf->clinfo->nAdmins; ++i)
                    out += std::string(" ") + conf->clinfo->admins[i];
                out += "; hosts";
                for (int i = 0; i < conf->numHosts; ++i) out += std::string(" ") + conf->hosts[i].hostName;
                return out;
            }},
        // The batch files: every line of the handle as the sections read it.
        ReaderCase{"conditional reader", "vqb.users", "Begin User\nUSER_NAME MAX_JOBS\nroot 10\nEnd User\n",
                   [](const std::string &path, vqtest::TempDir &) {
                       confHandle *h = vq_getconf(path.c_str());
                       if (h == nullptr) return std::string("no handle");
                       std::string out;
                       int lineNum = 0;
                       while (char *line = getNextLineC_conf(h, &lineNum, 1))
                           out += std::to_string(lineNum) + ":" + line + "\n";
                       vq_freeconf(h);
                       return out;
                   }}),
    [](const testing::TestParamInfo<ReaderCase> &info) {
        std::string name;
        for (const char *p = info.param.reader; *p != '\0'; ++p)
            if (isalnum(static_cast<unsigned char>(*p))) name += *p;
        return name;
    });

}  // namespace
