#include "batchconf/paramsqueues/name_lists.h"

#include <cstdlib>
#include <cstring>

#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "batch/core/batch_errno.h"
#include "batchconf/usershosts/token_lists.h"

int isInList(const char *list, const char *name) {
    if (!list || !name || !list[0] || !name[0]) return 0;
    return hasToken_(list, name);
}

char *putIntoList(char **list, int *capacity, const char *name, const char *context) {
    if (!list || !capacity) return nullptr;
    if (!name) return *list;
    if (isInList(*list, name)) {
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 13, 5392, "%s: %s is repeatedly specified %s; ignoring"),
                  "putIntoList", name, context ? context : "");
        return *list;
    }
    size_t used = *list ? strlen(*list) : 0;
    size_t need = used + strlen(name) + 2;
    size_t cap = *capacity > 0 ? static_cast<size_t>(*capacity) : 1;
    if (!*list || cap <= need) {
        while (cap <= need) cap *= 2;
        auto *grown = static_cast<char *>(realloc(*list, cap));
        if (!grown) {
            vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 9, "%s: %s(%d) failed, %m."), "putIntoList",
                      "myrealloc", static_cast<int>(cap));
            free(*list);
            *list = nullptr;
            vqberrno = 55;
            return nullptr;
        }
        if (!*list) grown[0] = '\0';
        *list = grown;
        *capacity = static_cast<int>(cap);
    }
    strcat(*list, name);
    strcat(*list, " ");
    return *list;
}
