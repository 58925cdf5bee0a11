// Feeds whole files to the readers of section files: the integrity pre-scan
// of included files, the shared file reader (its Begin search with include
// lines and its five section readers) and the cluster file reader (its
// administrator, Host and ResourceMap sections, time windows and resource
// locations). Host names are taken as written, so nothing is resolved.
#include <cstdint>
#include <cstdlib>

#include "base/conf/cluster_file.h"
#include "base/conf/line_reader.h"
#include "base/conf/section_reader.h"
#include "base/conf/shared_file.h"
#include "base/hosts/name_service.h"
#include "tests/fuzz/fuzz_scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const char *path = fuzzfile::scratchPath("sectionfuzz");
    if (!fuzzfile::writeScratch(path, data, size)) return 0;
    nsDefaultState_()->ignoreHostNameCheck = 1;

    if (FILE *fp = fopen(path, "r")) {
        int line = 0;
        char *name = nullptr;
        if (checkSectionIntegrity(fp, &line, &name) == 0 && name == nullptr) abort();
        free(name);
        fclose(fp);
    }
    sharedConf *shared = vq_readshared(path);
    if (shared == nullptr || shared->info->nRes < 23 || shared->info->nRes > sizeofRes) abort();
    if (shared->info->nTypes > 128 || shared->info->nModels > 1026) abort();
    clusterConf *conf = vq_readcluster_ex(path, shared->info, static_cast<int>(size & 1));
    if (conf != nullptr)
        for (int i = 0; i < conf->numHosts; ++i)
            if (conf->hosts[i].hostName[sizeof conf->hosts[i].hostName - 1] != '\0') abort();
    free4words();
    return 0;
}
