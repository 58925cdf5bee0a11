// Feeds whole files to the resource map: as the body of a ResourceMap
// section (title, lines, the negative host notation and the location
// parser), and the first line alone as a location and as a negative
// notation over a fixed list of cluster hosts.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/conf/line_reader.h"
#include "base/conf/resource_map.h"
#include "base/conf/shared_file.h"
#include "tests/fuzz/fuzz_scratch.h"

namespace {

void setUp() {
    static bool done = false;
    if (done) return;
    done = true;
    const char *path = fuzzfile::scratchPath("resmapfuzz");
    const char shared[] =
        "Begin Resource\nRESOURCENAME TYPE INTERVAL INCREASING\n"
        "scratch Numeric () N\ndynres Numeric 30 N\nfs Boolean () ()\nEnd Resource\n";
    if (!fuzzfile::writeScratch(path, reinterpret_cast<const uint8_t *>(shared), sizeof shared - 1)) abort();
    if (vq_readshared(path) == nullptr) abort();
    cConf = static_cast<clusterConf *>(calloc(1, sizeof(clusterConf)));
    cConf->numHosts = 3;
    cConf->hosts = static_cast<hostInfo *>(calloc(3, sizeof(hostInfo)));
    strcpy(cConf->hosts[0].hostName, "hostA");
    strcpy(cConf->hosts[1].hostName, "hostB");
    strcpy(cConf->hosts[2].hostName, "hostC");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    setUp();
    const char *path = fuzzfile::scratchPath("resmapfuzz");
    if (!fuzzfile::writeScratch(path, data, size)) return 0;
    if (FILE *fp = fopen(path, "r")) {
        int line = 0;
        doResourceMap(fp, path, &line);
        fclose(fp);
    }
    std::string text(reinterpret_cast<const char *>(data), size);
    text = text.substr(0, text.find_first_of(std::string("\n\0", 2)));
    std::string location = text;
    addResourceMap(size & 1 ? "dynres" : "scratch", location.data(), "fuzz", 1);
    hostNameList list{3, static_cast<char **>(calloc(3, sizeof(char *)))};
    for (int i = 0; i < 3; ++i) list.names[i] = strdup(cConf->hosts[i].hostName);
    char *neg = strdup(text.c_str());
    char **excluded = nullptr;
    int nExcluded = 0;
    int kept = convertNegNotation_(&neg, &list, &excluded, &nExcluded);
    if (kept > 3) abort();
    if (kept >= 0) {
        freeSA_(excluded, nExcluded);
        if (nExcluded == 0) free(excluded);
    }
    freeSA_(list.names, list.count);
    free(neg);
    freeClusterSharedRes_(cConf);
    free4words();
    return 0;
}
