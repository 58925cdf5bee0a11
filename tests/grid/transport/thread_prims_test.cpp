// Thread primitives: thread keys, events that do not pile up, joins.
#include <gtest/gtest.h>
#include <semaphore.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "grid/transport/thread_prims.h"

TEST(ThreadPrimsTest, KeysStartEmpty) {
    pthread_key_t key;
    ASSERT_EQ(vem_tls_init(&key), 0);
    void *v = &key;
    EXPECT_EQ(vem_tls_get(&key, &v), 0);
    EXPECT_EQ(v, nullptr);
    int x = 0;
    EXPECT_EQ(vem_tls_set(&key, &x), 0);
    EXPECT_EQ(vem_tls_get(&key, &v), 0);
    EXPECT_EQ(v, &x);
    EXPECT_EQ(vem_tls_destroy(&key), 0);
}

TEST(ThreadPrimsTest, TriggersDoNotPileUp) {
    sem_t ev;
    ASSERT_EQ(vem_event_create(&ev), 0);
    EXPECT_EQ(vem_event_trigger(&ev), 0);
    EXPECT_EQ(vem_event_trigger(&ev), 0);
    int pending = -1;
    sem_getvalue(&ev, &pending);
    EXPECT_EQ(pending, 1);
    EXPECT_EQ(vem_event_wait(&ev), 0);
    EXPECT_NE(sem_trywait(&ev), 0);  // a second wait would block

    // A waiter in another thread is released by the next trigger.
    pthread_t t;
    auto waiter = [](void *arg) -> void * {
        vem_event_wait(static_cast<sem_t *>(arg));
        return nullptr;
    };
    ASSERT_EQ(vem_thread_create(&t, waiter, &ev), 0);
    EXPECT_EQ(vem_event_trigger(&ev), 0);
    EXPECT_EQ(vem_thread_join(t, nullptr), 0);
    EXPECT_EQ(vem_event_destroy(&ev), 0);
}

TEST(ThreadPrimsTest, TriggersFromManyThreadsLeaveOneRelease) {
    sem_t ev;
    ASSERT_EQ(vem_event_create(&ev), 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; i++)
        threads.emplace_back([&ev] {
            for (int n = 0; n < 20000; n++) vem_event_trigger(&ev);
        });
    for (std::thread &t : threads) t.join();
    int pending = -1;
    sem_getvalue(&ev, &pending);
    EXPECT_EQ(pending, 1);
    EXPECT_EQ(vem_event_destroy(&ev), 0);
}

TEST(ThreadPrimsTest, JoinDeliversExitValue) {
    pthread_t t;
    auto body = [](void *) -> void * { vem_thread_exit(reinterpret_cast<void *>(intptr_t{42})); };
    ASSERT_EQ(vem_thread_create(&t, body, nullptr), 0);
    void *result = nullptr;
    EXPECT_EQ(vem_thread_join(t, &result), 0);
    EXPECT_EQ(result, reinterpret_cast<void *>(intptr_t{42}));

    pthread_mutex_t m;
    ASSERT_EQ(vem_mutex_create(&m), 0);
    EXPECT_EQ(vem_mutex_lock(&m), 0);
    EXPECT_EQ(vem_mutex_unlock(&m), 0);
    EXPECT_EQ(vem_mutex_destroy(&m), 0);
}
