#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "base/hosts/kio_msg_host.h"
#include "batchconf/paramsqueues/resrsv_limit.h"
#include "tests/batchconf/paramsqueues/queue_fixture.h"

using queuefix::QueueValues;

namespace {

class ResRsvLimit : public QueueValues {
protected:
    void SetUp() override {
        QueueValues::SetUp();
        info_ = std::make_unique<vqInfo>();
        res_[0] = resItem{};
        strcpy(res_[0].name, "mem");
        res_[1] = resItem{};
        strcpy(res_[1].name, "swp");
        res_[2] = resItem{};
        strcpy(res_[2].name, "type");
        res_[2].flags = 0x100;
        info_->resTable = res_;
        info_->nRes = 3;
    }
    std::string parse(const char *value, int *count) {
        char *out = reinterpret_cast<char *>(0x1);
        int line = 4;
        *count = parseResRsvLimit(value, "vqb.queues", &line, info_.get(), &out);
        std::string text = out ? out : "(null)";
        if (out) free(out);
        return text;
    }
    std::unique_ptr<vqInfo> info_;
    resItem res_[3];
};

}  // namespace

TEST_F(ResRsvLimit, GroupsAreCheckedAndNormalised) {
    const std::string sixty = "1." + std::string(58, '0');
    struct Case {
        std::string value;
        int count;
        std::string text;
        const char *message;
    } cases[] = {
        {"[mem=100] [swp=10,50]", 2, "[mem=100] [swp=10,50]", nullptr},
        {"[ mem = 10 , 100 ]", 1, "[mem=10,100]", nullptr},
        {"[mem=,100]", 1, "[mem=100]", nullptr},
        {"[mem=100][swp=5]", 1, "[swp=5]", "missing space between ']' and '[' near <[mem=100][>"},
        {"[mem=10 20]", 0, "(null)", "duplicate maximum value specified for resource <mem>"},
        {"mem=100", 0, "(null)", "resources must be in square brackets"},
        {"[[mem=1]]", 0, "(null)", "syntax error. Expecting '[res={min,} max] ...'"},
        {"[mem=1] x [swp=2]", 0, "(null)",
         "RESRSV_LIMIT <[mem=1] x [swp=2]>, resources must be in square brackets"},
        {"[mem=1", 0, "(null)", "has mismatched square brackets; ignoring RESRSV_LIMIT."},
        {"[mem=1] x", 1, "[mem=1]", nullptr},
        {"[mem=50,10]", 0, "(null)", "minimum value <50> cannot be larger than maximum value <10>"},
        {"[mem=0]", 1, "[mem=0]", nullptr},
        {"[mem=-1]", 0, "(null)", "maximum value <-1> is not a float number between 0.0 and 2147483648.0"},
        {"[mem=x,1]", 0, "(null)", "minimum value <x> is not a float number"},
        {"[mem=10] [mem=20]", 1, "[mem=10]", "resource name <mem> cannot be specified more than once"},
        {"[disk=1] [type=2]", 0, "(null)", "has no valid resource defined"},
        {"[mem 1]", 0, "(null)", "missing '=' near <[mem 1]>"},
        {"[mem=" + sixty + "]", 1, "[mem=" + sixty.substr(0, 39) + "]", nullptr},
    };
    for (const Case &c : cases) {
        clearLog();
        int count = -2;
        EXPECT_EQ(parse(c.value.c_str(), &count), c.text) << c.value;
        EXPECT_EQ(count, c.count) << c.value;
        if (c.message) {
            EXPECT_EQ(logged(c.message), 1) << c.value;
        }
        if (!c.message && c.count > 0) {
            EXPECT_EQ(logCount(), 0u) << c.value;
        }
    }
    clearLog();
    int count = -2;
    parse("[disk=1] [type=2]", &count);
    EXPECT_EQ(logged("resource <disk> not recognized; ignoring the resource <disk>."), 1);
    EXPECT_EQ(logged("non-consumable resource <type> cannot be specified"), 1);
    char *untouched = reinterpret_cast<char *>(0x1);
    int line = 1;
    EXPECT_EQ(parseResRsvLimit("", "f", &line, info_.get(), &untouched), 0);
    EXPECT_EQ(untouched, reinterpret_cast<char *>(0x1));
}
