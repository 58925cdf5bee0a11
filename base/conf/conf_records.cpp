/*
 * Owns the process-wide configuration records and fills the shared resource table from the
 * built-in rows. initResTable has to come first: before it, resNameDefined finds nothing and
 * growResTable_ returns -1. After it, info.nRes counts the used entries and sizeofRes the
 * allocated ones, and growResTable_ is called ahead of an append to keep room for one more.
 * Growing may move the table, so keep indices rather than pointers to entries across it.
 */
#include "base/conf/conf_records.h"

#include <cstdlib>
#include <cstring>

#include "base/conf/conf_msg.h"
#include "base/runtime/str_util.h"

sharedConf *sConf = nullptr;
clusterConf *cConf = nullptr;
int sizeofRes = 0;

// The order of the rows matters: builtInRes_ID is matched by index, and the 11 load indices come
// first. The flags are RESF_ bits: 0x47 is built-in, dynamic, global and release, 0x07 the same
// without release, and 0x105 built-in, global and not consumable.
const builtInResItem builtInRes[] = {
    {"r15s", "15-second CPU run queue length", VQ_RES_NUMERIC, VQ_ORDER_INCR, 0x47, 15},
    {"r1m", "1-minute CPU run queue length (alias: cpu)", VQ_RES_NUMERIC, VQ_ORDER_INCR, 0x47, 15},
    {"r15m", "15-minute CPU run queue length", VQ_RES_NUMERIC, VQ_ORDER_INCR, 0x47, 15},
    {"ut", "1-minute CPU utilization (0.0 to 1.0)", VQ_RES_NUMERIC, VQ_ORDER_INCR, 0x07, 15},
    {"pg", "Paging rate (pages/second)", VQ_RES_NUMERIC, VQ_ORDER_INCR, 0x07, 15},
    {"io", "Disk IO rate (Kbytes/second)", VQ_RES_NUMERIC, VQ_ORDER_INCR, 0x07, 15},
    {"ls", "Number of login sessions (alias: login)", VQ_RES_NUMERIC, VQ_ORDER_INCR, 0x07, 30},
    {"it", "Idle time (minutes) (alias: idle)", VQ_RES_NUMERIC, VQ_ORDER_DECR, 0x07, 30},
    {"tmp", "Disk space in /tmp (Mbytes)", VQ_RES_NUMERIC, VQ_ORDER_DECR, 0x07, 120},
    {"swp", "Available swap space (Mbytes) (alias: swap)", VQ_RES_NUMERIC, VQ_ORDER_DECR, 0x07, 15},
    {"mem", "Available memory (Mbytes)", VQ_RES_NUMERIC, VQ_ORDER_DECR, 0x07, 15},
    {"ncpus", "Number of CPUs", VQ_RES_NUMERIC, VQ_ORDER_DECR, 0x105, 0},
    {"ndisks", "Number of local disks", VQ_RES_NUMERIC, VQ_ORDER_DECR, 0x105, 0},
    {"maxmem", "Maximum memory (Mbytes)", VQ_RES_NUMERIC, VQ_ORDER_DECR, 0x105, 0},
    {"maxswp", "Maximum swap space (Mbytes)", VQ_RES_NUMERIC, VQ_ORDER_DECR, 0x105, 0},
    {"maxtmp", "Maximum /tmp space (Mbytes)", VQ_RES_NUMERIC, VQ_ORDER_DECR, 0x105, 0},
    {"cpuf", "CPU factor", VQ_RES_NUMERIC, VQ_ORDER_DECR, 0x105, 0},
    {"type", "Host type", VQ_RES_STRING, VQ_ORDER_NA, 0x105, 0},
    {"model", "Host model", VQ_RES_STRING, VQ_ORDER_NA, 0x105, 0},
    {"status", "Host status", VQ_RES_STRING, VQ_ORDER_NA, 0x105, 0},
    {"rexpri", "Remote execution priority", VQ_RES_NUMERIC, VQ_ORDER_NA, 0x105, 0},
    {"server", "VQD server host", VQ_RES_BOOLEAN, VQ_ORDER_NA, 0x105, 0},
    {"hname", "Host name", VQ_RES_STRING, VQ_ORDER_NA, 0x105, 0},
    {nullptr, nullptr, 0, 0, 0, 0},
};

