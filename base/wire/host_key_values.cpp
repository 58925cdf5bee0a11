// Host name byte and boot time.
#include "base/wire/host_key_values.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "base/hosts/name_service.h"
#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/str_util.h"

namespace {

int rememberedHostByte = 0;
constexpr int kFallbackByte = 1;

// Sets a variable for the life of the object and puts the old value back.
class EnvSwap {
public:
    EnvSwap(const char *name, const char *value, bool onlyWhenSet) : name_(name) {
        const char *old = getenv(name);
        if (old) old_ = old;
        if (onlyWhenSet && !old) return;
        setenv(name, value, 1);
        changed_ = true;
    }
    ~EnvSwap() {
        if (!changed_) return;
        setenv(name_, old_ ? old_->c_str() : "", 1);
    }
    EnvSwap(const EnvSwap &) = delete;
    EnvSwap &operator=(const EnvSwap &) = delete;

private:
    const char *name_;
    std::optional<std::string> old_;
    bool changed_ = false;
};

}  // namespace

int hostValue(void) {
    if (rememberedHostByte != 0) return rememberedHostByte;
    const char *name = vq_getmyhostname2();
    if (name == nullptr) return kFallbackByte;
    int sum = 0;
    for (const char *p = name; *p; ++p) sum += static_cast<signed char>(*p);
    rememberedHostByte = ((sum % 256) + 256) % 256;
    return rememberedHostByte;
}

int uptimeSeconds_(const char *line, int *seconds) {
    char w[6][64];
    if (sscanf(line, "%63s %63s %63s %63s %63s %63s", w[0], w[1], w[2], w[3], w[4], w[5]) != 6) return 1;
    std::string w3 = w[2], w4 = w[3];
    int days = 0, hours = 0, minutes = 0;
    if (w4.rfind("day", 0) == 0) {
        days = my_atoi(w3.c_str(), 2147483647, -1);
        if (days == 2147483647) return -1;
        w3 = w[4];
        w4 = w[5];
    }
    size_t colon = w3.find(':');
    if (colon != std::string::npos) {
        w3.pop_back();
        hours = my_atoi(w3.substr(0, colon).c_str(), 24, -1);
        minutes = my_atoi(w3.substr(colon + 1).c_str(), 60, -1);
    } else if (w4.rfind("hr", 0) == 0) {
        hours = my_atoi(w3.c_str(), 24, -1);
    } else if (w4.rfind("min", 0) == 0) {
        minutes = my_atoi(w3.c_str(), 60, -1);
    }
    if (hours == 2147483647 || minutes == 2147483647) return -1;
    unsigned total = static_cast<unsigned>(days) * 86400u + static_cast<unsigned>(hours) * 3600u +
                     static_cast<unsigned>(minutes) * 60u;
    *seconds = static_cast<int>(total);  // summed in 32 bits, as peers do
    return 0;
}

int getBootTime(time_t *bootTime) {
    static const char *const commands[] = {"/usr/bin/uptime", "/usr/ucb/uptime", "/bin/uptime",
                                           "/usr/bsd/uptime", "/local/bin/uptime"};
    EnvSwap lcAll("LC_ALL", "C", false);
    EnvSwap ifs("IFS", "", true);
    for (const char *cmd : commands) {
        FILE *fp = popen(cmd, "re");
        if (fp == nullptr) {
            vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 2, "%s: %s() failed, %m."), "getBootTime", "popen");
            continue;
        }
        char line[1024];
        bool got = fgets(line, sizeof line, fp) != nullptr;
        pclose(fp);
        if (!got) continue;
        int secs = 0;
        int rc = uptimeSeconds_(line, &secs);
        if (rc == 1) continue;
        if (rc < 0) return -1;
        *bootTime = time(nullptr) - secs;
        return 0;
    }
    return -1;
}
