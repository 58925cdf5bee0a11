/*
 * Builds the shared record in steps: vq_readshared empties what an earlier read left, opens the
 * file, runs readSections over it and then adds the built-in external resources. readSections
 * finds each Begin line and hands the open stream to the section reader for that name. An
 * "#include" line goes through vq_doinclude and readIncluded back into readSections with
 * includedFile 1, where further includes are refused, so nesting stops at one level. Both levels
 * set the same four found flags, and includeBroken carries a late read failure up to
 * vq_readshared.
 */
#include "base/conf/shared_file.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <unistd.h>

#include "base/conf/conf_msg.h"
#include "base/conf/include_file.h"
#include "base/conf/line_reader.h"
#include "base/conf/resource_map.h"
#include "base/conf/section_reader.h"
#include "base/conf/shared_sections.h"
#include "base/runtime/os_shim.h"
#include "base/runtime/vq_errno.h"

// Emptied at the start of every vq_doinclude call. readIncluded gets this buffer as its path and
// uses it in messages until the file is closed, so nothing may write to it meanwhile.
char vqdIncFile[4096];

namespace {

// Set when an included file failed to be read after some of its sections
// were taken: the file that included it then fails as a whole.
bool includeBroken = false;

const char *const kCannotOpenInclude =
    "%s: %s around line %d: Cannot open included configuration file <%s>. #include line ignored.";

// Pointers to the caller's flags, so copies of this struct all reach the same four chars. They are
// set without a test for NULL and must therefore point somewhere.
struct Found {
    char *hostModel;
    char *resource;
    char *cluster;
    char *hostType;
};

// Reads the sections of one open file. includedFile 1 for an included
// file, whose "#include" lines the Begin search refuses.
void readSections(FILE *fp, const char *path, int includedFile, const char *fn, Found found) {
    int lineNum = 0;
    int beginSeen = 0;
    int includeErr = 0;
    char *rest;
    while ((rest = getBeginLineFilterInclude(fp, &lineNum, &beginSeen, path, includedFile, &includeErr)) !=
           nullptr) {
        char *cursor = rest;
        char *w = getNextWord_(&cursor);
        if (w == nullptr) {
            vq_syslog(LOG_ERR,
                      confMsg(23, 5057, "%s: %s(%d): Section name expected after Begin; ignoring section"),
                      fn, path, lineNum);
            doSkipSection(fp, &lineNum, path, "unknown");
            continue;
        }
        // Copied because the word lives in the line reader's buffer, and doSkipSection below reads
        // further lines while it still needs the name.
        std::string word = w;
        const char *s = word.c_str();
        if (strcasecmp(s, "host") == 0) {
            vq_syslog(LOG_INFO,
                      confMsg(23, 5103, "%s: %s(%d): section %s no longer needed in this version, ignored"),
                      fn, path, lineNum, s);
        } else if (strcasecmp(s, "hosttype") == 0) {
            // A flag goes up when one section of its kind gives 1; a later section of that kind
            // that fails does not clear it. NewIndex has no flag, so its absence is not logged.
            if (do_HostTypes(fp, &lineNum, path, includedFile) == 1) *found.hostType = 1;
        } else if (strcasecmp(s, "hostmodel") == 0) {
            if (do_HostModels(fp, &lineNum, path, includedFile) == 1) *found.hostModel = 1;
        } else if (strcasecmp(s, "resource") == 0) {
            if (do_Resources(fp, &lineNum, path, includedFile) == 1) *found.resource = 1;
        } else if (strcasecmp(s, "cluster") == 0) {
            if (do_Clusters(fp, &lineNum, path, includedFile) == 1) *found.cluster = 1;
        } else if (strcasecmp(s, "newindex") == 0) {
            do_Index(fp, &lineNum, path, includedFile);
        } else if (includedFile == 0 && strcasecmp(s, "#include") == 0) {
            // cursor now stands after the "#include" word. The rest is copied since reading the
            // included file reuses the line buffer.
            std::string after = cursor;
            vq_doinclude(fp, &lineNum, path, after.c_str(), found.hostModel, found.resource, found.cluster,
                         found.hostType);
        } else {
            vq_syslog(LOG_ERR, confMsg(23, 5058, "%s: %s(%d): Invalid section name %s; ignoring section"), fn,
                      path, lineNum, s);
            doSkipSection(fp, &lineNum, path, s);
        }
    }
}

// Reads an included file from its open stream (closed here). fileName and
// includeLine name the #include line. A file that cannot be read to its end
// is treated as one that cannot be opened (logged, nothing taken, vqerrno
// 80); when that shows only after its sections were taken, includeBroken is
// set as well.
void readIncluded(FILE *fp, const char *path, const char *fileName, int includeLine, Found found) {
    const char *fn = "vq_readIncludeshared()";
    int lineNum = 0;
    char *name = nullptr;
    auto unreadable = [&]() {
        // Logged before fclose, because %m prints errno and fclose may change it.
        vq_syslog(LOG_ERR, "%s: %s around line %d: Cannot read included configuration file <%s>: %m.", fn,
                  fileName, includeLine, path);
        fclose(fp);
        vqerrno = 80;
    };
    // The whole file is scanned before any section is taken, so an incomplete section leaves the
    // records as they were. The stream error is tested first: a failed read looks like an early
    // end of file and would otherwise be logged as an incomplete section.
    int whole = checkSectionIntegrity(fp, &lineNum, &name);
    if (ferror(fp)) {
        free(name);
        unreadable();
        return;
    }
    if (whole == 0) {
        vq_syslog(LOG_ERR, confMsg(23, 7511, "%s: %s around line %d: Section %s incomplete in include file."),
                  fn, path, lineNum, name != nullptr ? name : "");
        free(name);
        fclose(fp);
        return;
    }
    rewind(fp);
    readSections(fp, path, 1, fn, found);
    if (ferror(fp)) {
        // The sections already taken are not undone, so the flag makes vq_readshared give up the
        // whole read.
        includeBroken = true;
        unreadable();
        return;
    }
    fclose(fp);
}

// Host types and models are dropped by their counts alone; the old bytes stay in the arrays until
// new entries overwrite them. The resource table is freed, and sizeofRes goes to 0 along with it.
void emptyRecords() {
    vqInfo *info = sharedInfo_();
    info->nRes = 0;
    free(info->resTable);
    info->resTable = nullptr;
    sizeofRes = 0;
    info->nTypes = 0;
    info->nModels = 0;
    info->countB = 0;
    info->countA = 0;
}

}  // namespace

