// The security plug-in framework against the stand-in plug-ins built by
// tests/data/secplugin: load results, sharing and reference counts, the ten
// slots, releases, and the framework services.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "grid/transport/sec_context.h"
#include "grid/transport/sec_plugin.h"
#include "tests/grid/plugin_dir.h"
#include "tests/support/test_support.h"
#include "tests/support/trusted_dir.h"

namespace {

const std::string kStubPath = vqtest::loadable(VQ_SEC_STUB);
const std::string kNoEntryPath = vqtest::loadable(VQ_SEC_STUB_NO_ENTRY);
const char *const kStub = kStubPath.c_str();
const char *const kNoEntry = kNoEntryPath.c_str();

// A copy of the stub under another file name, for distinct registrations.
std::string copyStub(const vqtest::PluginDir &dir, const std::string &name) { return dir.add(kStub, name); }

// True while the library is loaded in the process.
bool loaded(const std::string &path) {
    void *h = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h == nullptr) return false;
    dlclose(h);
    return true;
}

std::string fileText(const std::string &path) { return vqtest::readFile(path).value_or(""); }

}  // namespace

// Every way a default-plug-in load can fail, with the framework left
// uninitialised afterwards.
TEST(SecPluginTest, LoadFailuresGiveTheirCodes) {
    vqtest::TempDir dir;
    vqtest::EnvGuard env;
    env.unset("SEC_PLUGIN_NAME");
    env.unset("SEC_PLUGIN_PARAM");
    std::string fin = dir.file("fin");
    struct Case {
        const char *name;
        std::string file;
        std::string param;
        int want;
    } cases[] = {
        {"no name", "", "", SEC_NONAME},
        {"loader refuses", dir.file("missing.so"), "", SEC_LOADFAIL},
        {"no entry point", kNoEntry, "", SEC_NOENTRY},
        {"configuration not defined", kStub, "init=23", SEC_BADCONF},
        {"initialisation fails", kStub, "init=5", SEC_INITFAIL},
        {"mandatory slot empty", kStub, "noremote fin=" + fin, SEC_INITFAIL},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sec_initialize(c.file.empty() ? nullptr : c.file.c_str(),
                                 c.param.empty() ? nullptr : c.param.c_str()),
                  c.want);
        EXPECT_EQ(current_plugin_num, -1);
        EXPECT_EQ(get_default_plugin(), nullptr);
    }
    // The plug-in refused for its empty slot was finalised and unloaded.
    EXPECT_EQ(fileText(fin), "fin\n");
    EXPECT_FALSE(loaded(kStub));
}

TEST(SecPluginTest, NameAndParameterComeFromTheEnvironment) {
    vqtest::TempDir dir;
    vqtest::EnvGuard env;
    env.set("SEC_PLUGIN_NAME", kStub);
    env.set("SEC_PLUGIN_PARAM", "init=23");
    EXPECT_EQ(sec_initialize(nullptr, nullptr), SEC_BADCONF);
    EXPECT_EQ(sec_initialize(nullptr, "cred=x"), SEC_OK);
    ASSERT_NE(get_default_plugin(), nullptr);
    EXPECT_STREQ(get_plugin_name(get_default_plugin()), "stub security plug-in");
    sec_finalize();
}

// A second load shares the first plug-in whatever its name; one release
// empties slot 0 but leaves the plug-in loaded for its other reference.
TEST(SecPluginTest, DefaultPluginIsSharedAndReleased) {
    vqtest::PluginDir dir;
    vqtest::EnvGuard env;
    env.unset("SEC_PLUGIN_NAME");
    std::string other = copyStub(dir, "other.so");
    ASSERT_EQ(sec_initialize(kStub, nullptr), SEC_OK);
    sec_plugin *first = get_default_plugin();
    EXPECT_STREQ(get_plugin_filename(first), strrchr(kStub, '/') + 1);
    EXPECT_EQ(sec_initialize(other.c_str(), nullptr), SEC_OK);
    EXPECT_EQ(get_default_plugin(), first);
    EXPECT_EQ(first->refcount, 2);
    EXPECT_FALSE(loaded(other));
    // Without a name the call fails even though a plug-in is loaded.
    EXPECT_EQ(sec_initialize(nullptr, nullptr), SEC_NONAME);

    sec_ctx *ctx = nullptr;
    ASSERT_EQ(sec_client_initialize(&ctx, nullptr), SEC_OK);
    EXPECT_EQ(sec_finalize(), 0);
    EXPECT_EQ(get_default_plugin(), nullptr);
    EXPECT_TRUE(loaded(kStub));
    sec_ctx *none = nullptr;
    EXPECT_EQ(sec_client_initialize(&none, nullptr), SEC_NODEFAULT);
    // The context made before still works on the plug-in it holds.
    char *user = nullptr;
    EXPECT_EQ(sec_remote_username(ctx, &user), SEC_OK);
    EXPECT_STREQ(user, "remote-user");
    free(user);
    EXPECT_EQ(sec_client_finalize(&ctx), SEC_OK);
    // Its last reference unloads it.
    EXPECT_EQ(first->refcount, 1);
    delete_plugin(first);
    EXPECT_FALSE(loaded(kStub));
}

