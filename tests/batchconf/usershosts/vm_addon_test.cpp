// The virtual-machine add-on's parameter settings through its hooks.
#include "batchconf/usershosts/vm_addon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "base/runtime/log_mask.h"
#include "base/runtime/syslog_seam.h"
#include "batch/core/batch_errno.h"
#include "tests/support/log_record.h"

namespace {

// The hook is a plain function pointer and cannot capture anything, so the case under test hands
// it its return code through this global.
int g_code = 0;
// Stores 2048 whatever code it returns; the messages for -5 and -6 take their 2048 from this
// field.
int hook(const char *, int *field) {
    *field = 2048;
    return g_code;
}
const char *xmlPath(void) { return "/conf/vc.xml"; }

// Counts matching entries instead of testing for one, so a message logged twice fails the test.
int logged(const std::string &text) {
    const auto &sent = vqtest::syslogSent();
    return static_cast<int>(std::count_if(
        sent.begin(), sent.end(), [&](const std::string &l) { return l.find(text) != std::string::npos; }));
}

// Without a hook even the non-number "x" is accepted and the field keeps its 512.
TEST(VmAddOn, WithoutHooksValuesPass) {
    int field = 512;
    EXPECT_EQ(setMemsizeRoundupUnit("x", "f", 3, "VC_VM_MEMSIZE_STEP", &field), 0);
    EXPECT_EQ(field, 512);
}

TEST(VmAddOn, HookRefusalsAreLoggedByCode) {
    vqtest::recordSyslog();
    // Sets the lowest eleven bits (2047), so the mask does not hold back the messages expected
    // below.
    vq_setlogmask((1 << 11) - 1);
    setVxMemSizeRoundupUnitFunc(hook);
    setVxVmJobDefaultMemSizeFunc(hook);
    setVxConfClusterXmlPathFunc(xmlPath);
    struct Case {
        // True calls setMemsizeRoundupUnit, false setVmJobDefaultMemsize. Every refusal code
        // becomes -1; the cause survives only in vqberrno and the log.
        bool step;
        int code;
        int result;
        int err;
        std::string message;
    } cases[] = {
        {true, 0, 0, 0, ""},
        {true, -3, -1, 98,
         "Value <v> of K isn't a positive integer between 1 and 2147483646; use the default value 512."},
        {true, -4, -1, 98,
         "K cannot be configured when VC_VM_MEMSIZE_DEFINED is configured in /conf/vc.xml; Ignored."},
        {false, -5, -1, 98,
         "is greater than the largest memory size 2048 in VC_VM_MEMSIZE_DEFINED configured in /conf/vc.xml"},
        {false, -6, -1, 98, "Value <v> of K is less than minimum value (512), setting to 2048."},
        {false, -2, -1, 55, "setVmJobDefaultMemsize: malloc() failed."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        vqtest::syslogSent().clear();
        // Most rows expect 98, which a value left by the row before would satisfy.
        vqberrno = 0;
        g_code = c.code;
        int field = 0;
        int r = c.step ? setMemsizeRoundupUnit("v", "f", 3, "K", &field)
                       : setVmJobDefaultMemsize("v", "f", 3, "K", &field);
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(vqberrno, c.err);
        if (!c.message.empty()) {
            EXPECT_EQ(logged(c.message), 1);
        }
    }
    // Hooks and log seam are global and outlive this test; left in place, they would make
    // WithoutHooksValuesPass fail when it runs afterwards.
    setVxMemSizeRoundupUnitFunc(nullptr);
    setVxVmJobDefaultMemSizeFunc(nullptr);
    setVxConfClusterXmlPathFunc(nullptr);
    vq_setSyslogSeam_(nullptr);
}

}  // namespace
