// The engine's line model: files fed line by line come back unchanged when
// written, sections and items are recognised, items are keyed and found,
// and conditional blocks that do not hold are kept.
#include "batchconf/liveconf/line_model.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/conf/cond_reader.h"
#include "batchconf/liveconf/conf_mapping.h"
#include "batchconf/liveconf/item_values.h"
#include "batchconf/liveconf/key_update.h"
#include "batchconf/liveconf/model_writer.h"
#include "batchconf/liveconf/persist_state.h"
#include "tests/batchconf/liveconf/model_fixture.h"
#include "base/runtime/vq_errno.h"
#include "tests/support/read_fault.h"
#include "tests/support/test_support.h"

namespace {

constexpr int kUsers = 1;
constexpr int kQueues = 3;

class LineModel : public vqtest::LiveModelTest {
protected:
    void SetUp() override {
        LiveModelTest::SetUp();
        addFile(kUsers);
        addFile(kQueues);
        addKind(0, "User", kUsers, "vqb.users");
        addKind(5, "Queue", kQueues, "vqb.queues");
    }
};

const char kUsersFile[] =
    "# users of the cluster\n"
    "\n"
    "Begin User\n"
    "USER_NAME     MAX_JOBS   JL/P   # limits\n"
    "u1            10         -\n"
    "u2            (5)        2\n"
    "# a comment row\n"
    "default       \\\n"
    "    1  1\n"
    "   \n"
    "End User\n"
    "\n"
    "Begin UserGroup\n"
    "GROUP_NAME   GROUP_MEMBER\n"
    "g1           (u1 u2)\n"
    "End UserGroup\n";

TEST_F(LineModel, UneditedFileWritesBackByteForByte) {
    feed(kUsers, kUsersFile);
    EXPECT_EQ(written(kUsers), kUsersFile);
    ASSERT_NE(item("u1@User"), nullptr);
    ASSERT_NE(item("u2@User"), nullptr);
    ASSERT_NE(item("default@User"), nullptr);
    // UserGroup is not a kind of this daemon's file: its keys carry "_".
    EXPECT_NE(item("g1_@UserGroup"), nullptr);
    fileLineEntry *f = LiC_getFileLineListEntry(kUsers);
    ASSERT_EQ(f->lineList->numEnts, 5);  // comment, empty, section, empty, section
    auto *sec = static_cast<section *>(static_cast<lineEntry *>(f->lineList->forw->forw->forw)->data);
    EXPECT_STREQ(sec->name, "User");
    EXPECT_EQ(sec->format, 'V');
    EXPECT_EQ(sec->titleNum, 3);
    EXPECT_EQ(sec->itemNum, 3);
}

// Fed without the file's bytes, a bare End is written with its section's
// name; an End outside any section stays.
TEST_F(LineModel, HorizontalSectionIsOneItemAndBareEndGetsItsName) {
    const char text[] =
        "Begin Queue\n"
        "QUEUE_NAME = normal\n"
        "# between keys\n"
        "\n"
        "USERS = u1 u2 \\\n"
        "        u3\n"
        "End\n"
        "End\n";
    feed(kQueues, text);
    EXPECT_EQ(written(kQueues),
              "Begin Queue\n"
              "QUEUE_NAME = normal\n"
              "# between keys\n"
              "\n"
              "USERS = u1 u2 \\\n"
              "        u3\n"
              "End Queue\n"
              "End\n");
    itemElement *q = item("normal@Queue");
    ASSERT_NE(q, nullptr);
    std::vector<std::pair<int, std::string>> roles;
    for (listEntry *p = q->itemInfoList->forw; p != q->itemInfoList; p = p->forw) {
        auto *e = static_cast<itemInfoEntry *>(p);
        if (e->name == INFO_KEY || e->name == INFO_VALUE)
            roles.emplace_back(e->name, static_cast<char *>(e->data));
    }
    std::vector<std::pair<int, std::string>> want = {{INFO_KEY, "QUEUE_NAME"}, {INFO_VALUE, "normal"},
                                                     {INFO_KEY, "USERS"},      {INFO_VALUE, "u1"},
                                                     {INFO_VALUE, "u2"},       {INFO_VALUE, "u3"}};
    EXPECT_EQ(roles, want);
}

TEST_F(LineModel, LineKinds) {
    struct Case {
        const char *text;
        int kind;
    } cases[] = {
        {"# c\n", LINE_COMMENT},    {"  \\ # c\n", LINE_COMMENT}, {"\n", LINE_EMPTY},
        {" \t\n", LINE_EMPTY},      {"BEGIN Host\n", LINE_BEGIN}, {"beginning x\n", LINE_ITEM},
        {"  end User\n", LINE_END}, {"End\n", LINE_END},          {"x = 1\n", LINE_ITEM},
    };
    for (const auto &c : cases) {
        LiC_resetLineReader();
        EXPECT_EQ(LiC_lineTypeCheck(c.text), c.kind) << c.text;
    }
    // The line after a Begin line is a title unless a physical line has '='
    // before its first '#'.
    struct After {
        const char *text;
        int kind;
    } after[] = {{"NAME  MAX # a=b\n", LINE_TITLE}, {"A \\\nB=1\n", LINE_ITEM}, {"X=1\n", LINE_ITEM}};
    for (const auto &c : after) {
        LiC_lineTypeCheck("Begin X\n");
        EXPECT_EQ(LiC_lineTypeCheck(c.text), c.kind) << c.text;
    }
    LiC_resetLineReader();
}

TEST_F(LineModel, ContinuationTest) {
    struct Case {
        const char *line;
        bool continues;
    } cases[] = {{"a \\", true}, {"a \\ \t", true}, {"a \\b", false}, {"a \\ # c", false},
                 {"", false},    {"a", false},      {"\\", true}};
    for (const auto &c : cases) EXPECT_EQ(LiC_slashCheck(c.line) != nullptr, c.continues) << c.line;
}

TEST_F(LineModel, DuplicateNamesAreKeyedByKind) {
    // Users: the plain key goes to the row the readers use, the first of a
    // section; a row of a later section replaces it.
    struct Case {
        const char *text, *plainRow;
    } cases[] = {
        {"Begin User\nUSER_NAME MAX_JOBS\nu1 1\nu1 2\nu1 3\nEnd User\n", "u1 1\n"},
        {"Begin User\nUSER_NAME MAX_JOBS\nu1 1\nEnd User\n"
         "Begin User\nUSER_NAME MAX_JOBS\nu1 2\nu1 3\nEnd User\n",
         "u1 2\n"},
    };
    for (const Case &c : cases) {
        LiC_confMappingFree();
        SetUp();
        feed(kUsers, c.text);
        itemElement *plain = item("u1@User");
        ASSERT_NE(plain, nullptr) << c.text;
        EXPECT_STREQ(static_cast<char *>(plain->lineEntry->data), "u1@User");
        char *row = LiC_getStringFromItemInfoList(plain->itemInfoList);
        EXPECT_STREQ(row, c.plainRow) << c.text;
        free(row);
        EXPECT_EQ(LiC_getItemTable()->numEnts, 3);
        EXPECT_EQ(written(kUsers), c.text);
    }
    feed(kQueues, "Begin Queue\nQUEUE_NAME=q\nEnd Queue\nBegin Queue\nQUEUE_NAME=q\nPRIORITY=2\nEnd Queue\n");
    // Queues: the first keeps the plain key.
    itemElement *first = item("q@Queue");
    ASSERT_NE(first, nullptr);
    char *text = LiC_getStringFromItemInfoList(first->itemInfoList);
    EXPECT_STREQ(text, "QUEUE_NAME=q\n");
    free(text);
}

TEST_F(LineModel, RowsThatDoNotParseStayVerbatim) {
    const char text[] =
        "Begin User\n"
        "USER_NAME MAX_JOBS\n"
        "u1 1 extra\n"
        "u2 (unbalanced\n"
        "-  3\n"
        "End User\n";
    feed(kUsers, text);
    EXPECT_EQ(written(kUsers), text);
    EXPECT_EQ(LiC_getItemTable()->numEnts, 0);
    // With a name hook, an unnamed row is named by it.
    LiC_resetLineReader();
    LiC_Psis_getName4LimitV = [](const char *, int, char *buf) { strcpy(buf, "auto1"); };
    feed(kUsers, "Begin User\nUSER_NAME MAX_JOBS\n-  3\nEnd User\n");
    EXPECT_NE(item("auto1@User"), nullptr);
}

TEST_F(LineModel, TooLongNameFailsPersistence) {
    std::string ok(4280 - 4, 'a');  // with "User": 4280
    std::string bad(4281 - 4, 'a');
    auto *el = static_cast<itemElement *>(calloc(1, sizeof(itemElement)));
    char *key = LiC_putItemToTable(ok.c_str(), "User", el, kUsers);
    ASSERT_NE(key, nullptr);
    free(key);
    EXPECT_EQ(LiC_putItemToTable(bad.c_str(), "User", el, kUsers), nullptr);
    EXPECT_EQ(LiC_Psis_persistFailFlag, 1);
}

TEST_F(LineModel, InactiveConditionalLinesAreKeptAndMarkTheFile) {
    vqtest::TempDir dir;
    const std::string text =
        "# head\n"
        "#define NIGHT night  # shift\n"
        "#if NIGHT\n"
        "# night shift\n"
        "#endif\n"
        "Begin User\n"
        "USER_NAME MAX_JOBS\n"
        "#if night\n"
        "u9 1\n"
        "#else\n"
        "u1 1\n"
        "#endif\n"
        "End User\n";
    std::string path = dir.write("vqb.users", text);
    confHandle *conf = vq_getconf(path.c_str());
    ASSERT_NE(conf, nullptr);
    ASSERT_EQ(LiC_readFileByConf(kUsers, conf, conf->confhandle->rootNode, 1), 0);
    vq_freeconf(conf);
    EXPECT_EQ(LiC_getTimebaseFlag(kUsers), 1);
    EXPECT_NE(item("u1@User"), nullptr);
    EXPECT_NE(item("#NO_NAME_OUTOFTIME@User"), nullptr);
    // Every line of both branches, directives included, is written back.
    EXPECT_EQ(written(kUsers), text);
}

// A Begin line in a block that does not hold opens nothing: the next line
// the readers see is a row of the open section, not a second title, and an
// update of that row rewrites that row alone.
TEST_F(LineModel, InactiveBeginLineMakesNoTitle) {
    vqtest::TempDir dir;
    const std::string text =
        "Begin User\n"
        "USER_NAME MAX_JOBS\n"
        "#if night\n"
        "Begin User\n"
        "#endif\n"
        "u1 1\n"
        "End User\n";
    std::string path = dir.write("vqb.users", text);
    confHandle *conf = vq_getconf(path.c_str());
    ASSERT_NE(conf, nullptr);
    ASSERT_EQ(LiC_readFileByConf(kUsers, conf, conf->confhandle->rootNode, 1), 0);
    vq_freeconf(conf);
    EXPECT_EQ(written(kUsers), text);
    ASSERT_NE(item("u1@User"), nullptr);
    EXPECT_EQ(item("u1@User")->section->titleNum, 2);
    char value[] = "7";
    confKeyEnt keys[] = {{"MAX_JOBS", value, -1}, {nullptr, nullptr, -1}};
    liveConfRequest r = request(2, 0, "u1");
    ASSERT_EQ(LiC_update(keys, &r), 0);
    std::string want = text;
    want.replace(want.find("u1 1\n"), 5, "u1 7\n");
    EXPECT_EQ(written(kUsers), want);
}

TEST_F(LineModel, InactiveLinesAtTheTopOfAHorizontalSectionAreKept) {
    // The first lines after Begin lie in a block that does not hold.
    ASSERT_EQ(LiC_lineListenerFunc(kQueues, "Begin Queue", 1), 0);
    ASSERT_EQ(LiC_lineListenerFunc(kQueues, "PRIORITY = 5", 0), 0);
    ASSERT_EQ(LiC_lineListenerFunc(kQueues, "", 0), 0);
    feed(kQueues, "QUEUE_NAME = q\nEnd Queue\n");
    EXPECT_EQ(written(kQueues), "Begin Queue\nPRIORITY = 5\n\nQUEUE_NAME = q\nEnd Queue\n");
    EXPECT_NE(item("q@Queue"), nullptr);
}

// Each kind's own routine writes what its entry stands for: together they
// give the file back; an item whose key is not in the table writes nothing.
TEST_F(LineModel, KindRoutinesWriteTheirOwnEntries) {
    feed(kUsers, kUsersFile);
    char *buf = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&buf, &size);
    namedList *lines = LiC_getFileLineListEntry(kUsers)->lineList;
    for (listEntry *p = lines->forw; p != lines; p = p->forw) {
        auto *e = static_cast<lineEntry *>(p);
        switch (e->name) {
            case LINE_COMMENT: LiC_displayCommentsEntry(e, out); break;
            case LINE_EMPTY: LiC_displayEmptyEntry(e, out); break;
            case LINE_SECTION: LiC_displaySectionEntry(e, out); break;
            default: ADD_FAILURE() << "top-level kind " << e->name;
        }
    }
    char key[] = "nobody@User";
    lineEntry stray{};
    stray.name = LINE_ITEM;
    stray.data = key;
    LiC_displayItemEntry(&stray, out);
    fclose(out);
    EXPECT_EQ(std::string(buf, size), kUsersFile);
    free(buf);
}

