// The resource map: the location parser, the per-line checks, the negative
// host notation and the predefined external resources.
#include "base/conf/resource_map.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/conf/cluster_file.h"
#include "base/conf/env_file.h"
#include "base/conf/shared_file.h"
#include "tests/base/conf/conf_log_capture.h"
#include "tests/support/test_support.h"

namespace {

// Puts the location parser and the section reader to work on process-wide state. The shared file
// read in `SetUp` supplies the resource list, while `cConf` supplies the host list and receives
// the maps. Tests that add maps read them back from `cConf->shareRes` as text through `entries()`
// and look for the messages in the captured log. Since that state outlives a test, `SetUp` resets
// what it depends on and `TearDown` empties it again.
class ResourceMap : public testing::Test {
protected:
    // The parameters and predefined resources are reset before the shared file is read, because
    // they decide which names the file may define: a predefined set left by an earlier test could
    // get a name refused, as happens to `nthreads` further down.
    void SetUp() override {
        cleanupConfParams4Base();
        resetPredefinedExtRes_();
        // The INTERVAL column makes the difference the tests need: `()` leaves `scratch` static,
        // so its instances need a value, while 30 makes `dynres` dynamic, so a value given for it
        // is ignored.
        std::string path = dir.write("vqd.shared",
                                     "Begin Resource\n"
                                     "RESOURCENAME TYPE INTERVAL INCREASING\n"
                                     "scratch Numeric () N\n"
                                     "dynres Numeric 30 N\n"
                                     "fs Boolean () ()\n"
                                     "End Resource\n");
        ASSERT_NE(vq_readshared(path.c_str()), nullptr);
        // The struct is allocated once and then kept, since `TearDown` empties it without freeing
        // it. The zeroed memory matters: `setHosts` frees the old host array first, which must be
        // null the first time.
        if (cConf == nullptr) cConf = static_cast<clusterConf *>(calloc(1, sizeof(clusterConf)));
        setHosts({"hostA", "hostB", "hostC"});
    }
    void TearDown() override {
        setHosts({});
        freeClusterSharedRes_(cConf);
        cleanupConfParams4Base();
        resetPredefinedExtRes_();
    }

    // Replaces the host list that `all` expands to. An empty list leaves a null array and a count
    // of 0, which is how `TearDown` releases it.
    void setHosts(const std::vector<std::string> &names) {
        free(cConf->hosts);
        cConf->hosts = nullptr;
        cConf->numHosts = static_cast<int>(names.size());
        if (names.empty()) return;
        cConf->hosts = static_cast<hostInfo *>(calloc(names.size(), sizeof(hostInfo)));
        for (size_t i = 0; i < names.size(); ++i) strcpy(cConf->hosts[i].hostName, names[i].c_str());
    }

    // Every entry as "name: value@[w w] value@[w]".
    std::vector<std::string> entries() {
        // A resource mapped on two lines gives two strings here, in the order the lines were
        // added; nothing is merged or sorted. An instance without a value shows nothing before the
        // `@`, as in `dynres: @[hostA]`.
        std::vector<std::string> out;
        for (int i = 0; i < cConf->nRes; ++i) {
            const clusterSharedRes &r = cConf->shareRes[i];
            std::string s = std::string(r.resourceName) + ":";
            for (int j = 0; j < r.numInstances; ++j) {
                s += " " + std::string(r.instances[j].value) + "@[";
                for (int k = 0; k < r.instances[j].nHosts; ++k)
                    s += (k ? " " : "") + std::string(r.instances[j].hostList[k]);
                s += "]";
            }
            out.push_back(s);
        }
        return out;
    }

    // The name must be a defined resource: `resNameDefined` gives -1 for an unknown one, which
    // would index before the table.
    int flags(const char *name) { return sharedInfo_()->resTable[resNameDefined(name)].flags; }

