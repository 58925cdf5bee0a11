#include "grid/transport/thread_prims.h"

#include <cerrno>
#include <mutex>

int vem_tls_init(pthread_key_t *key) { return pthread_key_create(key, nullptr); }

int vem_tls_destroy(pthread_key_t *key) { return pthread_key_delete(*key); }

int vem_tls_get(pthread_key_t *key, void **value) {
    *value = pthread_getspecific(*key);
    return 0;
}

int vem_tls_set(pthread_key_t *key, void *value) { return pthread_setspecific(*key, value); }

int vem_event_create(sem_t *event) { return sem_init(event, 0, 0) == 0 ? 0 : -1; }

int vem_event_wait(sem_t *event) {
    while (sem_wait(event) != 0 && errno == EINTR) {}
    return 0;
}

int vem_event_trigger(sem_t *event) {
    // Take away a pending trigger first, so that at most one is ever pending.
    // Triggers from several threads take and post one at a time: two that
    // both found nothing to take would otherwise both post.
    static std::mutex triggerLock;
    std::lock_guard<std::mutex> guard(triggerLock);
    while (sem_trywait(event) != 0 && errno == EINTR) {}
    return sem_post(event);
}

int vem_event_destroy(sem_t *event) { return sem_destroy(event) == 0 ? 0 : errno; }

int vem_mutex_create(pthread_mutex_t *mutex) { return pthread_mutex_init(mutex, nullptr); }
int vem_mutex_lock(pthread_mutex_t *mutex) { return pthread_mutex_lock(mutex); }
int vem_mutex_unlock(pthread_mutex_t *mutex) { return pthread_mutex_unlock(mutex); }
int vem_mutex_destroy(pthread_mutex_t *mutex) { return pthread_mutex_destroy(mutex); }

int vem_thread_create(pthread_t *thread, void *(*start)(void *), void *arg) {
    return pthread_create(thread, nullptr, start, arg);
}

int vem_thread_join(pthread_t thread, void **result) { return pthread_join(thread, result); }

void vem_thread_exit(void *result) { pthread_exit(result); }