void vq_readIncludeshared(const char *fileName, int lineNum, const char *path, char *hostModelFound,
                          char *resourceFound, char *clusterFound, char *hostTypeFound) {
    FILE *fp = path != nullptr ? osFopenRegular_(path) : nullptr;
    if (fp == nullptr) {
        vq_syslog(LOG_ERR, confMsg(23, 5052, kCannotOpenInclude), "vq_readIncludeshared()", fileName, lineNum,
                  path != nullptr ? path : "");
        vqerrno = 80;
        return;
    }
    readIncluded(fp, path, fileName, lineNum, Found{hostModelFound, resourceFound, clusterFound, hostTypeFound});
}

int vq_doinclude(FILE *, int *lineNum, const char *fileName, const char *rest, char *hostModelFound,
                 char *resourceFound, char *clusterFound, char *hostTypeFound) {
    vqdIncFile[0] = '\0';
    const int line = lineNum != nullptr ? *lineNum : 0;
    if (!getIncludeFileName(rest, vqdIncFile, fileName, line)) return 0;
    int fd = -1;
    if (openIncludeFile_(fileName, vqdIncFile, line, &fd) != 0) return 0;
    FILE *fp = fdopen(fd, "r");
    if (fp == nullptr) {
        // A failed fdopen does not take over the descriptor, so it is closed here. After a
        // successful one, the fclose in readIncluded closes it.
        close(fd);
        vq_syslog(LOG_ERR, confMsg(23, 5052, kCannotOpenInclude), "vq_readIncludeshared()", fileName, line,
                  vqdIncFile);
        vqerrno = 80;
        return 1;
    }
    readIncluded(fp, vqdIncFile, fileName, line, Found{hostModelFound, resourceFound, clusterFound, hostTypeFound});
    return 1;
}

sharedConf *vq_readshared(const char *path) {
    const char *fn = "vq_readshared";
    vqerrno = 0;
    if (path == nullptr) {
        vq_syslog(LOG_ERR, confMsg(23, 5050, "%s: filename is NULL"), fn);
        vqerrno = 80;
        return nullptr;
    }
    // From here on a failure leaves the previous contents gone, whereas the return for a NULL path
    // above leaves them in place.
    emptyRecords();
    if (sConf == nullptr) {
        sConf = static_cast<sharedConf *>(calloc(1, sizeof(sharedConf)));
        if (sConf == nullptr) {
            logAllocFailed_(fn, "malloc");
            vqerrno = 23;
            return nullptr;
        }
    } else {
        // The two arrays run in parallel, each with numCls strings of its own.
        for (int i = 0; i < sConf->numCls; ++i) {
            free(sConf->clusterNames[i]);
            free(sConf->servers[i]);
        }
        free(sConf->clusterNames);
        free(sConf->servers);
        sConf->clusterNames = nullptr;
        sConf->servers = nullptr;
        sConf->numCls = 0;
    }
    sConf->info = sharedInfo_();
    char hostType = 0, hostModel = 0, resource = 0, cluster = 0;
    if (initResTable() < 0) {
        vqerrno = 23;
        return nullptr;
    }
    FILE *fp = osFopenRegular_(path);
    if (fp == nullptr) {
        vq_syslog(LOG_ERR, confMsg(23, 5052, "%s: Can't open configuration file <%s>."), fn, path);
        vqerrno = 80;
        return nullptr;
    }
    // A direct call of vq_readIncludeshared may have left the flag set.
    includeBroken = false;
    readSections(fp, path, 0, fn, Found{&hostModel, &resource, &cluster, &hostType});
    // A file that could not be read whole (itself or a file it includes,
    // after that file's sections were taken) is a file that cannot be read.
    if (ferror(fp) || includeBroken) {
        // For a broken included file, readIncluded has already logged the reason.
        if (!includeBroken)
            vq_syslog(LOG_ERR, "%s: Can't read configuration file <%s>: %m.", fn, path);
        fclose(fp);
        includeBroken = false;
        vqerrno = 80;
        return nullptr;
    }
    fclose(fp);
    if (!hostModel) vq_syslog(LOG_ERR, confMsg(23, 5053, "%s: HostModel section missing or invalid"), path);
    if (!resource) vq_syslog(LOG_ERR, confMsg(23, 5054, "%s: Resource section missing or invalid"), path);
    if (!hostType) vq_syslog(LOG_ERR, confMsg(23, 5055, "%s: HostType section missing or invalid"), path);
    if (!cluster) vq_syslog(LOG_ERR, confMsg(23, 5056, "%s: Cluster section missing or invalid"), path);
    // Added after the file's own resources; resourceLine refuses these names, so a Resource
    // section cannot define them first.
    vq_addBuiltInExtRes();
    return sConf;
}
