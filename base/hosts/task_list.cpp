// Task eligibility lists and task files.
#include "base/hosts/task_list.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/conf/env_file.h"
#include "base/conf/env_startup.h"
#include "base/conf/line_reader.h"
#include "base/hosts/cluster_info.h"
#include "base/hosts/placement.h"
#include "base/runtime/file_replace.h"
#include "base/runtime/os_shim.h"
#include "base/runtime/twobyte.h"
#include "base/runtime/vq_errno.h"

hashTable rtask_table;
hashTable ltask_table;

namespace {

constexpr int kTextMax = 511;  // listed texts and requirements
constexpr int kPathMax = 1023;

struct TaskState {
    bool listok = false;
    bool first = true;
    char resreqBuf[kTextMax + 1] = {};
    char **tlist = nullptr;
};
TaskState ts;

// The separator of a task text, or 0 when VQD_TRS is set but empty.
char separator() {
    const char *trs = getenv("VQD_TRS");
    if (trs == nullptr) return '/';
    return trs[0];
}

void freeTlist() {
    if (ts.tlist == nullptr) return;
    for (char **p = ts.tlist; *p; ++p) free(*p);
    free(ts.tlist);
    ts.tlist = nullptr;
}

// Splits a task text into key and requirement (empty: none).
void splitTask(const char *task, std::string *key, std::string *req) {
    std::string copy = task;
    char sep = separator();
    char *cut = sep ? twc_strchr(copy.data(), sep) : nullptr;
    if (cut) {
        *req = cut + 1;
        *cut = '\0';
    } else {
        req->clear();
    }
    *key = copy.c_str();
}

bool loaded() { return ts.listok || inittasklists_() == 0; }

int failWith(int err, FILE *fp) {
    vqerrno = err;
    if (fp) fclose(fp);
    return -1;
}

// The task text of an entry: its key, with the separator and requirement.
std::string taskText(const hashEnt *e) {
    std::string t = e->keyname;
    char sep = separator();
    if (e->hData && sep) t += std::string(1, sep) + static_cast<char *>(e->hData);
    return t;
}

std::vector<std::string> sortedTexts(hashTable *table) {
    std::vector<std::string> texts;
    if (table == nullptr || table->slotPtr == nullptr) return texts;
    hashIter it;
    for (hashEnt *e = h_firstEnt_(table, &it); e; e = h_nextEnt_(&it)) texts.push_back(taskText(e));
    std::sort(texts.begin(), texts.end());
    return texts;
}

}  // namespace

int tcomp_(const void *a, const void *b) {
    return strcmp(*static_cast<char *const *>(a), *static_cast<char *const *>(b));
}

int inserttask_(const char *task, hashTable *table) {
    if (task == nullptr || table == nullptr) return -1;
    std::string key, req;
    splitTask(task, &key, &req);
    int isNew = 0;
    hashEnt *e = h_addEnt_(table, key.c_str(), &isNew);
    if (e == nullptr) {
        vqerrno = 23;
        return -1;
    }
    if (!isNew) {
        free(e->hData);
        e->hData = nullptr;
    }
    if (!req.empty()) e->hData = strdup(req.c_str());
    return 0;
}

int deletetask_(const char *task, hashTable *table) {
    std::string key, req;
    if (task == nullptr || table == nullptr) {
        vqerrno = 3;
        return -1;
    }
    splitTask(task, &key, &req);
    hashEnt *e = h_getEnt_(table, key.c_str());
    if (e == nullptr) {
        vqerrno = 3;
        return -1;
    }
    h_delEnt_(table, e);
    return 0;
}

int readtaskfile_(const char *path, hashTable *localRemovals, hashTable *remoteRemovals,
                  hashTable *localTasks, hashTable *remoteTasks, int keepRemovals) {
    FILE *fp = osFopenRegular_(path);
    if (fp == nullptr) return failWith(69, nullptr);
    enum { Outside, Remote, Local } state = Outside;
    char *line;
    while ((line = getNextLine_(fp, 1)) != nullptr) {
        char *cur = line;
        if (state == Outside) {
            const char *w = getNextWord_(&cur);
            if (w == nullptr || strcasecmp(w, "begin") != 0) return failWith(9, fp);
            w = getNextWord_(&cur);
            if (w && strcasecmp(w, "remotetasks") == 0)
                state = Remote;
            else if (w && strcasecmp(w, "localtasks") == 0)
                state = Local;
            else
                return failWith(9, fp);
            continue;
        }
        auto next = [&]() -> const char * {
            return state == Remote ? getNextValueQ_(&cur, '"', '"') : getNextWord_(&cur);
        };
        const char *v = next();
        if (v == nullptr) return failWith(21, fp);
        std::string value = v;
        if (strcasecmp(value.c_str(), "end") == 0) {
            const char *w = getNextWord_(&cur);
            const char *own = state == Remote ? "remotetasks" : "localtasks";
            if (w == nullptr || strcasecmp(w, own) != 0) return failWith(21, fp);
            state = Outside;
            continue;
        }
        bool add = true;
        if (value == "+" || value == "-") {
            add = value == "+";
            v = next();
            if (v == nullptr) return failWith(21, fp);
            value = v;
        } else if (value[0] == '+' || value[0] == '-') {
            add = value[0] == '+';
            value.erase(0, 1);
        }
        hashTable *tasks = state == Remote ? remoteTasks : localTasks;
        hashTable *removals = state == Remote ? remoteRemovals : localRemovals;
        if (add) {
            inserttask_(value.c_str(), tasks);
        } else if (deletetask_(value.c_str(), tasks) < 0 && keepRemovals && removals) {
            inserttask_(value.c_str(), removals);
        }
    }
    // A file not read to its end is a file that cannot be read.
    if (ferror(fp)) return failWith(69, fp);
    if (state != Outside) return failWith(9, fp);
    fclose(fp);
    return 0;
}

