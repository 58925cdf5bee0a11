#include "rexec/mount_host.h"

#include <mntent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/hosts/name_service.h"

namespace {

constexpr const char *kDefaultMountTable = "/proc/self/mounts";

struct MountState {
    std::string table = kDefaultMountTable;
    std::string resource;
    std::string mountPoint;
    char hostname[257] = {};
};
MountState gMount;

}  // namespace

void setMountTablePath_(const char *path) { gMount.table = path != nullptr ? path : kDefaultMountTable; }

char *getmntpt_(const char *path, char **mntpt) {
    struct stat st;
    if (path == nullptr || stat(path, &st) < 0) return nullptr;
    FILE *fp = setmntent(gMount.table.c_str(), "r");
    if (fp == nullptr) {
        perror("MOUNTED");
        return nullptr;
    }
    struct mntent ent;
    char line[4096];
    while (getmntent_r(fp, &ent, line, sizeof(line)) != nullptr) {
        if (strcmp(ent.mnt_type, "swap") == 0) continue;
        struct stat mst;
        if (stat(ent.mnt_dir, &mst) == 0 && mst.st_dev == st.st_dev) {
            gMount.resource = ent.mnt_fsname;
            gMount.mountPoint = ent.mnt_dir;
            endmntent(fp);
            if (mntpt != nullptr) *mntpt = gMount.mountPoint.data();
            return gMount.resource.data();
        }
    }
    endmntent(fp);
    return nullptr;
}

char *vq_getmnthost(const char *path) {
    struct stat st;
    if (path == nullptr || stat(path, &st) < 0) return nullptr;
    if ((st.st_mode & (0x4000 | 0x8000)) == 0) return nullptr;
    char *mntpt = nullptr;
    char *resource = getmntpt_(path, &mntpt);
    if (resource == nullptr) return nullptr;
    char *colon = strchr(resource, ':');
    if (colon == nullptr) return vq_getmyhostname2();
    std::string host(resource, static_cast<size_t>(colon - resource));
    if (ns_getHostNameByName_(host.c_str(), gMount.hostname, sizeof(gMount.hostname)) == nullptr)
        return nullptr;
    return gMount.hostname;
}
