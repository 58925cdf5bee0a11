// The grid error number (one per thread while the library is thread-safe),
// its texts and the lazily created library mutexes.
#include <gtest/gtest.h>
#include <pthread.h>

#include <string>

#include "grid/kernel/vem_errno.h"
#include "tests/support/test_support.h"

TEST(VemErrnoTest, Texts) {
    struct Case {
        int num;
        const char *text;
    } cases[] = {
        {0, ""},
        {1, "Bad arguments for APIs"},
        {2, "Cannot allocate memory"},
        {26, "A socket operation has failed"},
        {27, "Operation timed out"},
        {31, "System error"},
        {41, "Bad syntax in ruk.conf"},
        {58, "No execution user defined "},
        {86, "SSL API failed"},
        {114, "Authorization libraray initialization failed"},
        {143, "Consumer Administrator does not have permission to update borrowing policy of root consumer"},
        {144, "Unknown RUK error"},
        {-1, "Unknown RUK error"},
    };
    for (const Case &c : cases) EXPECT_STREQ(vem_strerror(c.num), c.text) << c.num;
}

TEST(VemErrnoTest, PerThreadNumber) {
    vemerrno = 27;
    int seen = -1;
    pthread_t t;
    auto body = [](void *arg) -> void * {
        *static_cast<int *>(arg) = vemerrno;
        vemerrno = 5;
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&t, nullptr, body, &seen), 0);
    pthread_join(t, nullptr);
    EXPECT_EQ(seen, 0);
    EXPECT_EQ(vemerrno, 27);

    // Without thread safety one process-wide number serves every thread.
    threadSafeLibrary = 0;
    vemerrno = 3;
    ASSERT_EQ(pthread_create(&t, nullptr, body, &seen), 0);
    pthread_join(t, nullptr);
    EXPECT_EQ(seen, 3);
    EXPECT_EQ(vemerrno, 5);
    threadSafeLibrary = 1;
}

TEST(VemErrnoTest, Perror) {
    vqtest::CaptureFd err(2);
    vemerrno = 26;
    vem_perror("connect");
    vem_perror("");
    vemerrno = 200;
    vem_perror(nullptr);
    EXPECT_EQ(err.text(),
              "connect: A socket operation has failed.\nA socket operation has failed.\n"
              "Unknown VEM error 200.\n");
}

TEST(VemErrnoTest, ThreadSafeCreatesTheMutexOnce) {
    int once = 0;
    pthread_mutex_t m;
    EXPECT_EQ(vem_threadsafe(&once, &m), 1);
    EXPECT_EQ(once, 1);
    EXPECT_EQ(pthread_mutex_lock(&m), 0);
    // A second call does not create the mutex again (it stays locked).
    EXPECT_EQ(vem_threadsafe(&once, &m), 1);
    EXPECT_EQ(pthread_mutex_trylock(&m), EBUSY);
    pthread_mutex_unlock(&m);

    threadSafeLibrary = 0;
    int once2 = 0;
    pthread_mutex_t m2;
    EXPECT_EQ(vem_threadsafe(&once2, &m2), 0);
    EXPECT_EQ(once2, 0);
    threadSafeLibrary = 1;
}
