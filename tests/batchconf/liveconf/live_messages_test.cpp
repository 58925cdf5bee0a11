// Appending messages to a requester's text: "; " between messages, never past
// the 4096-byte text.
#include "batchconf/liveconf/live_messages.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(LiveMessages, AppendsWithSeparatorsAndStopsAtTheEndOfTheText) {
    struct Case {
        size_t filled;      // characters already in the text
        std::string added;  // what the call appends
    } cases[] = {
        {0, "m 7"}, {5, "; m 7"}, {4093, "; "}, {4094, ""}, {4095, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filled);
        char text[LIC_MSG_SIZE];
        std::string before(c.filled, 'x');
        before.copy(text, c.filled);
        text[c.filled] = '\0';
        LiC_msglog(7, "fn", text, "m %d", 7);
        EXPECT_EQ(std::string(text), before + c.added);
    }
    LiC_msglog(7, "fn", nullptr, "nothing happens");
}

}  // namespace
