// The shared file: its sections (Resource, NewIndex, HostType, HostModel,
// Cluster), include lines, and the records it fills.
#include "base/conf/shared_file.h"

#include <gtest/gtest.h>

#include <string>

#include "base/conf/env_file.h"
#include "base/conf/resource_map.h"
#include "base/runtime/vq_errno.h"
#include "tests/base/conf/conf_log_capture.h"
#include "tests/support/test_support.h"

namespace {

class SharedFile : public testing::Test {
protected:
    void SetUp() override {
        cleanupConfParams4Base();
        resetPredefinedExtRes_();
    }
    void TearDown() override {
        cleanupConfParams4Base();
        resetPredefinedExtRes_();
    }

    sharedConf *read(const std::string &text) { return vq_readshared(dir.write("vqd.shared", text).c_str()); }

    const resItem *res(const char *name) {
        int i = resNameDefined(name);
        return i < 0 ? nullptr : &sharedInfo_()->resTable[i];
    }

    vqtest::TempDir dir;
};

const char *const kBase =
    "Begin HostType\nTYPENAME\nLINUX\nEnd HostType\n"
    "Begin HostModel\nMODELNAME CPUFACTOR ARCHITECTURE\nPC 1.0 ()\nEnd HostModel\n"
    "Begin Cluster\nClusterName\nc1\nEnd Cluster\n";

TEST_F(SharedFile, WithoutSectionsOnlyBuiltInsAndFourMessages) {
    conftest::LogCapture log;
    sharedConf *conf = read("nothing here\n");
    ASSERT_NE(conf, nullptr);
    EXPECT_EQ(conf, sConf);
    vqInfo *info = conf->info;
    // 23 built-in resources, then the three predefined ones enabled from the start.
    EXPECT_EQ(info->nRes, 26);
    EXPECT_EQ(info->countB, 11);
    EXPECT_EQ(info->countA, 0);
    EXPECT_EQ(sizeofRes, 1000);
    EXPECT_STREQ(info->resTable[0].name, "r15s");
    EXPECT_STREQ(info->resTable[0].description, "15-second CPU run queue length");
    EXPECT_EQ(info->resTable[0].flags, 0x47);
    EXPECT_STREQ(info->resTable[22].name, "hname");
    EXPECT_STREQ(info->resTable[23].name, "nprocs");
    EXPECT_EQ(info->resTable[23].flags, RESF_GLOBAL);
    EXPECT_EQ(info->nTypes, 0);
    EXPECT_EQ(info->nModels, 0);
    EXPECT_EQ(conf->numCls, 0);
    const std::string path = dir.file("vqd.shared");
    for (const char *m : {": HostModel section missing or invalid", ": Resource section missing or invalid",
                          ": HostType section missing or invalid", ": Cluster section missing or invalid"})
        EXPECT_TRUE(log.has(path + m)) << m;
    EXPECT_EQ(resNameDefined("R15S"), -1);
    EXPECT_EQ(resNameDefined(nullptr), -1);
}

TEST_F(SharedFile, MissingFileOrName) {
    conftest::LogCapture log;
    EXPECT_EQ(vq_readshared(nullptr), nullptr);
    EXPECT_EQ(vqerrno, 80);
    EXPECT_TRUE(log.has("vq_readshared: filename is NULL"));
    EXPECT_EQ(vq_readshared(dir.file("none").c_str()), nullptr);
    EXPECT_EQ(vqerrno, 80);
    EXPECT_TRUE(log.has("vq_readshared: Can't open configuration file <" + dir.file("none") + ">."));
    EXPECT_EQ(sharedInfo_()->nRes, 23);
}

TEST_F(SharedFile, ResourceLines) {
    const std::string n38(38, 'a'), n39(39, 'b');
    conftest::LogCapture log;
    ASSERT_NE(read(std::string(kBase) +
                   "Begin Resource\n"
                   "RESOURCENAME TYPE INTERVAL INCREASING DESCRIPTION\n"
                   "num Numeric () N (a number)\n"
                   "flag Boolean () Y (a flag)\n"
                   "text String () () ()\n"
                   "dyn Numeric 60 y ()\n"
                   "ext ! () () ()\n"
                   "swap Boolean () () ()\n"
                   "swp Boolean () () ()\n"
                   "slots Boolean () () ()\n"
                   "nprocs Numeric () N ()\n"
                   "bad.name Boolean () () ()\n"
                   "9lives Boolean () () ()\n"
                   "nosort Numeric () () ()\n"
                   "zero Numeric 0 N ()\n"
                   "wrongtype Number () () ()\n" +
                   n38 + " Boolean () () ()\n" + n39 +
                   " Boolean () () ()\n"
                   "short Boolean\n"
                   "End Resource\n"),
              nullptr);
    struct Row {
        const char *name;
        int type, order, flags, interval;
    };
    const Row defined[] = {
        {"num", VQ_RES_NUMERIC, VQ_ORDER_DECR, 0x044, 0},
        {"flag", VQ_RES_BOOLEAN, VQ_ORDER_NA, 0x104, 0},
        {"text", VQ_RES_STRING, VQ_ORDER_NA, 0x104, 0},
        {"dyn", VQ_RES_NUMERIC, VQ_ORDER_INCR, 0x046, 60},
        {"ext", VQ_RES_EXTERNAL, VQ_ORDER_NA, 0x104, 0},
        {n38.c_str(), VQ_RES_BOOLEAN, VQ_ORDER_NA, 0x104, 0},
    };
    for (const Row &r : defined) {
        SCOPED_TRACE(r.name);
        const resItem *item = res(r.name);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->valueKind, r.type);
        EXPECT_EQ(item->orderKind, r.order);
        EXPECT_EQ(item->flags, r.flags);
        EXPECT_EQ(item->param, r.interval);
    }
    EXPECT_STREQ(res("num")->description, "a number");
    for (const char *dropped : {"swap", "slots", "bad.name", "9lives", "nosort", "zero", "wrongtype"})
        EXPECT_EQ(res(dropped), nullptr) << dropped;
    EXPECT_EQ(res(n39.c_str()), nullptr);
    EXPECT_EQ(sharedInfo_()->countB, 12);
    EXPECT_EQ(sharedInfo_()->countA, 1);
    const std::string f = dir.file("vqd.shared");
    const char *const messages[] = {
        "(16): INCREASING <Y> is not used by the resource <flag> with type <BOOLEAN>; ignoring INCREASING",
        "(20): Resource name swap reserved or previously defined. Ignoring line",
        "(21): Resource name swp reserved or previously defined. Ignoring line",
        "do_Resource: ",
        "(22): Batch built-in resource <slots> cannot be defined. Ignoring line",
        "(23): Predefined external resource <nprocs> cannot be overridden. Ignoring line",
        "(24): illegal character (one of .!-=+*/[]@:&|{}'`\"): in resource name:bad.name, section resource",
        "(25): Resource name <9lives> begun with a digit is illegal; ignored",
        "(26): No INCREASING specified for a numeric resource <nosort>; ignoring resource <nosort>",
        "(27): INTERVAL <0> for resource <zero> should be a integer greater than 0",
        "(28): resource type <Number> for resource <wrongtype> is not valid",
        "too long in section resource. Should be less than 39 characters,  ignoring line",
        "(31): values do not match keys for section resource, ignoring line",
    };
    for (const char *m : messages) EXPECT_TRUE(log.has(m)) << m << "\n" << log.text();
    EXPECT_FALSE(log.has("Resource section missing"));
}

