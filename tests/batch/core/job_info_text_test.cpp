// Forwarding, forced-run and provisioning texts, and the counted name lists.
#include "batch/core/job_info_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "batch/core/name_list.h"

namespace {

// Takes ownership of a malloc'ed text: copies it, frees it and returns the copy. A null turns into
// "(null)", so the callers can compare it like any other text, and freeing null does nothing.
std::string take(char *s) {
    std::string r = s != nullptr ? s : "(null)";
    free(s);
    return r;
}

TEST(JobInfoText, ForwardingText) {
    EXPECT_EQ(take(convert_fwdInfo2str(60, "east")), "MG[time=60:cluster=east]");
    EXPECT_EQ(take(convert_fwdInfo2str(60, nullptr)), "(null)");
    // The when and cluster columns are what the outputs hold after the call, starting from 5 and
    // "old". An empty text resets both, a doubled colon is ignored, a time that is no number reads
    // 0, and of two clusters the last one wins.
    struct Case {
        const char *text;
        time_t when;
        const char *cluster;
    } cases[] = {
        {"time=60:cluster=east", 60, "east"},
        {"time=60::cluster=east", 60, "east"},
        {"cluster", 5, "old"},  // no '=': logged and skipped, outputs untouched
        {"", 0, nullptr},
        {"time=x:cluster=w:cluster=v", 0, "v"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        time_t when = 5;
        // The cluster pointer starts at a stack array, so comparing pointers after the call shows
        // whether the parser replaced it. Only a replaced pointer is heap memory that may be
        // freed.
        char old[] = "old";
        char *cluster = old;
        convert_str2fwdInfo(c.text, &when, &cluster);
        EXPECT_EQ(when, c.when);
        EXPECT_EQ(cluster != nullptr ? cluster : "(null)",
                  std::string(c.cluster != nullptr ? c.cluster : "(null)"));
        if (cluster != old) free(cluster);
    }
    time_t when = 0;
    char *user = nullptr;
    // The upper-case USER does not replace the user read before it.
    convert_str2runJobInfo("user=alice:time=7:USER=bob", &when, &user);
    EXPECT_EQ(when, 7);
    EXPECT_EQ(take(user), "alice");
}

TEST(JobInfoText, ProvisioningText) {
    char vm1[] = "vm1", vm2[] = "vm2";
    char *hosts[] = {vm1, vm2};
    vxInfo info{1, 10, 20, const_cast<char *>("r1"), 2, hosts, 0, nullptr};
    // A blank follows each host name, the last one included, hence the blank before the closing
    // bracket.
    EXPECT_EQ(take(convert_vxjobinfo2str(&info)),
              "VX[flag=1:provStartTime=10:provEndTime=20:reqId=r1:numVmHosts=2:vmHosts=vm1 vm2 ]");
    vxInfo none{};
    EXPECT_EQ(take(convert_vxjobinfo2str(&none)), "(null)");

    // The count read first limits the array: with a count of 2 the third name, vm3, is dropped.
    vxInfo *v = convert_str2vxjobinfo("numVmHosts=2:vmHosts=vm1 vm2 vm3");
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->numVmHosts, 2);
    EXPECT_STREQ(v->vmHosts[1], "vm2");
    freeVxInfo(v);
    // The names come while the count is still 0, so no array is built. The later count is stored
    // all the same, which leaves a record with a count of 1 and a null array for freeVxInfo to
    // handle.
    v = convert_str2vxjobinfo("vmHosts=vm1:numVmHosts=1");
    EXPECT_EQ(v->vmHosts, nullptr);
    EXPECT_EQ(v->numVmHosts, 1);
    freeVxInfo(v);
    // A count that comes after the array no longer changes it.
    v = convert_str2vxjobinfo("numVmHosts=1:vmHosts=a:numVmHosts=100");
    EXPECT_EQ(v->numVmHosts, 1);
    EXPECT_EQ(take(convert_vxjobinfo2str(v)),
              "VX[flag=0:provStartTime=0:provEndTime=0:reqId=:numVmHosts=1:vmHosts=a ]");
    freeVxInfo(v);
    // A negative count reads as 0 and does not spoil the fields before it.
    v = convert_str2vxjobinfo("reqId=r1:numVmHosts=-4");
    EXPECT_STREQ(v->reqId, "r1");
    EXPECT_EQ(v->numVmHosts, 0);
    freeVxInfo(v);
    EXPECT_EQ(convert_str2vxjobinfo(""), nullptr);
}

// Runs and returns of names, many distinct ones: each counted where it first
// occurs, as a walk comparing with every earlier name would count it.
TEST(NameList, CompressCountsRunsAndReturns) {
    std::vector<std::string> texts;
    for (int i = 0; i < 3000; i++) texts.push_back("h" + std::to_string(i % 1000 == 7 ? 7 : i % 1000));
    // The loop above goes through h0 to h999 three times. With these extras there are 1001
    // distinct names, where h7 and h999 count 4 each and x counts 3.
    for (const char *extra : {"x", "x", "h7", "x", "h999"}) texts.emplace_back(extra);
    std::vector<char *> names;
    // The pointers lead into the strings of texts, so texts must be complete by now: another push
    // could move the strings and leave the pointers dangling.
    for (std::string &t : texts) names.push_back(t.data());
    names.insert(names.begin() + 5, nullptr);
    std::vector<std::string> order;
    std::vector<int> counts;
    for (char *n : names) {
        if (!n) continue;
        auto at = std::find(order.begin(), order.end(), std::string(n));
        if (at == order.end()) {
            order.emplace_back(n);
            counts.push_back(1);
        } else {
            counts[static_cast<size_t>(at - order.begin())]++;
        }
    }
    nameCountList *l = vqb_compressStrList(names.data(), static_cast<int>(names.size()));
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(l->count, static_cast<int>(order.size()));
    for (int i = 0; i < l->count; i++) {
        EXPECT_EQ(l->names[i], order[static_cast<size_t>(i)]);
        EXPECT_EQ(l->counts[i], counts[static_cast<size_t>(i)]) << order[static_cast<size_t>(i)];
    }
}

TEST(NameList, CompressPrintAndParse) {
    char a[] = "hostA", b[] = "hostB";
    char *names[] = {a, b, a, nullptr, b};
    nameCountList *l = vqb_compressStrList(names, 5);
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(l->count, 2);
    EXPECT_EQ(l->counts[0], 2);
    EXPECT_EQ(l->counts[1], 2);
    // The same list in its three forms: count and name joined by a star, name followed by count,
    // and with 0 each name written out as often as it was counted.
    EXPECT_STREQ(vqb_printNameList(l, NAMELIST_SHORT), "2*hostA 2*hostB ");
    EXPECT_STREQ(vqb_printNameList(l, NAMELIST_PAIR), "hostA 2 hostB 2 ");
    EXPECT_STREQ(vqb_printNameList(l, 0), "hostA hostA hostB hostB ");
    EXPECT_EQ(vqb_compressStrList2(names, 0)->count, 0);
    EXPECT_EQ(vqb_printNameList(nullptr, 1), nullptr);

    // A count of 0 or one that is no number falls back to 1 and the name is still split off. With
    // nothing after the star the name is empty and the 3 is dropped for 1 as well.
    struct Split {
        const char *word;
        const char *name;
        int count;
    } splits[] = {{"3*hostA", "hostA", 3},
                  {"hostA", "hostA", 1},
                  {"0*hostA", "hostA", 1},
                  {"x*hostA", "hostA", 1},
                  {"3*", "", 1}};
    for (const Split &s : splits) {
        int n = 0;
        EXPECT_STREQ(vqb_splitName(s.word, &n), s.name) << s.word;
        EXPECT_EQ(n, s.count) << s.word;
    }
    int n = 0;
    EXPECT_EQ(vqb_splitName(nullptr, &n), nullptr);
    std::string longWord = "2*" + std::string(3000, 'h');
    EXPECT_EQ(strlen(vqb_splitName(longWord.c_str(), &n)), 2047u);

    // Only neighbouring repeats are merged here: h1 comes back after h2 and gets a third entry,
    // where vqb_compressStrList would have added it to the first.
    l = vqb_parseLongStr("h1 h1 h2 h1");
    ASSERT_EQ(l->count, 3);
    EXPECT_STREQ(l->names[2], "h1");
    EXPECT_EQ(l->counts[0], 2);
    // Blanks alone give an empty list, while an empty text gives null, so a caller has to tell the
    // two apart.
    EXPECT_EQ(vqb_parseLongStr("   ")->count, 0);
    EXPECT_EQ(vqb_parseLongStr(""), nullptr);

    l = vqb_parseShortStr("2*hostA 1*hostB", NAMELIST_SHORT);
    ASSERT_EQ(l->count, 2);
    EXPECT_EQ(l->counts[0], 2);
    l = vqb_parseShortStr("hostA 4 hostB 1", NAMELIST_PAIR);
    ASSERT_EQ(l->count, 2);
    EXPECT_EQ(l->counts[0], 4);
    // A name left without its count refuses the whole text, not just the last pair.
    EXPECT_EQ(vqb_parseShortStr("hostA 4 hostB", NAMELIST_PAIR), nullptr);
    nameListCleanup_();
}

}  // namespace
