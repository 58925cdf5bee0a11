// Splitting and folding of resource requirement strings: the folded results
// as a table, the splitter's section texts and counts, and the refusals.
#include "batch/submit/resreq_sections.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "batch/core/batch_errno.h"
#include "tests/support/test_support.h"

namespace {

// Folds the strings in order; the result, or "FAIL <vqberrno>".
std::string fold(const std::vector<const char *> &strings) {
    // Every string is sorted into the same merge state, and the text is built only once all of
    // them are in, so a refusal partway yields no partial result. The state is released on both
    // ways out.
    resReqMerge m;
    initResReqMerge(&m);
    for (const char *s : strings) {
        if (sortBySections(s, &m) != 0) {
            freeResReqMerge(&m);
            return "FAIL " + std::to_string(vqberrno);
        }
    }
    // The merged text outlives the merge state: it is read after the state is freed and has to be
    // freed separately.
    char *r = mergeSections(&m);
    freeResReqMerge(&m);
    std::string out = r != nullptr ? r : "(null)";
    free(r);
    return out;
}

}  // namespace

// Select texts are parenthesised and joined with &&, and a bare string counts as select. Order and
// same join with a colon, and a "!" from either string moves to the front of the order list.
// Rusage joins with commas across every pair of alternatives, the first string's varying fastest:
// a||e with x||y gives a,x||e,x||a,y||e,y. Sections come out in a fixed order, each after a blank,
// whatever the input order.
TEST(ResReqFold, SectionBySection) {
    struct Case {
        std::vector<const char *> in;
        const char *want;
        // An unclosed bracket or a nested keyword also gives 95, but without this message, so the
        // flag separates those refusals from a repeated section.
        bool syntaxMsg = false;  // the multiple -R message on standard error
    } cases[] = {
        {{"select[a]", "select[c]"}, " select[(a)&&(c)]"},
        {{"select[a]", "select[c]", "select[d]"}, " select[(a)&&(c)&&(d)]"},
        {{"mem>100", "select[swp>10]"}, " select[(mem>100)&&(swp>10)]"},
        {{"order[!mem]", "order[ut]"}, " order[!mem:ut]"},
        {{"order[mem]", "order[!ut]"}, " order[!mem:ut]"},
        {{"order[!a]", "order[!e]"}, " order[!a:e]"},
        {{"same[type]", "same[model]"}, " same[type:model]"},
        {{"rusage[mem=100]", "rusage[swp=50]"}, " rusage[mem=100,swp=50]"},
        {{"rusage[mem=100||mem=50]", "rusage[swp=10]"}, " rusage[mem=100,swp=10||mem=50,swp=10]"},
        {{"rusage[a||e]", "rusage[x||y]"}, " rusage[a,x||e,x||a,y||e,y]"},
        {{"rusage[]", "rusage[mem=1]"}, " rusage[mem=1]"},
        {{"rusage[]", "select[a]"}, " select[a] rusage[]"},
        {{"rusage[x] select[y]", "order[z]"}, " select[y] order[z] rusage[x]"},
        {{"span[hosts=1]", "cu[type=rack]"}, " span[hosts=1] cu[type=rack]"},
        {{"", ""}, ""},
        {{"span[hosts=1]", "span[hosts=2]"}, "FAIL 95", true},
        {{"filter[a]", "filter[b]"}, "FAIL 95", true},
        {{"cu[a]", "cu[b]"}, "FAIL 95", true},
        {{"affinity[a]", "affinity[b]"}, "FAIL 95", true},
        {{"select[a"}, "FAIL 95"},
        {{"select[cu[x]]"}, "FAIL 95"},
    };
    for (const Case &c : cases) {
        // A fresh capture for each row, opened before the fold, keeps one row's message from
        // satisfying the next row's check.
        vqtest::CaptureFd err(2);
        EXPECT_EQ(fold(c.in), c.want) << c.in[0];
        EXPECT_EQ(err.text().find("Syntax Error: Multiple -R") != std::string::npos, c.syntaxMsg) << c.in[0];
    }
}

TEST(ResReqSplit, TextsAndCounts) {
    char *s[RESREQ_NSECTIONS];
    int32_t counts[RESREQ_NSECTIONS] = {};
    // The stray word between two sections ends up in neither of them.
    ASSERT_EQ(parseResReqSections("select[a] extra order[d]", s, counts), 0);
    EXPECT_STREQ(s[RESREQ_SELECT], "a");
    EXPECT_STREQ(s[RESREQ_ORDER], "d");
    EXPECT_STREQ(s[RESREQ_RUSAGE], "");

    int32_t c2[RESREQ_NSECTIONS] = {};
    // Within one string the first rusage is kept and counted once; only repeats across separate
    // strings are merged.
    ASSERT_EQ(parseResReqSections("rusage[a] rusage[e]", s, c2), 0);
    EXPECT_STREQ(s[RESREQ_RUSAGE], "a");
    EXPECT_EQ(c2[RESREQ_RUSAGE], 1);

    int32_t c3[RESREQ_NSECTIONS] = {};
    ASSERT_EQ(parseResReqSections("mem>100  rusage[mem=1] span[]", s, c3), 0);
    EXPECT_STREQ(s[RESREQ_SELECT], "mem>100");  // the bare text, trailing blanks cut
    EXPECT_EQ(c3[RESREQ_SELECT], 0);            // and not counted
    EXPECT_STREQ(s[RESREQ_RUSAGE], "mem=1");
    // The single blank tells a section that was named but empty from an absent one, whose text is
    // "".
    EXPECT_STREQ(s[RESREQ_SPAN], " ");  // named but empty
    EXPECT_EQ(c3[RESREQ_SPAN], 1);
    // The counts array is reused uncleared here, so only the texts are checked.
    ASSERT_EQ(parseResReqSections("a xrusage[m=2]", s, c3), 0);
    EXPECT_STREQ(s[RESREQ_RUSAGE], "m=2");  // a keyword at the end of a longer word
    EXPECT_STREQ(s[RESREQ_SELECT], "a x");

    EXPECT_EQ(parseResReqSections(nullptr, s, c3), -1);
    EXPECT_EQ(parseResReqSections("order[x", s, c3), -1);
    resetResReqSections_();
}

TEST(ResReqMerged, TwoStringsForCallers) {
    EXPECT_EQ(getMergedResReq(nullptr, nullptr), nullptr);
    char *one = getMergedResReq("rusage[x] select[y]", nullptr);
    EXPECT_STREQ(one, "rusage[x] select[y]");  // a copy, unchanged
    free(one);
    // Merging rebuilds the text, hence the leading blank that a single string, copied as it is,
    // does not get.
    char *both = getMergedResReq("select[a]", "select[b] rusage[m=1]");
    EXPECT_STREQ(both, " select[(a)&&(b)] rusage[m=1]");
    free(both);
    // Cleared first, so that the 95 below can only come from this call.
    vqberrno = 0;
    EXPECT_EQ(getMergedResReq("span[a]", "span[b]"), nullptr);
    EXPECT_EQ(vqberrno, 95);
    EXPECT_EQ(isFakeResString(" \t\n"), 1);
    EXPECT_EQ(isFakeResString(" a"), 0);
}
