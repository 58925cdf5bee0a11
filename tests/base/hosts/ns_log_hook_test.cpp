/*
 * Checks how log lines travel from the name service to a caller's hook: a line first passes the
 * class filter of its state, then goes to the hook, or nowhere if none is set. The first test
 * needs a process without a hook, so it has to run before the others, which install one in the
 * shared default state.
 */
#include "base/hosts/ns_log_hook.h"

#include <gtest/gtest.h>

#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/hosts/name_service.h"
#include "tests/base/hosts/ns_fake_resolver.h"

TEST(NsLogHook, WithoutAHookLinesAreDropped) {
    nsfake::install();
    ns_setLogClass(LC_TRACE | LC_COMM);
    my_syslog(LOG_ERR, "nowhere");
    char buf[64];
    EXPECT_EQ(ns_getHostNameByName_("nosuch", buf, sizeof(buf)), nullptr);
    // A dropped line is not kept as the last message either.
    EXPECT_EQ(getLasLogMsg(), nullptr);
}

TEST(NsLogHook, LinesPassUnchangedByClass) {
    ns_setSyslogFuncPointer(nsfake::recordLine);
    // The text must reach the hook as data; used as a format, "%n" would write to memory.
    my_syslog(LOG_WARNING, "host %s%d%n");
    my_syslog(LOG_WARNING, "");
    my_syslog(LOG_WARNING, nullptr);
    // The empty and the null text produce no line, which leaves one out of three calls.
    ASSERT_EQ(nsfake::lines().size(), 1u);
    EXPECT_EQ(nsfake::lines()[0].text, "host %s%d%n");
    EXPECT_EQ(nsfake::lines()[0].level, LOG_WARNING);

    struct Case {
        int logClass;
        bool trace, comm;
    } cases[] = {
        {0, false, false},
        {LC_TRACE, true, false},
        {LC_COMM, false, true},
        {LC_TRACE | LC_COMM, true, true},
    };
    nsState *st = nsDefaultState_();
    for (const Case &c : cases) {
        nsfake::lines().clear();
        ns_setLogClass(c.logClass);
        nsTracef(st, LOG_DEBUG, "%s: entering...for %s", "f", "h");
        nsCommf(st, LOG_DEBUG, "%s: failed", "f");
        // This kind of line has no class and gets through even when the class is 0.
        nsLogf(st, LOG_ERR, "%s: %s() failed, %s", "f", "calloc", "x");
        EXPECT_EQ(nsfake::logged("f: entering...for h"), c.trace) << c.logClass;
        EXPECT_EQ(nsfake::logged("f: failed"), c.comm) << c.logClass;
        EXPECT_TRUE(nsfake::logged("f: calloc() failed, x")) << c.logClass;
    }
    // Long lines are not cut.
    nsfake::lines().clear();
    std::string longName(3000, 'n');
    nsLogf(st, LOG_ERR, "%s", longName.c_str());
    ASSERT_EQ(nsfake::lines().size(), 1u);
    EXPECT_EQ(nsfake::lines()[0].text, longName);
}

TEST(NsLogHook, InitInstallsHookAndClass) {
    nsInitParams p{};
    p.logFunc = nsfake::recordLine;
    p.logClass = LC_TRACE;
    ns_init_(&p);
    ns_logIPv6Options();
    // The parameters name no lifetimes, so the defaults of 86400 s and 20 s appear.
    EXPECT_TRUE(nsfake::logged("ns_logIPv6Options: preferDualStack = <0> hostCacheDisable = <0> "
                               "dhcpEnv =<0> hostCachePttl = <86400> hostCacheNttl = <20>"));
    nsState other;
    ns_setSyslogFuncPointer(&other, nullptr);
    ns_setLogClass(&other, LC_COMM);
    EXPECT_EQ(other.my_logclass, LC_COMM);
    // Setting the class of another state leaves the one given at initialisation in place.
    EXPECT_EQ(nsDefaultState_()->my_logclass, LC_TRACE);
}
