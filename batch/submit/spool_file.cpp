#include "batch/submit/spool_file.h"

#include <cerrno>
#include <cstring>

#include "base/hosts/name_service.h"

// Spooling needs the cluster's spool directory layout, which this client
// does not stage yet: copies and removals fail, so a spooled submission is
// refused rather than sent without its file.
int copySpoolFile(const char *path, int kind, char *record) {
    (void)path;
    (void)kind;
    (void)record;
    errno = ENOSYS;
    return -1;
}

int removeSpoolFile(const char *host, const char *dir) {
    (void)host;
    (void)dir;
    errno = ENOSYS;
    return -1;
}

char *getSpoolHostBySpoolFile(const char *spoolPath) {
    (void)spoolPath;
    const char *me = vq_getmyhostname2();
    return me != nullptr ? strdup(me) : nullptr;
}
