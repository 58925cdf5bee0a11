/*
 * Job words such as "12[1-3]@c1" are turned into 64-bit identifiers here, and the tests pin down
 * the results, the messages and the limits. A word is parsed into an index list, which is then
 * expanded into elements, counted up to a cap, or refused. The operand reader builds on the same
 * rules for a whole argument vector, starts at the global optind, and ends the program on a bad
 * operand. Several calls hand back allocated arrays that the tests free, and the error texts are
 * read from descriptor 2. The last tests cover lifting long options out of an argument vector and
 * the shared release of index lists.
 */
#include "cmd/support/jobid_list.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "batch/extras/job_rec_copy.h"
#include "tests/support/test_support.h"

namespace {

// Builds the identifier a test expects, with the index in the upper 32 bits and the number in the
// lower: id(101, 2) is 8589934693. The number must not be negative, since its sign bits would
// overwrite the index.
int64_t id(int number, int index) { return (static_cast<int64_t>(index) << 32) | number; }

TEST(JobIdList, OneWordManyElements) {
    // The order is that of the word, with repeats dropped: 1-5:2 gives 1, 3 and 5, the single 3 is
    // already there, and 9 comes last. The plain number 4294967297 is 2^32 + 1, which reads as
    // element 1 of job 1.
    const struct {
        const char *word;
        std::vector<int64_t> ids;
    } cases[] = {
        {"101", {101}},
        {"101[2]", {id(101, 2)}},
        {"101[1-3]", {id(101, 1), id(101, 2), id(101, 3)}},
        {"7[1-5:2,3,9]", {id(7, 1), id(7, 3), id(7, 5), id(7, 9)}},
        {"4294967297", {id(1, 1)}},  // a whole identifier is read as its element
    };
    for (const auto &c : cases) {
        int64_t *ids = nullptr;
        int n = getJobIdList(c.word, &ids);
        // The count is asserted first, because the next line reads n entries from the returned
        // array.
        ASSERT_EQ(n, static_cast<int>(c.ids.size())) << c.word;
        EXPECT_EQ(std::vector<int64_t>(ids, ids + n), c.ids) << c.word;
        free(ids);
    }
}

TEST(JobIdList, RefusedWordsAndTheirMessages) {
    // The wording depends on where the word fails: sixteen digits before a bracket are too long,
    // while fifteen pass that check and fail as an illegal number. A plain "0" is refused without
    // any message, so its caller has to deal with that.
    const struct {
        const char *word;
        const char *message;
    } cases[] = {
        {"abc", "abc: Illegal job ID.\n"},
        {"-5", "-5: Illegal job ID.\n"},
        {"1234567890123456", "1234567890123456: Illegal job ID.\n"},
        {"1234567890123456[1]", "Job Id (1234567890123456[1]) is too long.\n"},
        {"123456789012345[1]", "123456789012345[1]: Illegal job ID.\n"},
        {"0[1]", "0[1]: Job ID out of valid range.\n"},
        {"5[1-", "5[1-: Bad job array index list.\n"},
        // The index grammar itself refuses ranges that break its bounds.
        {"5[3-1]", "5[3-1]: Bad job array index list.\n"},
        {"5[0]", "5[0]: Bad job array index list.\n"},
        {"5[1-]", "5[1-]: Bad job array index list.\n"},
        {"0", ""},
    };
    for (const auto &c : cases) {
        vqtest::CaptureFd err(2);
        int64_t *ids = nullptr;
        EXPECT_EQ(getJobIdList(c.word, &ids), -1) << c.word;
        EXPECT_EQ(err.text(), c.message) << c.word;
    }
}

TEST(JobIdList, OneJobIdAllowsOneElementOnly) {
    int64_t jobId = 0;
    EXPECT_EQ(getOneJobId("12[4]", &jobId, 0), 0);
    EXPECT_EQ(jobId, id(12, 4));
    EXPECT_EQ(getOneJobId("12", &jobId, 0), 0);
    EXPECT_EQ(jobId, 12);
    {
        // Both refusals are read through one capture, so their messages add up in order. The block
        // ends this capture before the next one takes over the same descriptor.
        vqtest::CaptureFd err(2);
        EXPECT_EQ(getOneJobId("12[1-2]", &jobId, 0), -1);
        EXPECT_EQ(getOneJobId("12[1,2]", &jobId, 0), -1);
        EXPECT_EQ(err.text(),
                  "12[1-2]: Illegal job array index. One element only.\n"
                  "12[1,2]: Illegal job array index. One element only.\n");
    }
    vqtest::CaptureFd err(2);
    // Unlike getJobIdList, this call does print a message for 0.
    EXPECT_EQ(getOneJobId("0", &jobId, 0), -1);
    EXPECT_EQ(err.text(), "Job Id = 0 is out of valid range.\n");
}

TEST(JobIdList, SpecIndexes) {
    int *idx = nullptr;
    // The written order is kept: 2 comes first, and the range 1-3 then adds 1 and 3.
    EXPECT_EQ(getSpecIdxs("9[2,1-3]", &idx), 3);
    EXPECT_EQ(std::vector<int>(idx, idx + 3), (std::vector<int>{2, 1, 3}));
    free(idx);
    // Without brackets the result is 0 and the pointer is set to null. That matters here, because
    // idx still holds the address freed one line above.
    EXPECT_EQ(getSpecIdxs("9", &idx), 0);
    EXPECT_EQ(idx, nullptr);
}

// An argument vector of words, from optind 1 on.
struct Words {
    std::vector<std::string> w;
    std::vector<char *> argv;
    // The words are complete before the first pointer is taken, because argv points into the
    // strings of w. Changing w later could leave those pointers dangling, and a copied Words would
    // still point into the original.
    explicit Words(std::vector<std::string> words) : w(std::move(words)) {
        w.insert(w.begin(), "prog");
        for (auto &s : w) argv.push_back(s.data());
        argv.push_back(nullptr);
    }
    // Counts the program name but not the closing null pointer of argv.
    int argc() const { return static_cast<int>(w.size()); }
};

TEST(JobIdList, ExpansionIsBounded) {
    // A million elements are the most a list expands to.
    int64_t *ids = nullptr;
    ASSERT_EQ(getJobIdList("3[1-1000000]", &ids), 1000000);
    EXPECT_EQ(ids[0], id(3, 1));
    EXPECT_EQ(ids[999999], id(3, 1000000));
    free(ids);
    // The bound applies to elements and not to index values: steps of 2000 from 1 give exactly
    // 1000000 elements, the last being 1 + 999999 * 2000 = 1999998001.
    ASSERT_EQ(getJobIdList("3[1-2000000000:2000]", &ids), 1000000);
    EXPECT_EQ(ids[999999], id(3, 1999998001));
    free(ids);
    // Repeated elements are taken once, in the order first named.
    ASSERT_EQ(getJobIdList("3[5-400000,1-400000]", &ids), 400000);
    EXPECT_EQ(ids[0], id(3, 5));
    EXPECT_EQ(ids[399995], id(3, 400000));
    EXPECT_EQ(ids[399996], id(3, 1));
    free(ids);

    // Beyond the bound the list is refused before it is built; the walk
    // counts repeated elements too.
    for (const char *word : {"3[1-1000001]", "3[1-2000000000]", "3[1-600000,1-600000]", "3[1-999999,5,6]"}) {
        vqtest::CaptureFd err(2);
        ids = nullptr;
        EXPECT_EQ(getJobIdList(word, &ids), -1) << word;
        EXPECT_EQ(ids, nullptr) << word;
        EXPECT_EQ(err.text(), std::string(word) + ": Bad job array index list.\n");
    }
    int *idx = nullptr;
    vqtest::CaptureFd err(2);
    // A refused list returns 0 here, the same as a word without indexes, so the message is what
    // tells the two apart.
    EXPECT_EQ(getSpecIdxs("9[1-2000000000]", &idx), 0);
    EXPECT_EQ(idx, nullptr);
    EXPECT_EQ(err.text(), "9[1-2000000000]: Bad job array index list.\n");
}

// The count stops at the given limit, so a range of two billion answers at once. Callers can thus
// learn whether a word means one element or several without building the list.
TEST(JobIdList, CountingStopsWithoutExpanding) {
    const struct {
        const char *word;
        int most;
        int count;
        int64_t first;
    } cases[] = {
        {"12", 2, 1, 12},
        {"12[4]", 2, 1, id(12, 4)},
        {"12[4,4-4,4-9:6]", 2, 1, id(12, 4)},  // one element written three ways
        {"12[1-2]", 2, 2, id(12, 1)},
        {"12[9,1-2000000000]", 2, 2, id(12, 9)},
        {"12[1-2000000000]", 5, 5, id(12, 1)},
        {"12[2147483646-2147483646:7]", 2, 1, id(12, 2147483646)},
    };
    for (const auto &c : cases) {
        int64_t first = 0;
        // In the last row, adding the step 7 to 2147483646 would pass the largest int, so the walk
        // has to end without wrapping round. The first element follows the written order, as 9
        // does in "12[9,1-2000000000]".
        EXPECT_EQ(getJobIdCount(c.word, &first, c.most), c.count) << c.word;
        EXPECT_EQ(first, c.first) << c.word;
    }
    vqtest::CaptureFd err(2);
    int64_t first = 0;
    EXPECT_EQ(getJobIdCount("12[1-]", &first, 2), -1);
    EXPECT_EQ(getJobIdCount("0", &first, 2), -1);
    EXPECT_EQ(getJobIdCount("x", &first, 2), -1);
    // Three calls failed but two messages are expected, because 0 is refused silently here too.
    EXPECT_EQ(err.text(), "12[1-]: Bad job array index list.\nx: Illegal job ID.\n");
}

TEST(JobIdList, SpecJobIdsTakeEachElementOnce) {
    Words a({"12", "12", "12[1-2]", "12[2]"});
    // The reader starts at this global and moves it on, so it has to be reset before every call.
    optind = 1;
    int64_t *ids = nullptr;
    int options = 0;
    ASSERT_EQ(getSpecJobIds(a.argc(), a.argv.data(), &ids, &options, nullptr), 3);
    EXPECT_EQ(std::vector<int64_t>(ids, ids + 3), (std::vector<int64_t>{12, id(12, 1), id(12, 2)}));
    EXPECT_EQ(optind, 5);
    EXPECT_EQ(options, 0);

    // With cluster names the same element of another cluster is another entry.
    Words b({"7[1-2]@c1", "7[2]@c2", "7[1]@c1", "8@c2", "8@c2"});
    optind = 1;
    char **clusters = nullptr;
    // Five operands name six entries. The repeated 7[1]@c1 and 8@c2 drop out, and 4 remain. The
    // names run parallel to the identifiers, one for each entry.
    ASSERT_EQ(getSpecJobIds(b.argc(), b.argv.data(), &ids, nullptr, &clusters), 4);
    EXPECT_EQ(std::vector<int64_t>(ids, ids + 4), (std::vector<int64_t>{id(7, 1), id(7, 2), id(7, 2), 8}));
    std::vector<std::string> names(clusters, clusters + 4);
    EXPECT_EQ(names, (std::vector<std::string>{"c1", "c1", "c2", "c2"}));
    // Every entry has its own allocated name, so the names are freed one by one before the array.
    for (int i = 0; i < 4; i++) free(clusters[i]);
    free(clusters);

    // The operand 0 ends the reading and drops what came before.
    Words c({"12@c1", "0@", "13"});
    optind = 1;
    ASSERT_EQ(getSpecJobIds(c.argc(), c.argv.data(), &ids, &options, &clusters), 0);
    EXPECT_EQ(options, 0x10);
    // The index stays on the 0 operand itself and does not move past it, so "13" was not read.
    // Option 0x10 tells the caller that a 0 was given.
    EXPECT_EQ(optind, 2);
    free(clusters);

    // A large list: a million elements from two operands.
    Words d({"5[1-500000]", "5[500001-1000000]"});
    optind = 1;
    // The two ranges together reach exactly a million, which is still accepted.
    ASSERT_EQ(getSpecJobIds(d.argc(), d.argv.data(), &ids, nullptr, nullptr), 1000000);
    EXPECT_EQ(ids[999999], id(5, 1000000));

    Words none({});
    optind = 1;
    int64_t stale = 1;
    // A pointer that is not null goes in, so the check below proves that the call clears it when
    // there are no operands.
    ids = &stale;
    EXPECT_EQ(getSpecJobIds(none.argc(), none.argv.data(), &ids, nullptr, nullptr), 0);
    EXPECT_EQ(ids, nullptr);
}

TEST(JobIdListDeathTest, SpecJobIdsEndTheProgramOnBadOperands) {
    const struct {
        std::vector<std::string> words;
        bool clusters;
        const char *message;
    } cases[] = {
        {{"12", "abc"}, false, "^abc: Illegal job ID.\n$"},
        {{"0@c1"}, true, "^0: the cluster name is not supported for job ID equal to 0.\n$"},
        {{"12@" + std::string(40, 'c')},
         true,
         "^The cluster name c+ is too long. The length should not exceed 39 characters.\n$"},
        // The bound holds for the whole list, not only for one operand.
        {{"5[1-600000]", "6[1-600000]"}, false, "^6\\[1-600000\\]: Bad job array index list.\n$"},
    };
    // EXPECT_EXIT runs the call in a child process, so the exit does not end the test program. The
    // patterns are anchored at both ends, so no other output may appear. In the last row the
    // second operand crosses the common bound, 600000 + 600000, and is the one named.
    for (const auto &c : cases) {
        Words w(c.words);
        optind = 1;
        int64_t *ids = nullptr;
        char **clusters = nullptr;
        EXPECT_EXIT(getSpecJobIds(w.argc(), w.argv.data(), &ids, nullptr, c.clusters ? &clusters : nullptr),
                    testing::ExitedWithCode(255), c.message)
            << c.words[0];
    }
}

TEST(JobIdList, LongOptionsAreLiftedOutOfTheArguments) {
    std::vector<std::string> w{"prog", "-hosts", "h1", "h2", "-x", "h3"};
    std::vector<char *> argv;
    for (auto &s : w) argv.push_back(s.data());
    argv.push_back(nullptr);
    int argc = 6;
    char **values = nullptr;
    // Values are taken up to the next word that starts with a dash, so h1 and h2 go with the
    // option while h3 stays behind -x. The remaining arguments are moved together, and argc drops
    // from 6 to 3.
    ASSERT_EQ(handleMultiSectOpt(&argc, argv.data(), &values, "-hosts"), 0);
    EXPECT_STREQ(values[0], "h1");
    EXPECT_STREQ(values[1], "h2");
    EXPECT_EQ(values[2], nullptr);
    EXPECT_EQ(argc, 3);
    EXPECT_STREQ(argv[1], "-x");
    EXPECT_STREQ(argv[2], "h3");
    EXPECT_EQ(argv[3], nullptr);
    // The list ends with a null pointer, and its strings are freed one by one before the list
    // itself.
    for (int i = 0; values[i]; i++) free(values[i]);
    free(values);

    std::vector<std::string> w2{"prog", "-appfoo", "x", "-app"};
    std::vector<char *> argv2;
    for (auto &s : w2) argv2.push_back(s.data());
    argv2.push_back(nullptr);
    argc = 4;
    char *value = nullptr;
    vqtest::CaptureFd err(2);
    // The first word carries its value attached and yields "foo". The second has nothing after it,
    // so the call fails, but the value found earlier is still handed back.
    EXPECT_EQ(handleMultiCharOpt(&argc, argv2.data(), &value, "-app"), -1);
    EXPECT_EQ(err.text(), "prog: option requires an argument -- -app\n");
    EXPECT_STREQ(value, "foo");
}

}  // namespace

namespace {

TEST(JobIdList, IndexListsOfBothParsersShareOneRelease) {
    // The command's parser and the batch library's job-name parser hand
    // back the same kind of list; one routine releases both, and a program
    // that uses both links.
    indexRange *fromWord = parseJobArrayIndex("12[1-3]");
    ASSERT_NE(fromWord, nullptr);
    // Starting from -1 shows that the parser itself writes the 0 on success.
    int err = -1, limit = 0;
    idxList *fromName = my_parseJobArrayIndex("job[2-4:2]", &err, &limit, 100);
    ASSERT_NE(fromName, nullptr);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(limit, 2);
    freeIdxList(fromWord);
    freeIdxList(fromName);
    // Releasing a null list is allowed, so callers need no check of their own.
    freeIdxList(nullptr);
}

}  // namespace
