/*
 * Expects vqerrno to read zero before a failure has set it.
 */
#include "base/vq_errno.h"

#include <gtest/gtest.h>

TEST(VqErrno, StartsAtZero) { EXPECT_EQ(vqerrno, 0); }
