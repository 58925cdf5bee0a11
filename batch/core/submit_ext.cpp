// Submission extension pairs and key-value helpers; see batch/core/submit_ext.h.
#include "batch/core/submit_ext.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/str_util.h"

namespace {

// Grows (or shrinks) both arrays of the list to n slots. false when either
// fails; the list then still holds valid arrays of at least its count.
bool resizeArrays(submit_ext *ext, int n) {
    const size_t slots = static_cast<size_t>(n > 0 ? n : 1);
    auto *keys = static_cast<int32_t *>(realloc(ext->keys, slots * sizeof(int32_t)));
    if (keys == nullptr) return false;
    ext->keys = keys;
    auto *values = static_cast<char **>(realloc(ext->values, slots * sizeof(char *)));
    if (values == nullptr) return false;
    ext->values = values;
    return true;
}

}  // namespace

void add_pair2submit_ext(submit_ext **ext, int key, const char *value) {
    if (ext == nullptr) return;
    if (logclass & LC_TRACE)
        vq_syslog(LOG_DEBUG, "adding value pair with id:%d, value:<%s>", key, value != nullptr ? value : "");
    char *copy = putstr_(value);
    if (copy == nullptr) return;
    if (*ext == nullptr) {
        auto *list = static_cast<submit_ext *>(calloc(1, sizeof(submit_ext)));
        if (list == nullptr || !resizeArrays(list, 1)) {
            if (list != nullptr) {
                free(list->keys);
                free(list->values);
            }
            free(list);
            free(copy);
            return;
        }
        *ext = list;
    }
    submit_ext *list = *ext;
    for (int i = 0; i < list->count; i++) {
        if (list->keys[i] == key) {
            free(list->values[i]);
            list->values[i] = copy;
            return;
        }
    }
    if (list->count > 0 && !resizeArrays(list, list->count + 1)) {
        free(copy);
        return;
    }
    list->keys[list->count] = key;
    list->values[list->count] = copy;
    list->count++;
}

void remove_pairFromSubmit_ext(submit_ext **ext, int key) {
    if (ext == nullptr || *ext == nullptr) return;
    if (logclass & LC_TRACE) vq_syslog(LOG_DEBUG, "removing value pair with id:%d", key);
    submit_ext *list = *ext;
    for (int i = 0; i < list->count; i++) {
        if (list->keys[i] != key) continue;
        free(list->values[i]);
        const int last = list->count - 1;
        list->keys[i] = list->keys[last];
        list->values[i] = list->values[last];
        list->count = last;
        // Shrinking is only tidiness: a refused shrink keeps the larger arrays.
        if (last > 0) resizeArrays(list, last);
        break;
    }
    if (list->count == 0) freeSubmitExt(ext);
}

char *get_pairFromSubmit_ext(const submit_ext *ext, int key) {
    if (ext == nullptr) return nullptr;
    for (int i = 0; i < ext->count; i++)
        if (ext->keys[i] == key) return ext->values[i];
    return nullptr;
}

void freeSubmitExt(submit_ext **ext) {
    if (ext == nullptr || *ext == nullptr) return;
    submit_ext *list = *ext;
    for (int i = 0; i < list->count; i++) free(list->values[i]);
    free(list->values);
    free(list->keys);
    free(list);
    *ext = nullptr;
}

submit_ext *copySubmitExt(const submit_ext *ext) {
    if (ext == nullptr) return nullptr;
    auto *copy = static_cast<submit_ext *>(calloc(1, sizeof(submit_ext)));
    if (copy == nullptr) return nullptr;
    if (!resizeArrays(copy, ext->count)) {
        free(copy->keys);
        free(copy->values);
        free(copy);
        return nullptr;
    }
    for (int i = 0; i < ext->count; i++) {
        copy->keys[i] = ext->keys[i];
        copy->values[i] = putstr_(ext->values[i]);
        copy->count = i + 1;
        if (copy->values[i] == nullptr) {
            freeSubmitExt(&copy);
            return nullptr;
        }
    }
    return copy;
}

int addKeyValue(keyVal **kv, int *count, const char *key, const char *value) {
    if (kv == nullptr || count == nullptr || key == nullptr || value == nullptr || *count < 0) return -1;
    auto *grown = static_cast<keyVal *>(realloc(*kv, (static_cast<size_t>(*count) + 1) * sizeof(keyVal)));
    if (grown == nullptr) return -1;
    *kv = grown;
    keyVal *e = &grown[*count];
    (*count)++;
    e->key = putstr_(key);
    e->value = putstr_(value);
    return e->key != nullptr && e->value != nullptr ? 0 : -1;
}

int dup_PKVPs(PKVPs *dst, const PKVPs *src) {
    if (dst == nullptr || src == nullptr) return 0;
    free_PKVPs(dst);
    time_t now = time(nullptr);
    char stamp[64] = "";
    if (ctime_r(&now, stamp) != nullptr) stamp[strcspn(stamp, "\n")] = '\0';
    dst->name = strdup(stamp);
    if (dst->name == nullptr) return 0;
    if (src->count <= 0 || src->params == nullptr) {
        dst->count = 0;
        return 1;
    }
    dst->params = static_cast<param_entry *>(calloc(static_cast<size_t>(src->count), sizeof(param_entry)));
    if (dst->params == nullptr) {
        free_PKVPs(dst);
        return 0;
    }
    dst->count = src->count;
    for (int i = 0; i < src->count; i++) {
        param_entry *d = &dst->params[i];
        const param_entry *s = &src->params[i];
        d->key = putstr_(s->key);
        d->value = putstr_(s->value);
        d->extra = putstr_(s->extra);
        if (d->key == nullptr || d->value == nullptr || d->extra == nullptr) {
            free_PKVPs(dst);
            return 0;
        }
    }
    return 1;
}

int getOptionsFromQueryString(const char *query) {
    if (query == nullptr || *query == '\0') return 0;
    const char *at = strstr(query, "options=");
    if (at == nullptr) return 0;
    return atoi(at + strlen("options="));
}
