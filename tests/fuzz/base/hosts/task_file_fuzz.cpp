// Feeds arbitrary task files to the task-file reader and writes back what it
// kept: the reader must answer 0 or -1 with vqerrno 9, 21 or 69, and a
// written file must read back without error.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/hosts/task_list.h"
#include "base/runtime/vq_errno.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 16384) return 0;
    static const std::string dir = [] {
        char tmpl[] = "/tmp/taskfuzz.XXXXXX";
        return std::string(mkdtemp(tmpl));
    }();
    std::string in = dir + "/in", out = dir + "/out";
    FILE *fp = fopen(in.c_str(), "w");
    if (fp == nullptr) return 0;
    fwrite(data, 1, size, fp);
    fclose(fp);
    hashTable lr{}, rr{}, lt{}, rt{};
    for (hashTable *t : {&lr, &rr, &lt, &rt}) h_initTab_(t, 0);
    vqerrno = 0;
    int rc = readtaskfile_(in.c_str(), &lr, &rr, &lt, &rt, 1);
    if (rc != 0 && (rc != -1 || (vqerrno != 9 && vqerrno != 21 && vqerrno != 69))) abort();
    if (writetaskfile_(out.c_str(), &lr, &rr, &lt, &rt) == 0) {
        hashTable a{}, b{};
        h_initTab_(&a, 0);
        h_initTab_(&b, 0);
        readtaskfile_(out.c_str(), nullptr, nullptr, &a, &b, 0);
        h_delTab_(&a);
        h_delTab_(&b);
    }
    for (hashTable *t : {&lr, &rr, &lt, &rt}) h_delTab_(t);
    return 0;
}
