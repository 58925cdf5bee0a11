// The option text of a reservation's command: parsing, copying, release.
#include "batch/rsv/rsv_exec_cmd.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "batch/core/batch_errno.h"

namespace {

// Expected event: type, and the shift or none.
struct Ev {
    // The parser gives 1 for "pre" and 2 for "post", in the order of the text.
    int type;
    bool hasShift;
    // Compared only when hasShift is true, so the 0 in rows without a shift is not checked.
    int shift;
};

// Each text is parsed, copied and released in turn, so one row covers the whole life of a command.
TEST(RsvExecOption, ParsesEventsAndCommand) {
    struct Case {
        const char *text;
        const char *command;
        std::vector<Ev> events;
    } cases[] = {
        {"pre=/bin/cmd", "/bin/cmd", {{1, false, 0}}},
        {"post[shift=15]=/bin/cmd", "/bin/cmd", {{2, true, 15}}},
        {"pre [ shift = -30 ] , post=/bin/x", "/bin/x", {{1, true, -30}, {2, false, 0}}},
        {"pre,post=/bin/cmd", "/bin/cmd", {{1, false, 0}, {2, false, 0}}},
        {"pre[shift=-30],post = /usr/local/bin/rsvcmd -v",
         "/usr/local/bin/rsvcmd -v",
         {{1, true, -30}, {2, false, 0}}},
        {"pre[shift=2147483646]=/bin/cmd", "/bin/cmd", {{1, true, 2147483646}}},
    };
    for (const Case &c : cases) {
        rsvExecCmd *cmd = nullptr;
        // The pointer must be null on entry, as a pointer that already holds a command is refused
        // with 53. A failure stops the test here because the next lines read through cmd.
        ASSERT_EQ(vqb_parseRsvExecOption(c.text, &cmd), 0) << c.text;
        EXPECT_STREQ(cmd->command, c.command) << c.text;
        // Asserted before the loop, which indexes cmd->events up to the expected count.
        ASSERT_EQ(cmd->numEvents, static_cast<int>(c.events.size())) << c.text;
        for (size_t i = 0; i < c.events.size(); i++) {
            EXPECT_EQ(cmd->events[i].type, c.events[i].type) << c.text;
            EXPECT_EQ(cmd->events[i].hasShift, c.events[i].hasShift ? 1 : 0) << c.text;
            if (c.events[i].hasShift) {
                EXPECT_EQ(*cmd->events[i].shift, c.events[i].shift) << c.text;
            }
        }
        rsvExecCmd *copy = vqb_dupRsvExecCmd(cmd);
        ASSERT_NE(copy, nullptr);
        EXPECT_STREQ(copy->command, cmd->command);
        EXPECT_EQ(copy->numEvents, cmd->numEvents);
        if (cmd->events[0].hasShift) {
            // The values agree but the addresses must differ: original and copy are released
            // separately below, so each needs its own integer.
            EXPECT_NE(copy->events[0].shift, cmd->events[0].shift);
            EXPECT_EQ(*copy->events[0].shift, *cmd->events[0].shift);
        }
        EXPECT_EQ(vqb_freeRsvExecCmd(&cmd), 0);
        EXPECT_EQ(vqb_freeRsvExecCmd(&copy), 0);
        // Release takes the address of the pointer and sets it to null.
        EXPECT_EQ(cmd, nullptr);
    }
}

TEST(RsvExecOption, RefusesBadTexts) {
    // The shift 2147483647 is refused, although the first test accepts 2147483646, one less.
    for (const char *text :
         {"pre,=/bin/cmd", "pre post=/bin/cmd", "start=/bin/cmd", "pre[shft=5]=/bin/cmd",
          "pre[shift=5=/bin/cmd", "pre[shift=abc]=/bin/cmd", "pre=", "pre=   ", "/bin/cmd",
          "pre[shift=2147483647]=/bin/cmd", "pre[shift=5=]", "pre[shift=5 x]=/bin/cmd", ",pre=/x"}) {
        rsvExecCmd *cmd = nullptr;
        EXPECT_EQ(vqb_parseRsvExecOption(text, &cmd), 306) << text;
        EXPECT_EQ(cmd, nullptr) << text;
    }
    rsvExecCmd *cmd = nullptr;
    // A null text is no error: the result is 0 and no command is made.
    EXPECT_EQ(vqb_parseRsvExecOption(nullptr, &cmd), 0);
    EXPECT_EQ(cmd, nullptr);
    EXPECT_EQ(vqb_parseRsvExecOption("pre=/bin/a", nullptr), 53);
    ASSERT_EQ(vqb_parseRsvExecOption("pre=/bin/a", &cmd), 0);
    rsvExecCmd *first = cmd;
    // The output still holds the first command, so the call fails and leaves that pointer and its
    // text as they were.
    EXPECT_EQ(vqb_parseRsvExecOption("post=/bin/b", &cmd), 53);
    EXPECT_EQ(cmd, first);
    EXPECT_STREQ(cmd->command, "/bin/a");
    vqb_freeRsvExecCmd(&cmd);
    // The pointer is already null here, and releasing it again still returns 0.
    EXPECT_EQ(vqb_freeRsvExecCmd(&cmd), 0);
}

TEST(RsvExecOption, CopyEdgeCases) {
    EXPECT_EQ(vqb_dupRsvExecCmd(nullptr), nullptr);
    // Lives on the stack around a literal, so only its copy may be released.
    rsvExecCmd none{const_cast<char *>("/bin/x"), 0, nullptr};
    rsvExecCmd *copy = vqb_dupRsvExecCmd(&none);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->numEvents, 0);
    EXPECT_EQ(copy->events, nullptr);
    vqb_freeRsvExecCmd(&copy);

    // An event with a shift of an unknown type cannot be copied.
    int32_t shift = 5;
    rsvExecEvent ev[2] = {{1, 0, nullptr}, {9, 1, &shift}};
    rsvExecCmd bad{const_cast<char *>("/bin/x"), 2, ev};
    // Cleared first, so that the 307 below can only come from this call.
    vqberrno = 0;
    EXPECT_EQ(vqb_dupRsvExecCmd(&bad), nullptr);
    EXPECT_EQ(vqberrno, 307);
}

}  // namespace