TEST_F(SharedFile, ReleaseAndConsumableColumns) {
    conftest::LogCapture log;
    ASSERT_NE(read(std::string(kBase) + "Begin Resource\n"
                                        "RESOURCENAME TYPE INCREASING RELEASE CONSUMABLE\n"
                                        "a Numeric N n n\n"
                                        "b Numeric N y Y\n"
                                        "c Numeric N x ()\n"
                                        "d Boolean () Y ()\n"
                                        "e Numeric N () Z\n"
                                        "f String () () N\n"
                                        "End Resource\n"),
              nullptr);
    EXPECT_EQ(res("a")->flags, 0x104);
    EXPECT_EQ(res("b")->flags, 0x044);
    for (const char *dropped : {"c", "d", "e", "f"}) EXPECT_EQ(res(dropped), nullptr) << dropped;
    EXPECT_TRUE(log.has("doresources:" + dir.file("vqd.shared") +
                        "(17): RELEASE defined for resource <c> should be 'Y', 'y', 'N' or 'n' not <x>"));
    EXPECT_TRUE(log.has("RELEASE cannot be defined for resource <d> which isn't a numeric resource"));
    EXPECT_TRUE(log.has("doresources: " + dir.file("vqd.shared") +
                        "(19): CONSUMABLE defined for resource <e> should be 'Y', 'y', 'N' or 'n' not <Z>"));
    EXPECT_TRUE(
        log.has("CONSUMABLE cannot be defined for resource <f>. CONSUMABLE must be a numeric resource"));
}

