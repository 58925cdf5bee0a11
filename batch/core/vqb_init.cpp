// Start-up of the batch library: the parameter table, the settings derived
// from it, the command log, and the grid-broker mode checks.
#include "batch/core/vqb_init.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "base/conf/env_startup.h"
#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/wire/log_setup.h"
#include "base/conf/master_list.h"
#include "base/hosts/cluster_info.h"
#include "base/runtime/str_util.h"
#include "base/runtime/twobyte.h"
#include "base/runtime/units.h"
#include "base/runtime/vq_errno.h"
#include "batch/core/batch_errno.h"
#include "batch/extras/cleanup_registry.h"
#include "batch/extras/exception_table.h"

confParamEnt vqbParams[BP_COUNT + 1] = {
    {"VQB_DEBUG", nullptr},
    {"VQB_SHAREDIR", nullptr},
    {"VQB_NBD_PORT", nullptr},
    {"VQB_HBD_PORT", nullptr},
    {"VQB_DEBUG_CMD", nullptr},
    {"VQB_TIME_CMD", nullptr},
    {"VQB_CMD_LOGDIR", nullptr},
    {"VQB_CMD_LOG_MASK", nullptr},
    {"VQD_LOG_MASK", nullptr},
    {"VQB_API_CONNTIMEOUT", nullptr},
    {"VQB_API_RECVTIMEOUT", nullptr},
    {"VQD_SERVERDIR", nullptr},
    {"VQB_MODE", nullptr},
    {"VQB_SHORT_HOSTLIST", nullptr},
    {"VQB_QUERY_PORT", nullptr},
    {"VQD_INTERACTIVE_STDERR", nullptr},
    {"VQB_LONG_MSGLIST", nullptr},
    {"VQB_32_PAREN_ESC", nullptr},
    {"VQB_SHORT_PROCINFO", nullptr},
    {"VQB_API_QUOTE_CMD", nullptr},
    {"VQD_HPC_EXTENSIONS", nullptr},
    {"VQB_HBD_BUSY_MSG", nullptr},
    {"VQB_HBD_DOWN_MSG", nullptr},
    {"VQB_HBD_CONNECT_FAIL_MSG", nullptr},
    {"VQB_ENABLE_SUB_HANDSHAKE", nullptr},
    {"VQB_DISABLE_DEFAULT_SPOOL_DIR", nullptr},
    {"VQD_UNIT_FOR_LIMITS", nullptr},
    {"VQB_API_QUOTE_CMD_INVALID_CHARS", nullptr},
    {"VQB_COMM_INTEGRITY_CHECK", nullptr},
    {"VQB_JOBID_DISP_LENGTH", nullptr},
    {"VQB_API_VERBOSE", nullptr},
    {"VQD_TIOS_PORT_RANGE", nullptr},
    {"VQB_QZLIST_CONSISTENT_EXIT_CODE", nullptr},
    {"VQB_JOBRELAY_PORT", nullptr},
    {"VQD_LIBDIR", nullptr},
    {"VQB_MAX_ASKED_HOSTS_NUMBER", nullptr},
    {"VQB_JOBRELAY_HOST", nullptr},
    {"VQB_QZPOST_ERR_RETRY", nullptr},
    {"VQD_CACHE_MASTER_NAME", nullptr},
    {"VQB_QZPOST_REJECT_COMMA", nullptr},
    {"VQB_DISPLAY_YEAR", nullptr},
    {"VQB_QZLIST_DISPLAY_ENH", nullptr},
    {"VQD_MASTER_LIST", nullptr},
    {"VQB_PACK_MESIFT", nullptr},
    {"VQB_MAX_PACK_JOBS", nullptr},
    {"VQB_PACK_SKIP_ERROR", nullptr},
    {"VQB_QZLIST_CONDENSED", nullptr},
    {"VQD_ZQ", nullptr},
    {"VQB_QUERY_PORT_ENH", nullptr},
    {"VQB_QUERY_ENH", nullptr},
    {"VQB_VC_QZLIST_DISABLE_HV_NAME", nullptr},
    {"VQB_QZLIST_DISPLAY_OLD_PGIDLIST", nullptr},
    {"VQB_KRB_TGT_FWD", nullptr},
    {"VQB_KRB_LIB_PATH", nullptr},
    {"VQB_VC_DISP_PROVISION_TIME", nullptr},
    {"VQB_IDGATE_EACH_SUBPACK", nullptr},
    {"VQB_GRL_PORT", nullptr},
    {"VQB_GRL_CLUSTER", nullptr},
    {"VQB_ESIFT_METHOD", nullptr},
    {"VQD_FORWARD_USER_TGT", nullptr},
    {"VQB_QZLIST_FORMAT", nullptr},
    {"VQB_SUB_ADDITIONAL_REMOVAL_FROM_PARAMFILE", nullptr},
    {"VQB_QUERY_RETRY_INTERVAL_STEP", nullptr},
    {"VQB_HBD_QUERY_RETRY_MSG", nullptr},
    {"VQB_KRB_KVX_LOAD_KTR_QAS", nullptr},
    {"VQB_ESIFT_SINGLE_QUOTE", nullptr},
    {nullptr, nullptr},
};

