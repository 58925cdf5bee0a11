// Thread primitives of the grid layer: thin vem_ calls over POSIX threads,
// mutexes, thread-specific keys and unnamed semaphores. Every object is the
// caller's own POSIX object; the layer keeps no state and adds no checks.
// "POSIX result" below means 0 or the error number the POSIX call returned.
#pragma once

#include <pthread.h>
#include <semaphore.h>

// Thread-specific keys (no destructor).
int vem_tls_init(pthread_key_t *key);
int vem_tls_destroy(pthread_key_t *key);
// Stores the calling thread's value for the key (null when none was set); 0.
int vem_tls_get(pthread_key_t *key, void **value);
int vem_tls_set(pthread_key_t *key, void *value);

// Wake-up events. Triggers do not pile up: however often an event is
// triggered before a waiter comes, one wait is released.
int vem_event_create(sem_t *event);   // 0, or -1
int vem_event_wait(sem_t *event);     // 0; an interrupted wait goes on waiting
int vem_event_trigger(sem_t *event);  // result of the post
int vem_event_destroy(sem_t *event);

// Default (non-recursive) mutexes.
int vem_mutex_create(pthread_mutex_t *mutex);
int vem_mutex_lock(pthread_mutex_t *mutex);
int vem_mutex_unlock(pthread_mutex_t *mutex);
int vem_mutex_destroy(pthread_mutex_t *mutex);

// Joinable threads with default attributes.
int vem_thread_create(pthread_t *thread, void *(*start)(void *), void *arg);
int vem_thread_join(pthread_t thread, void **result);
[[noreturn]] void vem_thread_exit(void *result);