// Releasing the default plug-in when none is registered changes nothing, so
// the count cannot reach 0 while named plug-ins are in use.
TEST(SecPluginTest, FinalizeWithoutDefaultChangesNothing) {
    char *name = nullptr;
    ASSERT_EQ(sec_initialize2(kStub, nullptr, &name), SEC_OK);
    EXPECT_EQ(current_plugin_num, 1);
    EXPECT_EQ(sec_finalize(), 0);
    EXPECT_EQ(current_plugin_num, 1);
    EXPECT_NE(get_plugin_by_filename(name), nullptr);
    EXPECT_EQ(sec_finalize2(&name), 0);
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(current_plugin_num, -1);
    EXPECT_FALSE(loaded(kStub));
}

TEST(SecPluginTest, NamedPluginsFillNineSlots) {
    vqtest::PluginDir dir;
    char *names[9] = {};
    for (int i = 0; i < 9; i++) {
        std::string path = copyStub(dir, "p" + std::to_string(i) + ".so");
        ASSERT_EQ(sec_initialize2(path.c_str(), nullptr, &names[i]), SEC_OK) << i;
        EXPECT_EQ(std::string(names[i]), "p" + std::to_string(i) + ".so");
        EXPECT_EQ(current_plugin[i + 1], get_plugin_by_filename(names[i]));
    }
    std::string tenth = copyStub(dir, "p9.so");
    char *untouched = nullptr;
    EXPECT_EQ(sec_initialize2(tenth.c_str(), nullptr, &untouched), SEC_TOOMANY);
    EXPECT_EQ(untouched, nullptr);
    EXPECT_FALSE(loaded(tenth));
    // A load by a bare registered name shares the record.
    char *again = nullptr;
    EXPECT_EQ(sec_initialize2("p3.so", nullptr, &again), SEC_OK);
    EXPECT_STREQ(again, "p3.so");
    EXPECT_EQ(get_plugin_by_filename("p3.so")->refcount, 2);

    char *unknown = strdup("nothing.so");
    EXPECT_EQ(sec_finalize2(&unknown), SEC_NOTLOADED);
    EXPECT_STREQ(unknown, "nothing.so");
    free(unknown);
    char *null = nullptr;
    EXPECT_EQ(sec_finalize2(&null), SEC_NOTLOADED);

    // The shared record leaves its slot on the first release and stays loaded
    // until its last reference goes.
    sec_plugin *p3 = get_plugin_by_filename("p3.so");
    EXPECT_EQ(sec_finalize2(&again), 0);
    EXPECT_EQ(get_plugin_by_filename("p3.so"), nullptr);
    EXPECT_TRUE(loaded(dir.file("p3.so")));
    delete_plugin(p3);
    EXPECT_FALSE(loaded(dir.file("p3.so")));
    free(names[3]);
    names[3] = nullptr;
    for (char *&n : names) {
        if (n != nullptr) {
            EXPECT_EQ(sec_finalize2(&n), 0);
        }
    }
    EXPECT_EQ(current_plugin_num, -1);
}

TEST(SecPluginTest, NamedLoadOfTheDefaultSharesIt) {
    ASSERT_EQ(sec_initialize(kStub, nullptr), SEC_OK);
    const char *file = strrchr(kStub, '/') + 1;
    char *name = nullptr;
    EXPECT_EQ(sec_initialize2(file, nullptr, &name), SEC_OK);
    sec_plugin *shared = get_default_plugin();
    EXPECT_EQ(shared->refcount, 2);
    EXPECT_EQ(sec_finalize2(&name), 0);
    EXPECT_EQ(current_plugin[0], nullptr);
    EXPECT_EQ(current_plugin_num, -1);
    // The reference of the default load is still the caller's to drop.
    EXPECT_TRUE(loaded(kStub));
    delete_plugin(shared);
    EXPECT_FALSE(loaded(kStub));
    EXPECT_EQ(sec_initialize2(nullptr, nullptr, &name), SEC_NONAME);
}

TEST(SecPluginTest, FrameworkServices) {
    struct Answer {
        static int give(int id, void *data, void **out, int *outlen) {
            if (data == nullptr) return 1;
            *out = strdup(static_cast<const char *>(data));
            *outlen = id;
            return 0;
        }
    };
    char user[] = "alice";
    sec_callback table[] = {
        {1, Answer::give, user}, {3, Answer::give, nullptr}, {0, nullptr, nullptr}, {7, Answer::give, user}};
    void *out = nullptr;
    int len = 0;
    EXPECT_EQ(sec_callcallback(table, 1, &out, &len), 0);
    EXPECT_STREQ(static_cast<char *>(out), "alice");
    EXPECT_EQ(len, 1);
    free(out);
    out = nullptr;
    EXPECT_EQ(sec_callcallback(table, 3, &out, &len), 1);  // the function had no value
    EXPECT_EQ(sec_callcallback(table, 7, &out, &len), 1);  // behind the end entry
    EXPECT_EQ(sec_callcallback(table, 1, nullptr, &len), 1);
    EXPECT_EQ(sec_callcallback(nullptr, 1, &out, &len), 1);
    EXPECT_EQ(out, nullptr);

    sec_ctx ctx = {};
    void *data = &ctx;
    EXPECT_EQ(sec_ctx_setplugindata(&ctx, user), 0);
    EXPECT_EQ(sec_ctx_getplugindata(&ctx, &data), 0);
    EXPECT_EQ(data, user);
    EXPECT_EQ(sec_ctx_getplugindata(nullptr, &data), SEC_BADARG);
    EXPECT_EQ(sec_ctx_getcallbacks(&ctx, nullptr), SEC_BADARG);
    EXPECT_EQ(sec_ctx_setplugindata(nullptr, user), SEC_BADARG);
}