// The kind releases free what the entry holds and leave the entry to its
// owner; the sanitizer build checks that nothing stays behind.
TEST_F(LineModel, KindReleasesFreeWhatTheEntryHolds) {
    auto *comment = static_cast<lineEntry *>(calloc(1, sizeof(lineEntry)));
    comment->name = LINE_COMMENT;
    comment->data = strdup("# note\n");
    LiC_freeCommentsEntry(comment);
    EXPECT_EQ(comment->data, nullptr);
    free(comment);

    auto *sec = static_cast<section *>(calloc(1, sizeof(section)));
    sec->name = strdup("User");
    sec->lineList = listCreate("lineList");
    auto *inner = static_cast<lineEntry *>(calloc(1, sizeof(lineEntry)));
    inner->name = LINE_COMMENT;
    inner->data = strdup("# inside\n");
    listInsertEntryAtBack(sec->lineList, inner);
    auto *holder = static_cast<lineEntry *>(calloc(1, sizeof(lineEntry)));
    holder->name = LINE_SECTION;
    holder->data = sec;
    LiC_freeSectionEntry(holder);
    EXPECT_EQ(holder->data, nullptr);
    free(holder);

    // Through the dispatcher, entry and all, for every kind it meets.
    for (int kind : {LINE_COMMENT, LINE_EMPTY, LINE_BEGIN, LINE_ITEM, LINE_END}) {
        auto *e = static_cast<lineEntry *>(calloc(1, sizeof(lineEntry)));
        e->name = kind;
        e->data = strdup("text\n");
        LiC_freeLineEntry(e);
    }
}

