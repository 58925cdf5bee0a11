// The live-reconfiguration engine on a site's users file: n users and one
// group of 8n members on continued lines. Loading the file into the line
// model (with every line's bytes) and writing it back, and one request
// (model copy for undo, edit, working copy written) should grow linearly
// with n.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/conf/cond_reader.h"
#include "batchconf/liveconf/attr_compare.h"
#include "batchconf/liveconf/conf_mapping.h"
#include "batchconf/liveconf/file_snapshots.h"
#include "batchconf/liveconf/history_log.h"
#include "batchconf/liveconf/keyvalue_reader.h"
#include "batchconf/liveconf/line_model.h"
#include "batchconf/liveconf/live_request.h"
#include "batchconf/liveconf/mapping_request.h"
#include "batchconf/liveconf/model_writer.h"
#include "batchconf/liveconf/persist_state.h"
#include "batchconf/liveconf/result_set.h"
#include "tests/fuzz/fuzz_quiet_log.h"

namespace {

// A generated users file in a scratch directory feeds the engine: Site writes it, and load()
// resets the engine, registers the line list and sections, and reads the file into them. One
// benchmark repeats load, write and free in each iteration; the other loads once and sends
// successive updates to the same model. The text mixes line endings, and a continuation follows
// every 16th group member, so n = 256 gives 2048 members and 128 continuations.
std::string usersFile(int n) {
    std::string text = "# users of the site\n\nBegin UserGroup\nGROUP_NAME\tGROUP_MEMBER\nbig\t(";
    for (int i = 0; i < 8 * n; i++) {
        text += "m" + std::to_string(i) + " ";
        if (i % 16 == 15) text += "\\\r\n\t";
    }
    text += ")\r\nEnd UserGroup\n\nBegin User\nUSER_NAME\tMAX_JOBS\tJL/P\n";
    for (int i = 0; i < n; i++) text += "u" + std::to_string(i) + "\t" + std::to_string(i % 50) + "\t-  \n";
    text += "End User\n";
    return text;
}

struct Site {
    std::string dir, conf, work, path;
    explicit Site(int n) {
        char tmpl[] = "/tmp/enginebench.XXXXXX";
        // mkdtemp() replaces the X characters in place, so tmpl must be a writable array and holds
        // the final directory name afterwards.
        dir = mkdtemp(tmpl) ? tmpl : "";
        conf = dir + "/conf";
        work = dir + "/work";
        mkdir(conf.c_str(), 0755);
        path = conf + "/vqb.users";
        FILE *f = fopen(path.c_str(), "w");
        std::string text = usersFile(n);
        if (f) {
            fwrite(text.data(), 1, text.size(), f);
            fclose(f);
        }
    }
    ~Site() {
        std::string cmd = "rm -rf '" + dir + "'";
        if (system(cmd.c_str()) != 0) perror("rm");
    }
};

// The path callback has no context argument, so load() publishes the current Site here before the
// engine can ask for a path. The Site must outlive the engine's use of it.
Site *site = nullptr;
const char *readingPath(const char *name) { return name && site ? site->path.c_str() : nullptr; }
int noHistory(const liveConfRequest *, const char *, time_t, const char *, const liveConfResult *, int, int) {
    return 0;
}

// Starts the engine and loads the users file; false when a step fails.
bool load(Site &s) {
    // Clears state left by an earlier load, since BM_LoadAndWrite comes through here in each
    // iteration.
    LiC_resetPersistState();
    site = &s;
    if (LiC_confMappingInit(s.work.c_str(), 0, "hbd") != 0) return false;
    LiC_registerLineList(1, listCreate("lineList"));
    const char *const sections[] = {"User", "UserGroup"};
    for (int i = 0; i < 2; i++) {
        auto *op = static_cast<operationEntry *>(calloc(1, sizeof(operationEntry)));
        op->objectType = i;
        op->sectionName = strdup(sections[i]);
        // Both sections live in the same file, so they share id 1, the id under which the line
        // list is registered and the file is read and written.
        op->fileId = 1;
        op->fileName = strdup("vqb.users");
        LiC_registerOperation(op);
    }
    LiC_registerwhichFileReadingFunc(readingPath);
    confHandle *h = vq_getconf(s.path.c_str());
    if (!h) return false;
    int rc = LiC_readFileByConf(1, h, h->confhandle->rootNode, 1);
    // The parsed handle is needed only for the read, so it is released whether or not the read
    // succeeded; rc carries the outcome to the return.
    vq_freeconf(h);
    LiC_CreateObjectConfControlSum();
    return rc == 0;
}

void BM_LoadAndWrite(benchmark::State &state) {
    fuzzlog::quietSyslog();
    int n = static_cast<int>(state.range(0));
    // Created before the timed loop, so generating the file is not measured.
    Site s(n);
    for (auto _ : state) {
        if (!load(s)) state.SkipWithError("load failed");
        // Writing to /dev/null keeps the cost of producing the lines while leaving out disk speed.
        FILE *out = fopen("/dev/null", "w");
        if (LiC_writeFileLineList(1, out) != 0) state.SkipWithError("write failed");
        fclose(out);
        LiC_confMappingFree();
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_LoadAndWrite)->RangeMultiplier(4)->Range(256, 16384)->Complexity();

void BM_Request(benchmark::State &state) {
    fuzzlog::quietSyslog();
    int n = static_cast<int>(state.range(0));
    Site s(n);
    if (!load(s)) {
        state.SkipWithError("load failed");
        return;
    }
    // Replaces history logging with a stub that reports 0 and writes nothing, so log output does
    // not add to the request time.
    LiC_registerLogHistFunc(noHistory);
    LiC_createResultList("resultSet");
    int value = 0;
    for (auto _ : state) {
        // Consecutive requests carry different values, so each one is a real change. The file
        // gives u1 a MAX_JOBS of 1; the first request sets 2, the 89th sets 90, and the 90th wraps
        // to 1.
        std::string kv = "MAX_JOBS=" + std::to_string(++value % 90 + 1);
        liveConfRequest req{LIVECONF_ACT_UPDATE, LIVECONF_OBJ_USER, const_cast<char *>("u1"), kv.data(),
                            const_cast<char *>("bench"), 0};
        LiC_recordReq(&req);
        // The key list is built anew for each request from the same text that req points to, and
        // freed once the request is done; kv has to live until then.
        confKeyEnt *keys = LiC_init_user_keylist();
        char msg[4096] = "";
        LiC_readKeyValueString(keys, kv.c_str(), msg);
        int code = 1;
        if (LiC_confMappingReq(keys, 0, &req, 'V', &code) != 0) state.SkipWithError("request failed");
        LiC_freeKeyList(keys);
    }
    state.SetComplexityN(n);
    LiC_confMappingFree();
    LiC_resetHistoryState();
}
BENCHMARK(BM_Request)->RangeMultiplier(4)->Range(256, 16384)->Complexity();

}  // namespace