int _vqb_conntimeout = 10;
int _vqb_recvtimeout = 0;
int vqbMode_ = 1;
int vqbCommIntegrityCheck = 0;
int vqbDisplayYear = 0;
int vqbVcDispProvisionTime = 0;
int _vqb_maxAskedHosts = 512;
int maxJobsPerPack = 0;
int enableMesift = 1;
int skipErrorLine = 0;
int VQDHPCExtensions = 0;
int _vqb_nonPriviledgePort = 0;

const char *const embCmd[4] = {"qzctl", "qzpast", "qzusage", "qzcaps"};

namespace {

// Catalogue set of the start-up's log texts.
constexpr int kMsgSet = 33;

// While this variable is non-empty, the environment does not override the
// pack-submission keys: those come from vqd.conf alone.
constexpr char kDisablePackEnv[] = "VQB_INTERNAL_DISABLE_PACK_ENV";

// Programs that run without a command log; compared with the whole name as
// passed, directory included.
const char *const kNoLogProgs[] = {"pjm", "Spawnling", "stagekeeper", "Plumrun"};

struct InitState {
    bool started = false;      // vqb_init got past its parameter checks
    int meshgate = 0;          // grid-broker mode
    int meshgateExec = 0;      // grid-broker execution cluster
    int configInfo = 0;        // configuration-information mode
};

InitState g;

const char *param(int pos) { return vqbParams[pos].paramValue; }

bool isYes(const char *v) { return v != nullptr && strcasecmp(v, "y") == 0; }

// Decimal value of a text as the C library's atoi reads it (leading number,
// 0 when there is none), clamped to the int range instead of overflowing.
int decimalValue(const char *v) {
    long n = strtol(v, nullptr, 10);
    if (n > INT_MAX) return INT_MAX;
    if (n < INT_MIN) return INT_MIN;
    return static_cast<int>(n);
}

void derivePackSettings(void) {
    const char *mesift = param(BP_VQB_PACK_MESIFT);
    if (mesift != nullptr && strcasecmp(mesift, "N") == 0) enableMesift = 0;
    if (isYes(param(BP_VQB_PACK_SKIP_ERROR))) skipErrorLine = 1;
    const char *maxJobs = param(BP_VQB_MAX_PACK_JOBS);
    if (maxJobs != nullptr) {
        maxJobsPerPack = isint_(maxJobs) ? atoi(maxJobs) : 0;
        if (maxJobsPerPack < 0) maxJobsPerPack = 0;
    }
}

void deriveTimeouts(void) {
    const char *conn = param(BP_VQB_API_CONNTIMEOUT);
    if (conn != nullptr) {
        _vqb_conntimeout = decimalValue(conn);
        if (_vqb_conntimeout < 0) _vqb_conntimeout = 10;
    }
    const char *recv = param(BP_VQB_API_RECVTIMEOUT);
    if (recv != nullptr) {
        _vqb_recvtimeout = decimalValue(recv);
        if (_vqb_recvtimeout < 0) _vqb_recvtimeout = 0;
    }
}

void deriveDisplaySettings(void) {
    const char *mode = param(BP_VQB_MODE);
    if (mode != nullptr) {
        if (strcasecmp(mode, "js") == 0) {
            vqbMode_ = 2;
        } else if (strcasecmp(mode, "batch_js") == 0) {
            vqbMode_ = 3;
        }
    }
    const char *integrity = param(BP_VQB_COMM_INTEGRITY_CHECK);
    if (isYes(integrity) || (integrity != nullptr && strcasecmp(integrity, "yes") == 0)) {
        vqbCommIntegrityCheck = 1;
    }
    vqbDisplayYear = isYes(param(BP_VQB_DISPLAY_YEAR)) ? 1 : 0;
    vqbVcDispProvisionTime = isYes(param(BP_VQB_VC_DISP_PROVISION_TIME)) ? 1 : 0;
    const char *maxHosts = param(BP_VQB_MAX_ASKED_HOSTS_NUMBER);
    if (maxHosts != nullptr && isint_(maxHosts)) {
        _vqb_maxAskedHosts = atoi(maxHosts);
        if (_vqb_maxAskedHosts < 1) _vqb_maxAskedHosts = 512;
    }
}

// The name after its last '/' (the whole name when it has none).
const char *baseName(const char *prog) {
    const char *slash = twc_strrchr(prog, '/');
    return slash != nullptr ? slash + 1 : prog;
}

bool isEmbeddedCommand(const char *prog) {
    const char *name = baseName(prog);
    for (const char *cmd : embCmd) {
        if (strcmp(name, cmd) == 0) return true;
    }
    return false;
}

void openCommandLog(const char *prog) {
    const char *mask = param(BP_VQB_CMD_LOG_MASK);
    if (mask == nullptr) mask = param(BP_VQD_LOG_MASK);
    const char *dir = param(BP_VQB_CMD_LOGDIR);
    int toStderr = dir == nullptr ? 1 : 0;
    if (prog == nullptr) {
        vq_openlog("qzcmd", dir, toStderr, mask);
        return;
    }
    for (const char *noLog : kNoLogProgs) {
        if (strcmp(prog, noLog) == 0) return;
    }
    vq_openlog(prog, dir, toStderr, mask);
}

}  // namespace