TEST_F(LineModel, ShortWriteIsReported) {
    feed(kUsers, kUsersFile);
    FILE *full = fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    setvbuf(full, nullptr, _IONBF, 0);
    EXPECT_EQ(LiC_writeFileLineList(kUsers, full), -1);
    EXPECT_EQ(LiC_Psis_writeFailed, 1);
    fclose(full);
}

}  // namespace

namespace {

// A users file that cannot be read whole gives no handle, and the engine
// refuses to go on without it: the next edit would otherwise write the file
// out of a model that lacks it.
TEST_F(LineModel, FileNotReadWholeStopsTheEngine) {
    vqtest::TempDir dir;
    std::string text = "Begin User\nUSER_NAME MAX_JOBS\n";
    for (int i = 0; i < 400; ++i) text += "user" + std::to_string(i) + " 1\n";
    text += "End User\n";
    std::string path = dir.write("vqb.users", text);
    confHandle *conf;
    {
        vqtest::ReadFault fault(2);
        conf = vq_getconf(path.c_str());
    }
    ASSERT_EQ(conf, nullptr);
    EXPECT_EQ(vqerrno, 80);
    EXPECT_EQ(LiC_checkPersistFail(), 0);
    EXPECT_EQ(LiC_readFileByConf(kUsers, conf, nullptr, 1), -1);
    EXPECT_EQ(LiC_checkPersistFail(), 1);
    EXPECT_EQ(LiC_isPersistDisabled(), 1);
}

}  // namespace
