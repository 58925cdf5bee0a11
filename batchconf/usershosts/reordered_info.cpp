/*
 * Copies the record byte for byte and gives the copy its own resource table, with the entries that
 * have flag bit 2 in front.
 */
#include "batchconf/usershosts/reordered_info.h"

#include <cstdlib>
#include <cstring>

#include "base/hosts/kio_msg_host.h"
#include "base/runtime/log.h"
#include "batchconf/usershosts/conf_msg.h"

reorderedInfo::~reorderedInfo() {
    if (info) free(info->resTable);
    free(info);
}

bool reorderInfo(const vqInfo *from, reorderedInfo &out, const char *fn) {
    out.info = static_cast<vqInfo *>(malloc(sizeof(vqInfo)));
    size_t size = static_cast<size_t>(from->nRes > 0 ? from->nRes : 0) * sizeof(resItem);
    // Asks for at least one byte, since malloc(0) may return null and an empty table would then
    // look like a failure.
    resItem *table = static_cast<resItem *>(malloc(size ? size : 1));
    if (!out.info || !table) {
        vq_syslog(LOG_ERR, MSG_FAILED_SIZE, fn, "malloc", static_cast<int>(size));
        free(table);
        return false;
    }
    memcpy(out.info, from, sizeof(vqInfo));
    int at = 0;
    // The first pass takes flagged entries, the second the rest: A, B*, C, D* becomes B*, D*, A,
    // C.
    for (int pass = 0; pass < 2; pass++)
        for (int i = 0; i < from->nRes; i++)
            if (((from->resTable[i].flags & 2) != 0) == (pass == 0)) table[at++] = from->resTable[i];
    // Must follow the memcpy, which put the source's table pointer here; the destructor would
    // otherwise free the source's table.
    out.info->resTable = table;
    return true;
}
