// Threads, locks and semaphores of the vendor SDK.
//
// The engines of both vendor libraries run their workers on these, and other programs use the
// exported mutex and semaphore functions. Behaviours the engines rely on:
// - a mutex is recursive: the owning thread may lock it again and unlocks it as often;
// - a semaphore holds at most one signal: it starts at 0, a post while it is 1 fails, so any
//   number of posts before the next wait leave one wake-up;
// - a join gives up after 3000 ms and leaves a running thread (and its handle) alone.
#pragma once

#include "platform/base/Export.h"

#include <pthread.h>

#ifdef __cplusplus
extern "C" {
#endif

// Storage the caller provides, as for a critical section.
typedef struct qv_thread_mutex_t {
    pthread_mutex_t cs;
} qv_thread_mutex_t;

// A semaphore handle; null when none was created.
typedef void* qv_sem_t;

// Initialise a recursive mutex in the caller's storage; 0.
LANTRIX_EXPORT int qv_thread_mutex_init(qv_thread_mutex_t* mutex);
// Enter it, waiting as long as another thread holds it; 0.
LANTRIX_EXPORT int qv_thread_mutex_lock(qv_thread_mutex_t* mutex);
// Leave it; 0.
LANTRIX_EXPORT int qv_thread_mutex_unlock(qv_thread_mutex_t* mutex);
// Delete it.
LANTRIX_EXPORT void qv_thread_mutex_destroy(qv_thread_mutex_t* mutex);

// Create a semaphore with count 0 and maximum 1 into *sem; 0, or -1 when it cannot be created.
LANTRIX_EXPORT int qv_sem_init(qv_sem_t* sem);
// Release one count; 0, or -1 when the release fails (also when the count is already 1).
LANTRIX_EXPORT int qv_sem_post(qv_sem_t* sem);
// Wait for the count without a time limit and take it; 0, or -1 when the wait cannot be made.
LANTRIX_EXPORT int qv_sem_wait(qv_sem_t* sem);
// Close the handle: nonzero when it was closed, 0 when not (no semaphore there).
LANTRIX_EXPORT int qv_sem_destroy(qv_sem_t* sem);

#ifdef __cplusplus
}  // extern "C"

// A thread procedure; the engines always start it with a null argument.
using qv_thread_proc = void (*)(void* argument);

// A thread handle; null when no thread was started.
struct QvThread;
using qv_thread_t = QvThread*;

constexpr int QV_THREAD_JOIN_MS = 3000;

// The name every thread of the layer carries (what ps, a debugger and /proc/<pid>/task/*/comm
// show), so the libraries' own threads can be told from the host's and from a sanitizer's.
inline constexpr const char* QV_THREAD_NAME = "qv-thread";

// Starts `proc` at once; the handle, or null when the thread cannot be created.
qv_thread_t qv_thread_start(qv_thread_proc proc, void* argument = nullptr);

// Waits up to 3000 ms for the thread to end. Ended: closes the handle, 0. Still running: -1,
// and the handle stays open.
int qv_thread_join(qv_thread_t thread);

// The same with another limit, for callers (and tests) that need a shorter wait.
int qv_thread_join_for(qv_thread_t thread, int milliseconds);

// Closes the handle without waiting; the thread runs on to its end. 0.
int qv_thread_close(qv_thread_t thread);

// Holds a qv mutex for one scope.
class QvLock {
public:
    explicit QvLock(qv_thread_mutex_t& mutex) : mutex_(mutex) { qv_thread_mutex_lock(&mutex_); }
    ~QvLock() { qv_thread_mutex_unlock(&mutex_); }
    QvLock(const QvLock&) = delete;
    QvLock& operator=(const QvLock&) = delete;

private:
    qv_thread_mutex_t& mutex_;
};

#endif