// Parallel to builtInRes: a row added, removed or moved there needs the same change here. Row 3,
// "ut", takes text 1303.
const int builtInRes_ID[] = {1300, 1301, 1302, 1303, 1304, 1305, 1306, 1307, 1308, 1309, 1310, 1311,
                             1312, 1313, 1314, 1315, 1316, 1317, 1318, 1319, 1320, 1321, 1322};

namespace {

const int kFirstTable = 1000;

vqInfo info;

}  // namespace

vqInfo *sharedInfo_(void) { return &info; }

int initResTable(void) {
    // Allocated before anything changes, so a failure leaves the old table and counts intact.
    auto *table = static_cast<resItem *>(calloc(kFirstTable, sizeof(resItem)));
    if (table == nullptr) {
        logAllocFailed_("initResTable", "malloc");
        return -1;
    }
    info.countB = 0;
    info.countA = 0;
    int n = 0;
    for (; builtInRes[n].name != nullptr; ++n) {
        resItem &r = table[n];
        const builtInResItem &b = builtInRes[n];
        mystrncpy(r.name, b.name, sizeof r.name);
        mystrncpy(r.description, confMsg(23, builtInRes_ID[n], b.des), VQ_MAXDESCLEN + 1);
        r.valueKind = b.valueType;
        r.orderKind = b.orderType;
        r.flags = b.flags;
        r.param = b.interval;
        // Only the dynamic rows count, so countB ends at 11 while nRes ends at 23.
        if (b.flags & RESF_DYNAMIC) info.countB++;
    }
    free(info.resTable);
    info.resTable = table;
    info.nRes = n;
    sizeofRes = kFirstTable;
    return 0;
}

int resNameIndex_(const vqInfo *in, const char *name) {
    if (in == nullptr || name == nullptr || in->resTable == nullptr) return -1;
    for (int i = 0; i < in->nRes; ++i)
        if (strcmp(in->resTable[i].name, name) == 0) return i;
    return -1;
}

int resNameDefined(const char *name) { return resNameIndex_(&info, name); }

int growResTable_(void) {
    if (info.resTable == nullptr || sizeofRes < 1) return -1;
    // With 1000 entries allocated, 999 used ones return here and 1000 used ones lead to a table of
    // 2000.
    if (info.nRes < sizeofRes) return 0;
    if (sizeofRes > 0x3fffffff / 2 / static_cast<int>(sizeof(resItem))) return -1;
    size_t room = static_cast<size_t>(sizeofRes) * 2;
    // Kept apart from info.resTable, which still owns the old block when realloc fails.
    auto *grown = static_cast<resItem *>(realloc(info.resTable, room * sizeof(resItem)));
    if (grown == nullptr) return -1;
    // realloc leaves the added half undefined; clearing it gives new entries the same zero start
    // as calloc does.
    memset(grown + sizeofRes, 0, (room - static_cast<size_t>(sizeofRes)) * sizeof(resItem));
    info.resTable = grown;
    sizeofRes = static_cast<int>(room);
    return 0;
}

// Frees from the inside out, because each container holds the pointers to what it owns. The null
// list and zero count left behind make a second call harmless; the hosts and the record itself are
// not touched.
void freeClusterSharedRes_(clusterConf *conf) {
    if (conf == nullptr) return;
    for (int i = 0; i < conf->nRes; ++i) {
        clusterSharedRes &r = conf->shareRes[i];
        for (int j = 0; j < r.numInstances; ++j) {
            clusterResInstance &in = r.instances[j];
            free(in.value);
            for (int k = 0; k < in.nHosts; ++k) free(in.hostList[k]);
            free(in.hostList);
        }
        free(r.instances);
        free(r.resourceName);
    }
    free(conf->shareRes);
    conf->shareRes = nullptr;
    conf->nRes = 0;
}