int writetaskfile_(const char *path, hashTable *localRemovals, hashTable *remoteRemovals,
                   hashTable *localTasks, hashTable *remoteTasks) {
    int rc = replaceFile(path, [&](FILE *fp) {
        bool ok = fputs("Begin LocalTasks\n", fp) >= 0;
        for (const std::string &t : sortedTexts(localTasks)) ok = ok && fprintf(fp, "+ %s\n", t.c_str()) >= 0;
        for (const std::string &t : sortedTexts(localRemovals))
            ok = ok && fprintf(fp, "- %s\n", t.c_str()) >= 0;
        ok = ok && fputs("End LocalTasks\n\n", fp) >= 0;
        ok = ok && fputs("Begin RemoteTasks\n", fp) >= 0;
        for (const std::string &t : sortedTexts(remoteTasks))
            ok = ok && fprintf(fp, "+ \"%s\"\n", t.c_str()) >= 0;
        for (const std::string &t : sortedTexts(remoteRemovals))
            ok = ok && fprintf(fp, "- %s\n", t.c_str()) >= 0;
        return ok && fputs("End RemoteTasks\n\n", fp) >= 0;
    });
    if (rc < 0) {
        vqerrno = 69;
        return -1;
    }
    return 0;
}

int inittasklists_(void) {
    if (ts.first) {
        ts.first = false;
    } else {
        h_delTab_(&rtask_table);
        h_delTab_(&ltask_table);
    }
    h_initTab_(&rtask_table, 0);
    h_initTab_(&ltask_table, 0);
    if (initenv_(nullptr, nullptr) < 0) return -1;
    const char *confdir = genParams_[GP_VQD_CONFDIR].paramValue;
    std::vector<std::string> files;
    if (confdir) {
        files.push_back(std::string(confdir) + "/vqd.task");
        const char *cluster = vq_getclustername();
        if (cluster) files.push_back(std::string(confdir) + "/vqd.task." + cluster);
    }
    const char *home = osHomeEnvVar_();
    if (home) files.push_back(std::string(home) + "/.vqdtask");
    for (const std::string &f : files) {
        if (f.size() > kPathMax || access(f.c_str(), R_OK) != 0) continue;
        if (readtaskfile_(f.c_str(), nullptr, nullptr, &ltask_table, &rtask_table, 0) == 0) ts.listok = true;
    }
    if (ts.listok) return 0;
    vqerrno = 9;
    return -1;
}

int vq_eligible(const char *task, char *resreq, int mode) {
    if (resreq) resreq[0] = '\0';
    if (!loaded()) return 0;
    vqerrno = 0;
    if (task == nullptr) return 0;
    const char *name = task;
    if (getenv("VQD_TRS") == nullptr) {
        const char *slash = twc_strrchr(task, '/');
        if (slash) name = slash + 1;
    }
    if (mode == 2 && h_getEnt_(&ltask_table, name)) return 0;
    hashEnt *e = h_getEnt_(&rtask_table, name);
    if (e && e->hData && resreq) {
        strncpy(resreq, static_cast<char *>(e->hData), kTextMax);
        resreq[kTextMax] = '\0';
    }
    return (mode == 2 || e) ? 1 : 0;
}

char *vq_resreq(const char *task) { return vq_eligible(task, ts.resreqBuf, 1) == 1 ? ts.resreqBuf : nullptr; }

int vq_insertrtask(const char *task) {
    if (!loaded() || task == nullptr) return -1;
    std::string key, req;
    splitTask(task, &key, &req);
    char sep = separator();
    if (sep && twc_strchr(task, sep) && expSyntax_(req.c_str()) < 0) return -1;
    return inserttask_(task, &rtask_table);
}

int vq_insertltask(const char *task) {
    if (!loaded()) return -1;
    return inserttask_(task, &ltask_table);
}

int vq_deletertask(const char *task) {
    if (!loaded()) return -1;
    return deletetask_(task, &rtask_table);
}

int vq_deleteltask(const char *task) {
    if (!loaded()) return -1;
    return deletetask_(task, &ltask_table);
}

int listtask_(char ***list, hashTable *table, int sort) {
    if (table->numEnts == 0) return 0;
    freeTlist();
    ts.tlist = static_cast<char **>(calloc(static_cast<size_t>(table->numEnts) + 1, sizeof(char *)));
    if (ts.tlist == nullptr) {
        vqerrno = 23;
        return -1;
    }
    int n = 0;
    hashIter it;
    for (hashEnt *e = h_firstEnt_(table, &it); e; e = h_nextEnt_(&it)) {
        std::string t = taskText(e);
        if (t.size() > kTextMax) t.resize(kTextMax);
        ts.tlist[n++] = strdup(t.c_str());
    }
    if (sort) qsort(ts.tlist, static_cast<size_t>(n), sizeof(char *), tcomp_);
    *list = ts.tlist;
    return table->numEnts;
}

int vq_listrtask(char ***list, int sort) {
    if (!loaded()) return -1;
    return listtask_(list, &rtask_table, sort);
}

int vq_listltask(char ***list, int sort) {
    if (!loaded()) return -1;
    return listtask_(list, &ltask_table, sort);
}

int cleanupTaskTabs(void) {
    h_delTab_(&rtask_table);
    h_delTab_(&ltask_table);
    freeTlist();
    return 0;
}

void resetTaskLists_(void) {
    cleanupTaskTabs();
    ts.listok = false;
    ts.first = true;
}
