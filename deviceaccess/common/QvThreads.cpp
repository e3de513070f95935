// Threads, recursive mutexes and one-signal semaphores over POSIX threads and the C++ library.
// Used by the engines of both vendor libraries; the mutex and semaphore functions are exported.
#include "deviceaccess/common/QvThreads.h"

#include <pthread.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

// ---- mutexes ---------------------------------------------------------------------------------

extern "C" int qv_thread_mutex_init(qv_thread_mutex_t* mutex) {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&mutex->cs, &attributes);
    pthread_mutexattr_destroy(&attributes);
    return 0;
}

extern "C" int qv_thread_mutex_lock(qv_thread_mutex_t* mutex) {
    pthread_mutex_lock(&mutex->cs);
    return 0;
}

extern "C" int qv_thread_mutex_unlock(qv_thread_mutex_t* mutex) {
    pthread_mutex_unlock(&mutex->cs);
    return 0;
}

extern "C" void qv_thread_mutex_destroy(qv_thread_mutex_t* mutex) {
    pthread_mutex_destroy(&mutex->cs);
}

// ---- semaphores ------------------------------------------------------------------------------

namespace {

// Count 0 or 1.
struct OneSignalSemaphore {
    std::mutex lock;
    std::condition_variable signalled;
    int count = 0;
};

OneSignalSemaphore* semaphoreOf(qv_sem_t* sem) {
    return sem != nullptr ? static_cast<OneSignalSemaphore*>(*sem) : nullptr;
}

}  // namespace

extern "C" int qv_sem_init(qv_sem_t* sem) {
    if (sem == nullptr) return -1;
    auto* created = new (std::nothrow) OneSignalSemaphore;
    if (created == nullptr) {
        errno = ENOMEM;
        return -1;
    }
    *sem = created;
    return 0;
}

extern "C" int qv_sem_post(qv_sem_t* sem) {
    OneSignalSemaphore* semaphore = semaphoreOf(sem);
    if (semaphore == nullptr) {
        errno = EINVAL;
        return -1;
    }
    {
        std::lock_guard guard(semaphore->lock);
        if (semaphore->count >= 1) {
            errno = EOVERFLOW;  // already signalled: the maximum count is 1
            return -1;
        }
        semaphore->count = 1;
    }
    semaphore->signalled.notify_one();
    return 0;
}

extern "C" int qv_sem_wait(qv_sem_t* sem) {
    OneSignalSemaphore* semaphore = semaphoreOf(sem);
    if (semaphore == nullptr) {
        errno = EINVAL;
        return -1;
    }
    std::unique_lock guard(semaphore->lock);
    semaphore->signalled.wait(guard, [semaphore] { return semaphore->count > 0; });
    semaphore->count = 0;
    return 0;
}

extern "C" int qv_sem_destroy(qv_sem_t* sem) {
    OneSignalSemaphore* semaphore = semaphoreOf(sem);
    if (semaphore == nullptr) return 0;
    delete semaphore;
    *sem = nullptr;
    return 1;
}

// ---- threads ---------------------------------------------------------------------------------

// What the thread and its handle share: the thread sets `ended` as its last step, so a join can
// wait for it with a time limit (std::thread::join has none).
struct QvThreadState {
    std::mutex lock;
    std::condition_variable endedSignal;
    bool ended = false;
};

struct QvThread {
    std::thread thread;
    std::shared_ptr<QvThreadState> state;
};

qv_thread_t qv_thread_start(qv_thread_proc proc, void* argument) {
    if (proc == nullptr) return nullptr;
    auto handle = std::unique_ptr<QvThread>(new (std::nothrow) QvThread);
    if (!handle) return nullptr;
    try {
        handle->state = std::make_shared<QvThreadState>();
        handle->thread = std::thread([proc, argument, state = handle->state] {
            proc(argument);
            {
                std::lock_guard guard(state->lock);
                state->ended = true;
            }
            state->endedSignal.notify_all();
        });
        // Named here rather than by the thread itself, so that it carries its name as soon as
        // this call returns, however late it is first scheduled.
        pthread_setname_np(handle->thread.native_handle(), QV_THREAD_NAME);
    } catch (const std::system_error& failure) {
        errno = failure.code().value();
        return nullptr;
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        return nullptr;
    }
    return handle.release();
}

int qv_thread_join_for(qv_thread_t thread, int milliseconds) {
    if (thread == nullptr) return -1;
    if (thread->thread.get_id() == std::this_thread::get_id()) return -1;  // a thread never ends while it waits for itself
    {
        std::unique_lock guard(thread->state->lock);
        const bool ended = thread->state->endedSignal.wait_for(
            guard, std::chrono::milliseconds(milliseconds), [&] { return thread->state->ended; });
        if (!ended) return -1;
    }
    thread->thread.join();  // the procedure has returned; only the thread's own exit is left
    delete thread;
    return 0;
}

int qv_thread_join(qv_thread_t thread) {
    return qv_thread_join_for(thread, QV_THREAD_JOIN_MS);
}

int qv_thread_close(qv_thread_t thread) {
    if (thread == nullptr) return 0;
    thread->thread.detach();
    delete thread;
    return 0;
}