    using Lines = std::vector<std::string>;
    vqtest::TempDir dir;
};

// A result of 0 does not mean that something was added: an instance that is skipped with a message
// still gives 0, as `5@[ ]` does. The result is -1 when the location as a whole is refused, such
// as for unbalanced brackets, a blank location or an unknown resource.
TEST_F(ResourceMap, Locations) {
    struct Row {
        const char *name;
        const char *location;
        int result;
        const char *entry;    // nullptr: nothing added
        const char *message;  // nullptr: none
    };
    const Row rows[] = {
        {"scratch", "5@[hostA] 7@[hostB]", 0, "scratch: 5@[hostA] 7@[hostB]", nullptr},
        {"scratch", "5 @[hostA hostB]  ", 0, "scratch: 5@[hostA hostB]", nullptr},
        {"scratch", "5@ [hostA]", 0, "scratch: 5@[hostA]", nullptr},
        {"scratch", "[hostA hostB]", 0, nullptr,
         "addResourceMap: f(3): Value must be defined for static resource; ignoring resource <scratch>, "
         "instance "
         "<[hostA hostB]>"},
        {"dynres", "[hostA hostB]", 0, "dynres: @[hostA hostB]", nullptr},
        {"dynres", "([default])", -1, nullptr, "A11"},
        {"dynres", "[default]", 0, "dynres: @[default]", nullptr},
        {"dynres", "4@[hostA]", 0, "dynres: @[hostA]",
         "Value <4> ignored for dynamic resource <dynres>, instance <4@[hostA]>"},
        {"scratch", "5 [hostA]", 0, nullptr, "Bad character <h> in instance; ignoring"},
        {"scratch", "5  [hostA]", 0, nullptr, "Bad format for instance <5  [hostA]>; ignoringthe instance"},
        {"scratch", "5[hostA]", -1, nullptr, "No <[>  for instance in <5[hostA]>; ignoring"},
        {"dynres", "@[hostA]", 0, "dynres: @[hostA]", "Bad character <@> in instance; ignoring"},
        {"scratch", "!", 0, "scratch: @[!]", nullptr},
        {"scratch", "5@[hostA", -1, nullptr, "number of '[' is not match that of ']' in <5@[hostA>"},
        {"scratch", "5@[ ]", 0, nullptr, "parseHostList( ) failed; ignoring the instance <5@[ ]>"},
        {"scratch", "   ", -1, nullptr, nullptr},
        {"nosuch", "5@[hostA]", -1, nullptr, "addResourceMap: f(3): Resource name <nosuch> is  not defined"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.location);
        // Maps pile up in `cConf` from call to call, so they are dropped before each row;
        // otherwise `entries()` would also show those of the rows before.
        freeClusterSharedRes_(cConf);
        conftest::LogCapture log;
        // The parser takes a writable `char *`, so it gets a copy and the row's literal is left
        // alone.
        std::string loc = r.location;
        EXPECT_EQ(addResourceMap(r.name, loc.data(), "f", 3), r.result);
        EXPECT_EQ(entries(), r.entry ? Lines{r.entry} : Lines{});
        std::string text = log.text();
        // A row without a message requires an empty log, not just the absence of a known text.
        // `A11` is no log text but a mark in the table that selects the check for the missing
        // bracket message.
        if (r.message == nullptr)
            EXPECT_EQ(text, "");
        else if (std::string(r.message) == "A11")
            EXPECT_NE(text.find("No <[>  for instance"), std::string::npos) << text;
        else
            EXPECT_NE(text.find(r.message), std::string::npos) << text;
    }
}

TEST_F(ResourceMap, SectionLinesMapAndMarkTheResource) {
    std::string path = dir.write("map",
                                 "RESOURCENAME LOCATION\n"
                                 "scratch (5@[all ~hostB])\n"
                                 "scratch (5@[all ~hostA ~hostB ~hostC])\n"
                                 "scratch (1@[all ~*])\n"
                                 "dynres ([install ~hostB])\n"
                                 "r15s ([default])\n"
                                 "fs -\n"
                                 "nosuch (1@[hostA])\n"
                                 "only-one-value\n"
                                 "scratch (5[hostA])\n"
                                 "scratch (5@[hostA] 7@[hostB])\n"
                                 "End ResourceMap\n");
    FILE *fp = fopen(path.c_str(), "r");
    ASSERT_NE(fp, nullptr);
    conftest::LogCapture log;
    int line = 0;
    // Read before the section to show that mapping changes the flags: `scratch` goes from 0x044 to
    // 0x048, losing bit 0x004 and gaining 0x008.
    EXPECT_EQ(flags("scratch"), 0x044);
    EXPECT_EQ(doResourceMap(fp, "map", &line), 0);
    fclose(fp);
    // A failed expansion leaves the location to be parsed as written.
    EXPECT_EQ(entries(), (Lines{"scratch: 5@[hostA hostC]", "scratch: 1@[all ~*]", "dynres: @[hostA hostC]",
                                "scratch: 5@[hostA] 7@[hostB]"}));
    EXPECT_EQ(flags("scratch"), 0x048);
    EXPECT_EQ(flags("dynres"), 0x04a);
    const char *const messages[] = {
        "checkAndAddResourceMap(): map(3): convertNegNotation_: all the hosts are to be excluded 5@[] !",
        "addResourceMap: map(3): parseHostList() failed; ignoring the instance <5@[]>",
        "checkAndAddResourceMap(): map(4): convertNegNotation_: Wrong syntax '1@[all ~*]'",
        "checkAndAddResourceMap(): map(6): Built-in resource r15s can't be redefined as shared resource "
        "here.",
        "checkAndAddResourceMap(): map(7): No LOCATION specified for resource <fs>; ignoring the line",
        "checkAndAddResourceMap(): map(8): Resource name <nosuch> is  not defined; ignoring line",
        "doResourceMap: map(9): values do not match keys for resourceMap section, ignoring line",
        "checkAndAddResourceMap(): map(10): addResourceMap() failed for resource <scratch>; ignoring line",
    };
    for (const char *m : messages) EXPECT_TRUE(log.has(m)) << m << "\n" << log.text();
}

// Here the section itself is refused with -1, unlike a bad line within it. The number in each
// message is the count of lines read: 1 when the first line is at fault, 0 for the empty file,
// where no line was read.
TEST_F(ResourceMap, WholeSectionRefusals) {
    struct Row {
        const char *text;
        const char *message;
    };
    const Row rows[] = {
        {"End ResourceMap\n", "doResourceMap: m(1): Empty resourceMap, no keywords or resources defined."},
        {"RESOURCENAME = x\n",
         "doResourceMap: File m at line 1: Horizontal resource section not implemented yet"},
        {"RESOURCENAME\nEnd ResourceMap\n",
         "doResourceMap: m(1): keyword line format error for section resource"},
        {"", "doResourceMap: m(0): Premature EOF in section resourceMap"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text);
        FILE *fp = fopen(dir.write("m", r.text).c_str(), "r");
        conftest::LogCapture log;
        int line = 0;
        EXPECT_EQ(doResourceMap(fp, "m", &line), -1);
        fclose(fp);
        EXPECT_TRUE(log.has(r.message)) << log.text();
    }
}

// The result is the number of hosts left after the exclusions, or -1 with the text unchanged. With
// hostA, hostB and hostC known, `all ~hostB` leaves 2. In the second row `~HOSTA.example` takes
// out hostA, so case and domain do not count, and only hostB remains of that bracket; the
// `4@[hostB]` after it stays as it was.
TEST_F(ResourceMap, NegativeNotation) {
    struct Row {
        const char *text;
        int result;
        const char *after;
        std::vector<std::string> excluded;
    };
    const Row rows[] = {
        {"5@[all ~hostB]", 2, "5@[hostA hostC]", {"hostB"}},
        {"x[hostX all ~HOSTA.example ~hostC] 4@[hostB]", 1, "x[hostB] 4@[hostB]", {"HOSTA.example", "hostC"}},
        {"5@[all ~hostA ~hostB ~hostC]", 0, "5@[]", {"hostA", "hostB", "hostC"}},
        {"5@[all ~-x]", -1, "5@[all ~-x]", {}},
        {"5@[ALL ~hostA]", -1, "5@[ALL ~hostA]", {}},
        {"5@[all ~hostA", -1, "5@[all ~hostA", {}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text);
        hostNameList list{3, static_cast<char **>(calloc(3, sizeof(char *)))};
        list.names[0] = strdup("hostA");
        list.names[1] = strdup("hostB");
        list.names[2] = strdup("hostC");
        // The function gets the address of the pointer and rewrites the text, so the string has to
        // be on the heap.
        char *text = strdup(r.text);
        char **excluded = nullptr;
        // Starts at a value no count can have, so a successful call that leaves it unset fails the
        // size check below.
        int nExcluded = -1;
        EXPECT_EQ(convertNegNotation_(&text, &list, &excluded, &nExcluded), r.result);
        EXPECT_STREQ(text, r.after);
        if (r.result >= 0) {
            ASSERT_EQ(nExcluded, static_cast<int>(r.excluded.size()));
            for (int i = 0; i < nExcluded; ++i) EXPECT_EQ(excluded[i], r.excluded[static_cast<size_t>(i)]);
            // A successful call uses up the names in the list and leaves null slots. After -1 they
            // are still there, and the `freeSA_` after this block has them to free.
            for (int i = 0; i < 3; ++i) EXPECT_EQ(list.names[i], nullptr);
            freeSA_(excluded, nExcluded);
            // Meant for an array that holds no names. Each row that gets here excludes at least
            // one host, so the call receives null.
            free(excluded == nullptr || nExcluded > 0 ? nullptr : excluded);
        }
        freeSA_(list.names, list.count);
        free(text);
    }
}

// The parameter says `TLU` and the resource is found as `tlu`, so its case does not matter. `llu`
// is not listed and stays undefined.
TEST_F(ResourceMap, PredefinedResourcesGetTheirDefaultMap) {
    ASSERT_EQ(setConfParam("RUK_PREDEFINED_RESOURCES", "TLU"), 0);
    // `SetUp` reset the predefined set before the parameter existed, so it is reset again, and the
    // shared file read again, for the new value to reach the resource list.
    resetPredefinedExtRes_();
    std::string path =
        dir.write("vqd.shared", "Begin Resource\nRESOURCENAME TYPE\nnthreads Boolean\nEnd Resource\n");
    conftest::LogCapture log;
    ASSERT_NE(vq_readshared(path.c_str()), nullptr);
    EXPECT_NE(resNameDefined("tlu"), -1);
    EXPECT_EQ(resNameDefined("llu"), -1);
    EXPECT_TRUE(log.has("Predefined external resource <nthreads> cannot be overridden"));
    vq_addBuiltInExtResourceMap();
    EXPECT_EQ(entries(), (Lines{"tlu: @[default]"}));
    EXPECT_EQ(flags("tlu"), RESF_SHARED | RESF_DYNAMIC);
    // The values are duplicated because the call releases them, even on refusal: it returns 1 for
    // the predefined resource and leaves `val` null.
    confKeyEnt keys[] = {
        {"RESOURCENAME", strdup("tlu"), 0}, {"LOCATION", strdup("[hostA]"), 1}, {nullptr, nullptr, -1}};
    int line = 5;
    EXPECT_EQ(checkAndAddResourceMap(keys, "m", &line), 1);
    EXPECT_EQ(keys[0].val, nullptr);
    EXPECT_TRUE(log.has(
        "checkAndAddResourceMap(): m(5): Resource <tlu> is already specified as a predefined external "
        "resource in vqd.conf or ruk.conf with the parameter RUK_PREDEFINED_RESOURCES"));
    // A row enabled after the shared file was read has no resource to map.
    ASSERT_EQ(setConfParam("RUK_PREDEFINED_RESOURCES", "llu tlu"), 0);
    resetPredefinedExtRes_();
    vq_addBuiltInExtResourceMap();
    EXPECT_TRUE(log.has("vq_addBuiltInExtResourceMap: no built-in resource <llu> defined in resource list"));
    // The second call adds `tlu` once more without looking for the entry already there, so it
    // appears twice, and `llu` adds nothing.
    EXPECT_EQ(entries(), (Lines{"tlu: @[default]", "tlu: @[default]"}));
}

// Four words go into room for three: the result is 3 and `d` is left out. An empty text still
// counts as one word, the empty one.
TEST(ResourceHelpers, SplitAndTypes) {
    char text[] = "  a\tbb c d ";
    char *words[3];
    int n = 0;
    EXPECT_EQ(_split(text, &n, words, 3), 3);
    EXPECT_STREQ(words[0], "a");
    EXPECT_STREQ(words[1], "bb");
    EXPECT_STREQ(words[2], "c");
    char empty[] = "";
    EXPECT_EQ(_split(empty, &n, words, 3), 1);
    EXPECT_STREQ(words[0], "");
    struct Row {
        const char *name;
        int type;
    };
    // Type names match in any case. Null, the empty name and `!!` are no type and give -1, while a
    // single `!` is one.
    const Row rows[] = {{"boolean", 0}, {"NUMERIC", 1}, {"String", 2}, {"!", 3},
                        {"!!", -1},     {"", -1},       {nullptr, -1}};
    for (const Row &r : rows) EXPECT_EQ(validType(r.name), r.type);
}

}  // namespace