int vqb_init(const char *prog) {
    if (g.started) return 0;

    putEnv(kDisablePackEnv, "Y");
    if (initenv_(vqbParams, nullptr) < 0) {
        if (vqerrno == 24 || vqerrno == 113) {
            int savedErrno = errno;
            _vq_openlog(prog != nullptr ? prog : "vqbcmd", nullptr, 1, nullptr);
            errno = savedErrno;
            vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, kMsgSet, 6, "%s: %s(%s) failed, %m."), "vqb_init",
                      "initenv_:fopen", confFullPath);
        }
        vqberrno = VQBE_VQDLIB;
        return -1;
    }
    putEnv(kDisablePackEnv, "");

    register4cleanup(freeConfParams, "vqb_init");

    derivePackSettings();
    deriveTimeouts();

    if (param(BP_VQB_SHAREDIR) == nullptr) {
        vqberrno = VQBE_NO_SHAREDIR;
        return -1;
    }

    deriveDisplaySettings();
    g.started = true;

    if (prog != nullptr && isServerMeshgateExecutionCluster() == 1 && isEmbeddedCommand(prog) &&
        isEmbCmdFromMGJob() == 1) {
        vqberrno = VQBE_EMBEDDED_CMD;
        return -1;
    }

    openCommandLog(prog);
    getLogClass_(param(BP_VQB_DEBUG_CMD), param(BP_VQB_TIME_CMD));
    VQDHPCExtensions = getVQDHPCExtensions_(param(BP_VQD_HPC_EXTENSIONS));

    if (bExceptionTabInit() < 0) {
        vqberrno = VQBE_LIB_INTERNAL;
        return -1;
    }
    if (vqb_catch("VQB_BAD_QZPOSTARGS", mySubUsage_) < 0) return -1;

    if (prog != nullptr && strncmp(prog, "QUILLARY_", 9) == 0) _vqb_nonPriviledgePort = 1;

    if (logclass & LC_TRACE) {
        vq_syslog(LOG_DEBUG, "%s: VQD_UNIT_FOR_LIMITS=<%d>", "vqb_init()", unifiedUnit);
    }

    vqberrno = 0;
    vqerrno = 0;
    return 0;
}

int freeConfParams(void) {
    for (confParamEnt *e = vqbParams; e->paramName != nullptr; e++) {
        free(e->paramValue);
        e->paramValue = nullptr;
    }
    return cleanupConfParams4Base();
}

int sch_vqb_init(void) {
    if (param(BP_VQB_SHAREDIR) != nullptr) return 0;
    return initenv_(vqbParams, nullptr);
}

int isServerMeshgateExecutionCluster(void) {
    const char *zq = param(BP_VQD_ZQ);
    if (zq == nullptr) return 0;
    const char *cluster = vq_getclustername();
    if (cluster == nullptr) return -1;
    return strcmp(cluster, zq) != 0 ? 1 : 0;
}

char *isCmdFromMGJob(void) {
    if (isServerMeshgateExecutionCluster() != 1) return nullptr;
    const char *fromCluster = getenv("VQD_ZQ_CLUSTER");
    char *zq = vqbParams[BP_VQD_ZQ].paramValue;
    if (fromCluster == nullptr || zq == nullptr || strcmp(fromCluster, zq) != 0) return nullptr;
    return zq;
}

int isServerMeshgate(void) {
    const char *zq = param(BP_VQD_ZQ);
    if (zq == nullptr) return 0;
    if (isCmdFromMGJob() != nullptr) return 1;
    const char *cluster = vq_getclustername();
    if (cluster == nullptr) return -1;
    return strcmp(cluster, zq) == 0 ? 1 : 0;
}

int isEmbCmdFromMGJob(void) { return getenv("VQD_ZQ_CLUSTER") != nullptr ? 1 : 0; }

int setMeshgateFlag4Lib(int flag) { return g.meshgate = flag; }
int setMeshgateExecutionFlag4Lib(int flag) { return g.meshgateExec = flag; }
int setConfigInfoFlag4Lib(int flag) { return g.configInfo = flag; }
int getMeshgateFlag4Lib(void) { return g.meshgate; }
int getMeshgateExecutionFlag4Lib(void) { return g.meshgateExec; }
int getConfigInfoFlag4Lib(void) { return g.configInfo; }

void resetVqbInit_(void) {
    g = InitState{};
    _vqb_conntimeout = 10;
    _vqb_recvtimeout = 0;
    vqbMode_ = 1;
    vqbCommIntegrityCheck = 0;
    vqbDisplayYear = 0;
    vqbVcDispProvisionTime = 0;
    _vqb_maxAskedHosts = 512;
    maxJobsPerPack = 0;
    enableMesift = 1;
    skipErrorLine = 0;
    VQDHPCExtensions = 0;
    _vqb_nonPriviledgePort = 0;
}
