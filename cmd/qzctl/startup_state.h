// The module state the start-up sub-command's files share: its key table,
// the cluster view, the identity a local daemon runs under and what the
// sudoers check found.
#pragma once

#include <sys/types.h>

#include <string>

#include "base/conf/env_file.h"
#include "cmd/qzctl/startup_cmd.h"

// Positions of the start-up keys.
enum startupParamPos {
    SU_VQD_CONFDIR,
    SU_VQD_SERVERDIR,
    SU_VQD_BINDIR,
    SU_VQD_KIO_DEBUG,
    SU_VQD_JEX_DEBUG,
    SU_VQB_DEBUG,
    SU_VQD_CLUSTER_ID,
    SU_VQD_LINK_PATH,
    SU_VQD_RSH,
    SU_VQD_RSH_ONLY,
    SU_RUK_CONFDIR,
    SU_RUK_SERVERDIR,
    SU_VQD_RUK_ENVDIR,
    SU_VQD_RUK_DAEMON_CONTROL,
    SU_RUK_BINDIR,
    SU_VQD_ENABLE_RUK,
    SU_VQD_LIVE_CONFDIR,
    SU_COUNT
};

struct StartupState {
    // The start-up's own key table, in startupParamPos order, ended by an
    // empty entry; filled by initStartup from the main environment file and
    // the environment.
    confParamEnt startupParams[SU_COUNT + 1] = {
        {"VQD_CONFDIR", nullptr},      {"VQD_SERVERDIR", nullptr},  {"VQD_BINDIR", nullptr},
        {"VQD_KIO_DEBUG", nullptr},    {"VQD_JEX_DEBUG", nullptr},  {"VQB_DEBUG", nullptr},
        {"VQD_CLUSTER_ID", nullptr},   {"VQD_LINK_PATH", nullptr},  {"VQD_RSH", nullptr},
        {"VQD_RSH_ONLY", nullptr},     {"RUK_CONFDIR", nullptr},    {"RUK_SERVERDIR", nullptr},
        {"VQD_RUK_ENVDIR", nullptr},   {"VQD_RUK_DAEMON_CONTROL", nullptr}, {"RUK_BINDIR", nullptr},
        {"VQD_ENABLE_RUK", nullptr},   {"VQD_LIVE_CONFDIR", nullptr}, {nullptr, nullptr}};
    clusterView view = {};
    bool haveView = false;
    uid_t targetUid = 0;
    int rukControl = 0;
    bool sudoersPassed = false;  // the sudoers file itself authorised the invoker
    std::string user;
    std::string sharedPath;  // the files the view came from
    std::string clusterPath;

    const char *param(int pos) const;
};

extern StartupState g_su;
