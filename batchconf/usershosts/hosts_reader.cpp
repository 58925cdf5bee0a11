#include "batchconf/usershosts/hosts_reader.h"

#include <cstring>

#include "base/hosts/name_service.h"

hostsReaderState hostsReader_;

hostInfoEnt *findHost(const char *name) {
    if (!name) return nullptr;
    for (int i = 0; i < hostsReader_.numofhosts; i++) {
        hostInfoEnt *host = hostsReader_.hostList[i];
        if (host && host->host && equalHost_(host->host, name)) return host;
    }
    return nullptr;
}

hostPartInfoEnt *findHpart(const char *name) {
    if (!name) return nullptr;
    for (int i = 0; i < hostsReader_.numofhparts; i++) {
        hostPartInfoEnt *part = hostsReader_.hpartList[i];
        if (part && strcmp(part->hostPart, name) == 0) return part;
    }
    return nullptr;
}

void updateClusterConf(const clusterConf *conf) {
    if (conf)
        hostsReader_.cConf = *conf;
    else
        memset(&hostsReader_.cConf, 0, sizeof(hostsReader_.cConf));
}
