// The discovery engine: the one process-wide instance behind the exported qvudps_ functions
// (QvUdps.h says how callers use them; QvUdpsExports.cpp forwards each to a member here).
//
// A worker thread runs the jobs (UdpsJob.h): it waits on a one-signal semaphore, then runs the
// search and the setup pending at that moment, in that order, on one socket, and reports each
// through the callbacks while it holds the engine's lock. Requests are checked and recorded in
// one hold of the lock, and only while the worker is idle, so a request can never slip in
// between the worker's look at the flags and its job. The worker counts as idle again from its
// job's last report on, so a client may ask for the next search or setup as soon as it hears
// of the last one (also from inside the callback). The lock lives as long as the library (a
// caller may still hold it when the worker ends); the worker is joined by qvudps_uninit, which
// first cuts the running job short, so the join stays within its bound.
//
// The device table, count and cursor are written by the worker and read by callers without the
// lock: callers read results only while no search runs.
#pragma once

#include "lansetup/DeviceTable.h"
#include "lansetup/QvUdps.h"
#include "lansetup/Tea.h"
#include "lansetup/UdpsConfig.h"
#include "lansetup/UdpsJobControl.h"
#include "lansetup/UdpsLastError.h"

#include "deviceaccess/common/QvThreads.h"

#include <atomic>
#include <memory>
#include <optional>

namespace lorvik {

class UdpsEngine {
public:
    // The process's engine; made on first use, stopped and destroyed when the library unloads.
    static UdpsEngine& instance();
    ~UdpsEngine();

    // Tests and tools: the next qvudps_init uses this configuration instead of reading
    // Lorvik.ini (none: read the file again).
    static void useConfig(std::optional<UdpsConfig> config);

    int qvudps_init();
    int qvudps_uninit();
    int qvudps_search(int readNames, void* client);
    int qvudps_setup(const qvudps_module* record, int readNames, void* client);
    int qvudps_record(qvudps_module** record);
    int qvudps_record_copy(qvudps_module* record);
    void qvudps_rewind();
    int qvudps_search_finish();
    int qvudps_setup_finish();
    int qvudps_count() const;
    int qvudps_error(qv_last_error* error);
    void qvudps_error_print();
    int qvudps_callback(const qvudps_callbacks* callbacks);
    int qvudps_clr_ptr(void* client);
    void qvudps_set_tea_keys(std::uint32_t k0, std::uint32_t k1, std::uint32_t k2, std::uint32_t k3);
    void qvudps_set_setup_tea_keys(std::uint32_t k0, std::uint32_t k1, std::uint32_t k2, std::uint32_t k3);

    // The longest qvudps_uninit waits for the worker.
    static constexpr int kJoinMs = QV_THREAD_JOIN_MS;

private:
    UdpsEngine();

    struct Pending {
        bool search = false;
        bool setup = false;
    };

    static void workerMain(void*);
    void work();
    void runJob(const Pending& job);
    // Clears the flags of the failed requests and reports each once through its error callback.
    void reportFailed(bool search, bool setup);
    // After the worker ended: releases its handle and the semaphore.
    void reapWorker();
    // A refused request: the message with code 0 and no system text.
    int refuse(const char* message);
    // Wakes the worker; a worker that is already woken serves the new request as well.
    int wakeWorker();

    mutable qv_thread_mutex_t lock_;
    UdpsLastError lastError_{lock_};

    // Guarded by the lock.
    qvudps_callbacks callbacks_{};
    void* searchClient_ = nullptr;
    void* setupClient_ = nullptr;
    int readNames_ = 0;
    bool searchRequested_ = false;
    bool setupRequested_ = false;
    bool searchFinished_ = true;
    bool setupFinished_ = true;
    bool workerIdle_ = true;
    bool initialised_ = false;
    qvudps_tea_key searchKey_{};
    qvudps_tea_key setupKey_{};
    qvudps_module pendingSetup_{};
    UdpsConfig config_;
    qv_sem_t wake_ = nullptr;
    qv_thread_t worker_ = nullptr;
    bool workerEnded_ = false;

    // The worker's job control: raised by qvudps_uninit, read by the running job.
    std::shared_ptr<UdpsJobControl> control_;

    // Written by the worker, read by callers between searches.
    DeviceTable table_;
    std::atomic<int> cursor_{0};
};

}  // namespace lorvik