TEST_F(SharedFile, NewIndexSections) {
    const std::string n39(39, 'i'), n40(40, 'j');
    conftest::LogCapture log;
    ASSERT_NE(read(std::string(kBase) +
                   "Begin NewIndex\n"
                   "NAME INTERVAL INCREASING DESCRIPTION\n"
                   "r15s 30 n (overridden)\n"
                   "ncpus 30 y ()\n"
                   "scratch 60 Y (scratch space)\n" +
                   n39 + " 15 n ()\n" + n40 +
                   " 15 n ()\n"
                   "End NewIndex\n"
                   "Begin NewIndex\n"
                   "NAME = hz\n"
                   "INTERVAL = 15\n"
                   "INCREASING = y\n"
                   "End NewIndex\n"
                   "Begin NewIndex\n"
                   "End NewIndex\n"
                   "Begin Index\n"
                   "End Index\n"),
              nullptr);
    vqInfo *info = sharedInfo_();
    EXPECT_EQ(info->nRes, 23 + 2 + 3);
    EXPECT_EQ(info->countB, 13);
    EXPECT_EQ(info->countA, 2);
    const resItem *r15s = res("r15s");
    ASSERT_EQ(r15s, &info->resTable[0]);
    EXPECT_EQ(r15s->flags, 0x006);
    EXPECT_EQ(r15s->param, 30);
    EXPECT_EQ(r15s->orderKind, VQ_ORDER_DECR);
    EXPECT_STREQ(r15s->description, "overridden");
    EXPECT_EQ(res("ncpus")->flags, 0x105);
    ASSERT_NE(res("scratch"), nullptr);
    EXPECT_EQ(res("scratch")->orderKind, VQ_ORDER_INCR);
    EXPECT_NE(res(n39.c_str()), nullptr);
    EXPECT_EQ(res(n40.c_str()), nullptr);
    EXPECT_EQ(res("hz"), nullptr);
    const char *const messages[] = {
        "setIndex: ",
        "(15): Name r15s reserved or previously defined; overriding previous index definition",
        "(16): Name ncpus is not a dynamic resource; ignored",
        "is too long (maximum is 39 chars); ignoring index",
        "readHvalues: ",
        "required keyword DESCRIPTION is missing in section newindex, ignoring the section",
        "do_Index: ",
        "(27): empty section",
        "(28): Invalid section name Index; ignoring section",
    };
    for (const char *m : messages) EXPECT_TRUE(log.has(m)) << m << "\n" << log.text();
}

TEST_F(SharedFile, HostTypesModelsAndClusters) {
    std::string types = "Begin HostType\nTYPENAME\nlinux\nLINUX\nlinux\nbad:type\n";
    for (int i = 0; i < 126; ++i) types += "t" + std::to_string(i) + "\n";
    types += "extra\nEnd HostType\n";
    conftest::LogCapture log;
    ASSERT_NE(read(types + "Begin HostModel\n"
                           "MODELNAME CPUFACTOR ARCHITECTURE\n"
                           "M1 2.5 (x86 arm64 power)\n"
                           "M2 1 (riscv arm64)\n"
                           "M3 0 ()\n"
                           "M4 fast ()\n"
                           "M1 3 -\n"
                           "End HostModel\n"
                           "Begin HostModel\n"
                           "MODELNAME ARCHITECTURE\n"
                           "M5 any\n"
                           "End HostModel\n"
                           "Begin Cluster\n"
                           "CLUSTERNAME\n"
                           "c1\n"
                           "c2\n"
                           "c1\n"
                           "End Cluster\n"
                           "Begin Cluster\n"
                           "ClusterName Servers\n"
                           "c3 (h1 h2)\n"
                           "End Cluster\n"),
              nullptr);
    vqInfo *info = sharedInfo_();
    ASSERT_EQ(info->nTypes, 128);
    EXPECT_STREQ(info->hostTypes[0], "linux");
    EXPECT_STREQ(info->hostTypes[1], "LINUX");
    EXPECT_STREQ(info->hostTypes[127], "t125");
    EXPECT_TRUE(log.has("addHostType: " + dir.file("vqd.shared") +
                        " around line 5: host type linux multiply defined"));
    EXPECT_TRUE(log.has("illegal character (one of .!-=+*/[]@:&|{}'`\"), ignoring type bad:type"));
    EXPECT_TRUE(log.has("You can only define up to 128 host types; host type extra ignored"));
    ASSERT_EQ(info->nModels, 5);
    EXPECT_STREQ(info->hostModels[2], "M1");
    EXPECT_STREQ(info->archNames[2], "power");
    EXPECT_FLOAT_EQ(info->cpuFactors[2], 2.5f);
    EXPECT_STREQ(info->archNames[3], "riscv");
    EXPECT_STREQ(info->archNames[4], "");
    EXPECT_FLOAT_EQ(info->cpuFactors[4], 3.0f);
    EXPECT_TRUE(
        log.has("Duplicate host architecture type found in section HostModel. Architecture type must be "
                "unique; host model M2 ignored"));
    EXPECT_TRUE(log.has("Bad cpuFactor for host model M3, ignoring line"));
    EXPECT_TRUE(log.has("Bad cpuFactor for host model M4, ignoring line"));
    EXPECT_TRUE(log.has("Bad cpuFactor for host model M5, ignoring line"));
    ASSERT_EQ(sConf->numCls, 3);
    EXPECT_STREQ(sConf->clusterNames[1], "c2");
    EXPECT_STREQ(sConf->servers[0], "");
    EXPECT_STREQ(sConf->servers[2], "h1 h2");
    EXPECT_TRUE(log.has("do_Clusters: " + dir.file("vqd.shared") +
                        " around line 151: Ignoring duplicate cluster c1"));
}

