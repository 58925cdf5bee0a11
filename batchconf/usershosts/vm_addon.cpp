#include "batchconf/usershosts/vm_addon.h"

#include <string>

#include "base/hosts/cluster_info.h"
#include "base/runtime/log.h"
#include "batch/core/batch_errno.h"
#include "batchconf/usershosts/conf_msg.h"

namespace {

struct vxHooks {
    vxValueFunc roundupUnit = nullptr;
    vxValueFunc jobDefaultMemsize = nullptr;
    vxPathFunc clusterXmlPath = nullptr;
};
vxHooks vxHooks_;

#define PARAM_P "%s: File %s in section Parameters ending at line %d: "

std::string addOnFile(void) {
    if (vxHooks_.clusterXmlPath != nullptr) {
        const char *p = vxHooks_.clusterXmlPath();
        if (p != nullptr) return p;
    }
    const char *cluster = vq_getclustername();
    return std::string("vc_conf.") + (cluster != nullptr ? cluster : "") + ".xml";
}

// Calls the hook; logs a refusal by its code. roundup selects the texts of
// the memory-size step.
int callHook(vxValueFunc hook, bool roundup, const char *fn, const char *value, const char *fileName,
             int lineNum, const char *key, int *field) {
    if (hook == nullptr) return 0;
    const std::string file = addOnFile();
    int r = hook(value, field);
    if (r >= 0) return 0;
    const int s = *field;
    switch (r) {
        case -2:
            vq_syslog(LOG_ERR, MSG_FAILED, fn, "malloc");
            vqberrno = 55;
            return -1;
        case -3:
            if (roundup)
                vq_syslog(
                    LOG_WARNING,
                    CONF_MSG(13, 6270,
                             PARAM_P "Value <%s> of %s isn't a positive integer between %d and %d; use the "
                                     "default value %d."),
                    fn, fileName, lineNum, value, key, 1, 2147483646, 512);
            else
                vq_syslog(
                    LOG_WARNING,
                    CONF_MSG(13, 6270,
                             PARAM_P "Value <%s> of %s isn't a positive integer between %d and %d; setting "
                                     "to the default value %d."),
                    fn, fileName, lineNum, value, key, 1, 2147483646, s);
            break;
        case -4:
            if (roundup)
                vq_syslog(
                    LOG_WARNING,
                    CONF_MSG(13, 6273,
                             PARAM_P "%s cannot be configured when VC_VM_MEMSIZE_DEFINED is configured in "
                                     "%s; Ignored."),
                    fn, fileName, lineNum, key, file.c_str());
            break;
        case -5:
            if (!roundup)
                vq_syslog(
                    LOG_WARNING,
                    CONF_MSG(13, 6274,
                             PARAM_P "Value <%s> of %s is greater than the largest memory size %d in "
                                     "VC_VM_MEMSIZE_DEFINED configured in %s; setting to the largest value "
                                     "%d."),
                    fn, fileName, lineNum, value, key, s, file.c_str(), s);
            break;
        case -6:
            if (!roundup)
                vq_syslog(
                    LOG_ERR,
                    CONF_MSG(13, 6271,
                             PARAM_P "Value <%s> of %s is less than minimum value (%d), setting to %d."),
                    fn, fileName, lineNum, value, key, 512, s);
            break;
        case -7:
            if (!roundup)
                vq_syslog(
                    LOG_WARNING,
                    CONF_MSG(13, 6275,
                             PARAM_P "Value <%s> of %s is not found in VC_VM_MEMSIZE_DEFINED configured in "
                                     "%s; setting to %d which is the closest value greater than or equal "
                                     "to %s."),
                    fn, fileName, lineNum, value, key, file.c_str(), s, value);
            break;
        default:
            break;
    }
    vqberrno = 98;
    return -1;
}

}  // namespace

int check_if_member_is_a_jobvm(groupInfoEnt *, const char *, const char *, int) { return 0; }

void setVxMemSizeRoundupUnitFunc(vxValueFunc fn) { vxHooks_.roundupUnit = fn; }
void setVxVmJobDefaultMemSizeFunc(vxValueFunc fn) { vxHooks_.jobDefaultMemsize = fn; }
void setVxConfClusterXmlPathFunc(vxPathFunc fn) { vxHooks_.clusterXmlPath = fn; }

int setMemsizeRoundupUnit(const char *value, const char *fileName, int lineNum, const char *key, int *field) {
    return callHook(vxHooks_.roundupUnit, true, "setMemsizeRoundupUnit", value, fileName, lineNum, key,
                    field);
}

int setVmJobDefaultMemsize(const char *value, const char *fileName, int lineNum, const char *key,
                           int *field) {
    return callHook(vxHooks_.jobDefaultMemsize, false, "setVmJobDefaultMemsize", value, fileName, lineNum,
                    key, field);
}
