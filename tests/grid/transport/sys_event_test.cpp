// System events: the built-in table and its look-ups, the threshold, the
// plug-in list of eventinit and the loading rules, argument limits and the
// log level of event messages, with a recording test plug-in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grid/transport/grid_log.h"
#include "grid/transport/sys_event.h"
#include "tests/grid/plugin_dir.h"
#include "tests/support/test_support.h"

namespace {

// A log line of the level (its short name) that ends with the message.
bool logged(const std::string &log, const std::string &level, const std::string &msg) {
    for (const std::string &line : vqtest::splitLines(log)) {
        size_t at = line.find(" " + level + " [");
        if (at != std::string::npos && line.size() >= msg.size() + 2 &&
            line.compare(line.size() - msg.size() - 2, std::string::npos, "] " + msg) == 0)
            return true;
    }
    return false;
}

class SysEventTest : public ::testing::Test {
protected:
    void SetUp() override {
        env_.unset("RUK_LIBDIR");
        vem_openlog("eventtest", nullptr, 1, "LOG_DEBUG");
    }
    void TearDown() override {
        event_fini();
        vem_closelog();
    }
    std::vector<std::string> recorded() { return vqtest::splitLines(vqtest::readFile(out_).value_or("")); }
    vqtest::EnvGuard env_;
    vqtest::PluginDir dir_;
    std::string out_ = dir_.file("events.txt");
    vqtest::CaptureFd err_{2};
};

}  // namespace

TEST(SysEventTable, LookUpsOfTheBuiltInTable) {
    ASSERT_EQ(event_init(nullptr, vemEventC, vemEventV, 0), EVENT_OK);
    EXPECT_EQ(vemEventC, 21);
    EXPECT_EQ(event_getthreshold(), 3);
    const char *src = nullptr;
    int code = -1;
    EXPECT_EQ(event_getcode4name("EVENT_SYS_SVC_UP", &src, &code), EVENT_OK);
    EXPECT_STREQ(src, "ruk_sc");
    EXPECT_EQ(code, 8);
    EXPECT_EQ(event_getcode4name("EVENT_NONE", &src, &code), EVENT_NONAME);
    EXPECT_EQ(event_getcode4name("EVENT_SYS_SVC_UP", nullptr, &code), EVENT_BADARG);
    const char *text = nullptr;
    EXPECT_EQ(event_getname4code("ruk_sc", 0, &text), EVENT_NOEVENT);
    EXPECT_EQ(event_getname4code("ruk_corekd", 0, &text), EVENT_OK);
    EXPECT_STREQ(text, "EVENT_SYS_CLS_OK_HOST");
    EXPECT_EQ(event_getdesc4code("ruk_sc", 9, &text), EVENT_OK);
    EXPECT_STREQ(text, "When a service goes down.");
    EXPECT_EQ(event_getidx4code("ruk_sc", 10), 8);
    EXPECT_EQ(event_getidx4name("EVENT_SYS_SVC_FROZEN"), 20);
    EXPECT_EQ(event_getidx4code(nullptr, 0), -1);
    EXPECT_EQ(event_getname4level(4, &text), EVENT_OK);
    EXPECT_STREQ(text, "Information");
    EXPECT_EQ(event_getname4level(5, &text), EVENT_BADLEVEL);
    int level = -1;
    EXPECT_EQ(event_getlevel4name("Warning", &level), EVENT_OK);
    EXPECT_EQ(level, 3);
    EXPECT_EQ(event_getlevel4name("warning", &level), EVENT_NONAME);
    EXPECT_EQ(event_setlevel4code("ruk_pxm", 17, 1), EVENT_OK);
    EXPECT_EQ(event_getlevel4code("ruk_pxm", 17, &level), EVENT_OK);
    EXPECT_EQ(level, 1);
    EXPECT_EQ(getLogLevel("ruk_pxm", 17), 3);  // the built-in row is unchanged
    const int toLog[][2] = {{0, 4}, {1, 2}, {2, 3}, {3, 4}, {4, 6}, {5, -1}, {-1, -1}};
    for (const auto &r : toLog) EXPECT_EQ(event2loglevel(r[0]), r[1]) << r[0];
    vemEvent_t noName = {const_cast<char *>("x"), 1, nullptr, 1, 1, nullptr, 0};
    EXPECT_EQ(event_init("a", 1, &noName, 2), EVENT_BADARG);
    EXPECT_EQ(event_getidx4code("ruk_sc", 7), -1);
    event_fini();
}

TEST_F(SysEventTest, ThresholdAndStatusChooseWhatReachesThePlugins) {
    dir_.add(VQ_PLUG_EVENT, "rec.so");
    ASSERT_EQ(eventinit(dir_.path().c_str(), ("rec[out=" + out_ + "]").c_str(), "LOG_ERR"), 1);
    EXPECT_EQ(event_getthreshold(), 2);
    EXPECT_EQ(event_trigger("ruk_sc", 7, 1, "svc1"), EVENT_OK);      // level 2
    EXPECT_EQ(event_trigger("ruk_corekd", 0, 1, "x"), EVENT_OK);     // level 3: held back
    EXPECT_EQ(event_trigger("ruk_sc", 0, 0), EVENT_NOEVENT);
    EXPECT_EQ(event_setstatus4code("ruk_sc", 7, 0), EVENT_OK);
    EXPECT_EQ(event_trigger("ruk_sc", 7, 1, "off"), EVENT_OK);
    EXPECT_EQ(event_trigger("ruk_sc", 9, 1, "inst"), EVENT_OK);      // same level, still on
    void *a[40];
    for (auto &p : a) p = const_cast<char *>("arg");
    event_setthreshold(4);
    EXPECT_EQ(event_trigger("ruk_sc", 8, 40, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11],
                            a[12], a[13], a[14], a[15], a[16], a[17], a[18], a[19], a[20], a[21], a[22], a[23], a[24],
                            a[25], a[26], a[27], a[28], a[29], a[30], a[31], a[32], a[33], a[34], a[35], a[36], a[37],
                            a[38], a[39]),
              EVENT_OK);
    EXPECT_EQ(recorded(), (std::vector<std::string>{"recorder|ruk_sc|7|EVENT_SYS_SVC_DOWN|2|1|svc1",
                                                    "recorder|ruk_sc|9|EVENT_SYS_SVC_INST_DOWN|2|1|inst",
                                                    "recorder|ruk_sc|8|EVENT_SYS_SVC_UP|4|32|arg"}));
}