TEST_F(SharedFile, HorizontalAndObsoleteSections) {
    conftest::LogCapture log;
    ASSERT_NE(read("Begin Host\nHOSTNAME model\nh1 m\nEnd Host\n"
                   "Begin HostType\nTYPENAME = x\nEnd HostType\n"
                   "Begin HostType\nTYPENAME\nlinux\nEnd HostType\n"
                   "Begin\nx\nEnd\n"),
              nullptr);
    EXPECT_EQ(sharedInfo_()->nTypes, 1);
    EXPECT_TRUE(log.has("section Host no longer needed in this version, ignored"));
    EXPECT_TRUE(log.has("do_HostTypes: File " + dir.file("vqd.shared") +
                        " at line 6: Horizontal HostType section not implemented yet; use vertical format"));
    EXPECT_TRUE(log.has("(12): Section name expected after Begin; ignoring section"));
}

TEST_F(SharedFile, IncludedFiles) {
    std::string inc = dir.write("res.shared",
                                "Begin Resource\nRESOURCENAME TYPE\nfromInclude Boolean\n"
                                "#include \"/nested\"\nEnd Resource\n");
    std::string loose = dir.write("loose.shared", "Begin HostType\nTYPENAME\nzz\nEnd HostType\n", 0664);
    std::string open = dir.write("open.shared", "Begin HostType\nTYPENAME\nyy\n");
    conftest::LogCapture log;
    ASSERT_NE(read("#include \"" + inc + "\"\n#include \"" + loose + "\"\n#include \"" + open + "\"\n" +
                   kBase + "#include \"" + inc + "\"\n"),
              nullptr);
    EXPECT_NE(res("fromInclude"), nullptr);
    EXPECT_EQ(sharedInfo_()->nTypes, 1);
    EXPECT_FALSE(log.has("Resource section missing")) << log.text();
    EXPECT_TRUE(
        log.has(inc + " around line 4: Cannot use #include syntax in a file that is already included"));
    EXPECT_TRUE(log.has("cannot have file permissions mode <664>"));
    EXPECT_TRUE(log.has("vq_readIncludeshared(): " + open +
                        " around line 3: Section HostType incomplete in include file."));
    EXPECT_TRUE(log.has(dir.file("vqd.shared") +
                        " around line 16: All configuration #include lines must come before any sections"));
    EXPECT_STREQ(vqdIncFile, open.c_str());
}

TEST_F(SharedFile, ReadingTwiceGivesTheSameRecord) {
    const std::string text =
        std::string(kBase) + "Begin Resource\nRESOURCENAME TYPE\nfs Boolean\nEnd Resource\n";
    sharedConf *first = read(text);
    ASSERT_NE(first, nullptr);
    const int nRes = first->info->nRes;
    sharedConf *second = read(text);
    EXPECT_EQ(second, first);
    EXPECT_EQ(second->info->nRes, nRes);
    EXPECT_EQ(second->numCls, 1);
    EXPECT_EQ(second->info->nTypes, 1);
    EXPECT_EQ(second->info->nModels, 1);
}

TEST_F(SharedFile, PredefinedResourcesFromTheSetting) {
    ASSERT_EQ(setConfParam("RUK_PREDEFINED_RESOURCES", "TLU junk"), 0);
    conftest::LogCapture log;
    ASSERT_NE(
        read(std::string(kBase) + "Begin Resource\nRESOURCENAME TYPE\nnthreads Boolean\nEnd Resource\n"),
        nullptr);
    const resItem *tlu = res("tlu");
    ASSERT_NE(tlu, nullptr);
    EXPECT_EQ(tlu->flags, RESF_GLOBAL | RESF_DYNAMIC);
    EXPECT_EQ(tlu->param, 15);
    EXPECT_EQ(res("llu"), nullptr);
    EXPECT_EQ(sharedInfo_()->countB, 12);
    EXPECT_EQ(sharedInfo_()->countA, 1);
    EXPECT_EQ(vq_isBuiltInExtRes("tlu"), 1);
    EXPECT_EQ(vq_isBuiltInExtRes("TLU"), 0);
    EXPECT_TRUE(log.has("Predefined external resource <nthreads> cannot be overridden"));
}

}  // namespace
