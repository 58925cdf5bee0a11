/*
 * Checks the starting state of the shared channel and address tables, the fixed slot numbers, and
 * that a reset clears the channels but leaves the addresses.
 */
#include "base/hosts/kio_slots.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

TEST(KioSlots, StartClosedAndResetKeepsAddresses) {
    for (int i = 0; i < KIO_NSLOTS; ++i) EXPECT_EQ(kiochans_[i], -1) << i;
    EXPECT_EQ(PRIMARY, 0);
    EXPECT_EQ(MASTER, 1);
    EXPECT_EQ(UNBOUND, 2);
    EXPECT_EQ(TCP, 3);
    EXPECT_EQ(sizeof(sockIds_[0]), 256u);
    // The TCP slot is the wildcard with port 0 until the master is learned.
    EXPECT_EQ(sockIds_[TCP].in4.sin_family, AF_INET);
    EXPECT_EQ(sockIds_[TCP].in4.sin_addr.s_addr, htonl(INADDR_ANY));
    EXPECT_EQ(sockIds_[TCP].in4.sin_port, 0);

    // Two channels and one address are changed first, so the values read after the reset cannot be
    // mere starting values.
    kiochans_[PRIMARY] = 3;
    kiochans_[TCP] = 7;
    sockIds_[MASTER].in4.sin_family = AF_INET;
    sockIds_[MASTER].in4.sin_port = htons(6879);
    resetKioChans_();
    for (int i = 0; i < KIO_NSLOTS; ++i) EXPECT_EQ(kiochans_[i], -1) << i;
    EXPECT_EQ(sockIds_[MASTER].in4.sin_port, htons(6879));
}