TEST_F(SysEventTest, PluginListsAndLoadingRules) {
    dir_.add(VQ_PLUG_EVENT, "a.so");
    dir_.add(VQ_PLUG_EVENT, " b.so");
    dir_.add(VQ_PLUG_EVENT, "c.so");
    std::string list = "a[name=A out=" + out_ + "] b[name=B out=" + out_ + "]c[name=C out=" + out_;
    EXPECT_EQ(eventinit(dir_.path().c_str(), list.c_str(), nullptr), 2);  // c lacks its ']'
    ASSERT_EQ(eventState_.nplugins, 2);
    EXPECT_EQ(std::string(eventState_.plugins[1].path), dir_.path() + "/ b.so");
    EXPECT_EQ(event_getthreshold(), 3);
    EXPECT_EQ(event_loadplugin(dir_.file("c").c_str(), ("name=A out=" + out_).c_str()), EVENT_DUPLICATE);
    EXPECT_EQ(event_loadplugin(dir_.file("c").c_str(), "noname"), EVENT_PLUGINNONAME);
    EXPECT_EQ(event_loadplugin(dir_.file("c").c_str(), "name=D notrigger"), EVENT_INITFAIL);
    EXPECT_EQ(event_loadplugin(dir_.file("c").c_str(), "initfail"), EVENT_INITFAIL);
    EXPECT_EQ(event_loadplugin(dir_.file("none").c_str(), ""), EVENT_LOADFAIL);
    EXPECT_EQ(event_loadplugin(nullptr, ""), EVENT_BADARG);
    dir_.add(VQ_SEC_STUB, "sec.so");
    EXPECT_EQ(event_loadplugin(dir_.file("sec").c_str(), ""), EVENT_NOENTRY);
    dir_.add(VQ_PLUG_EVENT, "open.so", 0777);
    EXPECT_EQ(event_loadplugin(dir_.file("open").c_str(), "name=E"), EVENT_LOADFAIL);
    EXPECT_EQ(event_loadplugin(std::string(1100, 'x').c_str(), ""), EVENT_LOADFAIL);
    EXPECT_EQ(eventState_.nplugins, 2);
    EXPECT_EQ(event_trigger("ruk_sc", 7, 0), EVENT_OK);
    event_fini();
    // The refused duplicate was finished; the others wrote nowhere.
    EXPECT_EQ(recorded(), (std::vector<std::string>{"A|finish", "A|ruk_sc|7|EVENT_SYS_SVC_DOWN|2|0|",
                                                    "B|ruk_sc|7|EVENT_SYS_SVC_DOWN|2|0|", "A|finish", "B|finish"}));

    EXPECT_EQ(eventinit(dir_.path().c_str(), nullptr, nullptr), 0);
    EXPECT_EQ(eventinit(dir_.path().c_str(), "none[]", nullptr), -3);
    EXPECT_EQ(eventinit(nullptr, "a[]", nullptr), -3);  // a bare name needs a plug-in directory
}

TEST_F(SysEventTest, EventMessagesAreLoggedAtTheEventsLevel) {
    dir_.add(VQ_PLUG_EVENT, "rec.so");
    ASSERT_EQ(eventinit(dir_.path().c_str(), ("rec[out=" + out_ + "]").c_str(), "LOG_INFO"), 1);
    EXPECT_EQ(event_trigger_msg("ruk_sc", 8, "service %s up %d%%", "svc1", 100), EVENT_OK);
    EXPECT_EQ(event_trigger_msg("ruk_xx", 1, "no such %s", "event"), EVENT_NOEVENT);
    event_setlevel4code("ruk_sc", 7, 9);
    suppressEventLog = 1;
    EXPECT_EQ(event_trigger_msg("ruk_sc", 7, "%s", "down"), EVENT_OK);  // built-in level 2
    suppressEventLog = 0;
    EXPECT_EQ(event_trigger_msg("ruk_sc", 7, "%s", "down %m"), EVENT_OK);
    std::string err = err_.text();
    EXPECT_TRUE(logged(err, "INFO", "service svc1 up 100%")) << err;
    EXPECT_TRUE(logged(err, "WARN", "no such event")) << err;
    EXPECT_TRUE(logged(err, "ERROR", "down")) << err;
    EXPECT_TRUE(logged(err, "DEBUG", "Can't find consistent log level with event level")) << err;
    EXPECT_TRUE(logged(err, "WARN", "down %m")) << err;  // text, never a format
    EXPECT_EQ(recorded(), (std::vector<std::string>{"recorder|ruk_sc|8|EVENT_SYS_SVC_UP|4|1|service svc1 up 100%"}));
}
