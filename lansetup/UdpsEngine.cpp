// The discovery engine (UdpsEngine.h): requests, the worker and its reports.
#include "lansetup/UdpsEngine.h"

#include "lansetup/UdpsJob.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>

namespace lorvik {
namespace {

// Runs searches and setups on one worker thread on behalf of callers. A request sets flags under
// the lock and posts the semaphore; the worker takes the flags as one job, copies what the job
// needs, does the network work without the lock and then reports through the callbacks with the
// lock held. qvudps_init must come first, as it loads the configuration and starts the worker, and
// qvudps_uninit stops and joins it. Found devices land in a shared table that callers walk with a
// cursor.
std::mutex& configOverrideLock() {
    static std::mutex lock;
    return lock;
}

std::optional<UdpsConfig>& configOverride() {
    static std::optional<UdpsConfig> config;
    return config;
}

UdpsConfig currentConfig() {
    {
        // The override is copied out under the guard, and the block ends before the INI file is
        // read, so useConfig does not wait for file access.
        std::lock_guard guard(configOverrideLock());
        if (configOverride()) return *configOverride();
    }
    return loadUdpsConfig(udpsSettingsFile());
}

qvudps_tea_key defaultSearchKey(const UdpsConfig& config) {
    qvudps_tea_key key{};
    if (config.searchKey) {
        key.k0 = (*config.searchKey)[0];
        key.k1 = (*config.searchKey)[1];
        key.k2 = (*config.searchKey)[2];
        key.k3 = (*config.searchKey)[3];
    }
    // Set with or without a configured key, because the configuration carries only the four key
    // words.
    key.delta = kTeaDelta;
    return key;
}

}  // namespace

UdpsEngine& UdpsEngine::instance() {
    static UdpsEngine engine;
    return engine;
}

void UdpsEngine::useConfig(std::optional<UdpsConfig> config) {
    std::lock_guard guard(configOverrideLock());
    configOverride() = std::move(config);
}

UdpsEngine::UdpsEngine() { qv_thread_mutex_init(&lock_); }

// At unload (or the end of the process) the worker must not outlive the code it runs.
UdpsEngine::~UdpsEngine() {
    qvudps_uninit();
    qv_thread_mutex_destroy(&lock_);
}

int UdpsEngine::refuse(const char* message) {
    lastError_.recordPlain(message);
    return -1;
}

int UdpsEngine::qvudps_init() {
    QvLock lock(lock_);
    // Every call drops the registered callbacks, so clients register theirs after qvudps_init.
    callbacks_ = {};
    if (worker_ != nullptr && workerEnded_) reapWorker();  // stopped earlier, not joined then
    // Both tests are needed: while qvudps_uninit waits for the join, worker_ is already null, but
    // initialised_ stays true until work() ends.
    if (initialised_ || worker_ != nullptr) return refuse("Init already run");

    if (qv_sem_init(&wake_) != 0) {
        lastError_.recordSystem("Semaphore init failed");
        return -1;
    }
    config_ = currentConfig();
    searchKey_ = defaultSearchKey(config_);
    control_ = std::make_shared<UdpsJobControl>();
    searchRequested_ = setupRequested_ = false;
    searchFinished_ = setupFinished_ = workerIdle_ = true;
    workerEnded_ = false;
    // The worker's first step takes lock_, so it waits until this call returns. It then finds
    // control_ and wake_ in place, and cannot clear initialised_ before it is set below.
    worker_ = qv_thread_start(&UdpsEngine::workerMain);
    if (worker_ == nullptr) {
        qv_sem_destroy(&wake_);
        wake_ = nullptr;
        lastError_.recordKeepingSystemCode("Thread create failed");
        return -1;
    }
    initialised_ = true;
    return 0;
}

int UdpsEngine::qvudps_uninit() {
    qv_thread_t worker = nullptr;
    qv_sem_t wake = nullptr;
    {
        QvLock lock(lock_);
        cursor_ = 0;
        searchRequested_ = setupRequested_ = false;
        setupFinished_ = true;
        workerIdle_ = true;
        searchClient_ = setupClient_ = nullptr;
        if (worker_ == nullptr) return 0;
        // The stop is raised before the post; a worker woken the other way round could see no stop
        // and go back to waiting.
        control_->requestStop();
        qv_sem_post(&wake_);
        // Taken out while this call waits for them, so no other call joins or frees them too.
        worker = std::exchange(worker_, nullptr);
        // The worker waits on its own copy of this handle, so clearing the member does not disturb
        // it.
        wake = std::exchange(wake_, nullptr);
    }
    // Outside the lock: the worker's last report needs it. From the worker itself (a callback)
    // the join answers at once, and the next qvudps_init reaps the worker.
    const bool ended = qv_thread_join_for(worker, kJoinMs) == 0;
    QvLock lock(lock_);
    // The semaphore may be destroyed only once the worker has ended, since the worker may still
    // wait on it. After a join that timed out, both handles go back into the members for a later
    // call, unless a new worker has taken their place.
    if (ended) {
        qv_sem_destroy(&wake);
    } else if (worker_ == nullptr) {
        worker_ = worker;
        wake_ = wake;
    }
    return 0;
}

// Called with the lock held and only when workerEnded_ is set. work() sets that flag in its last
// hold of the lock, so the join does not wait for a thread that needs the lock.
void UdpsEngine::reapWorker() {
    qv_thread_join_for(worker_, kJoinMs);
    worker_ = nullptr;
    qv_sem_destroy(&wake_);
    wake_ = nullptr;
}

int UdpsEngine::wakeWorker() {
    if (qv_sem_post(&wake_) == 0) return 0;
    // The semaphore holds one signal: when it is already given, the worker wakes anyway and
    // serves every request pending then, this one included.
    if (errno == EOVERFLOW) return 0;
    lastError_.recordSystem("Semaphore post failed");
    return -1;
}

int UdpsEngine::qvudps_search(int readNames, void* client) {
    {
        QvLock lock(lock_);
        readNames_ = readNames;
        // A false workerIdle_ means a job is running; a false searchFinished_ means a search is
        // recorded but not yet taken up. A waiting setup does not block a search, so one job can
        // serve both.
        if (!workerIdle_) return refuse("Action not success");
        if (!searchFinished_) return refuse("Search already run");
        cursor_ = 0;
        // With cursor and count both 0, qvudps_record answers -1 until the count rises, so results
        // of the previous search are out of reach.
        table_.count = 0;
        searchFinished_ = false;
        searchRequested_ = true;
        searchClient_ = client;
        return wakeWorker();
    }
}

int UdpsEngine::qvudps_setup(const qvudps_module* record, int readNames, void* client) {
    {
        QvLock lock(lock_);
        readNames_ = readNames;
        if (!workerIdle_) return refuse("Action not success");
        if (!setupFinished_) return refuse("Setup already run");
        setupRequested_ = true;
        setupClient_ = client;
        // The record is copied, so the caller may reuse its own after the call; it must not be
        // null.
        pendingSetup_ = *record;
        setupFinished_ = false;
        return wakeWorker();
    }
}

int UdpsEngine::qvudps_record(qvudps_module** record) {
    const int index = cursor_.load();
    // With a count of 2, successive calls give records 0 and 1, then -1 with the cursor left at 2.
    // The pointer handed out leads into table_, which the next search reuses; qvudps_record_copy
    // gives the caller its own copy.
    if (index >= table_.count.load() || index >= MAX_MODULES) return -1;
    *record = &table_.records[static_cast<std::size_t>(index)];
    cursor_ = index + 1;
    return 0;
}

int UdpsEngine::qvudps_record_copy(qvudps_module* record) {
    qvudps_module* found = nullptr;
    if (qvudps_record(&found) != 0) return -1;
    *record = *found;
    return 0;
}

void UdpsEngine::qvudps_rewind() { cursor_ = 0; }

int UdpsEngine::qvudps_search_finish() {
    QvLock lock(lock_);
    return searchFinished_ ? 0 : -1;
}

int UdpsEngine::qvudps_setup_finish() {
    QvLock lock(lock_);
    return setupFinished_ ? 0 : -1;
}

int UdpsEngine::qvudps_count() const { return table_.count.load(); }

int UdpsEngine::qvudps_error(qv_last_error* error) {
    if (error != nullptr) *error = lastError_.snapshot();
    return 0;
}

void UdpsEngine::qvudps_error_print() {
    const qv_last_error record = lastError_.snapshot();
    // The precision limits each read to the field size, so a text that fills its field needs no
    // terminator.
    std::printf("%.*s (%i): %.*s\n", QV_ERROR_TEXT_SIZE, record.sdk_text, record.sys_code, QV_ERROR_TEXT_SIZE,
                record.sys_text);
    std::fflush(stdout);
}

int UdpsEngine::qvudps_callback(const qvudps_callbacks* callbacks) {
    QvLock lock(lock_);
    callbacks_ = callbacks != nullptr ? *callbacks : qvudps_callbacks{};
    return 0;
}

int UdpsEngine::qvudps_clr_ptr(void* client) {
    QvLock lock(lock_);
    // Callbacks run under the same lock, so a call from another thread returns only after a
    // running callback has ended, and later reports pass null for this client.
    if (searchClient_ == client) searchClient_ = nullptr;
    if (setupClient_ == client) setupClient_ = nullptr;
    return 0;
}

void UdpsEngine::qvudps_set_tea_keys(std::uint32_t k0, std::uint32_t k1, std::uint32_t k2, std::uint32_t k3) {
    QvLock lock(lock_);
    // Leaves delta alone. qvudps_init overwrites the search key, so keys set before it are lost; a
    // running job keeps the copy it began with.
    searchKey_.k0 = k0;
    searchKey_.k1 = k1;
    searchKey_.k2 = k2;
    searchKey_.k3 = k3;
}

void UdpsEngine::qvudps_set_setup_tea_keys(std::uint32_t k0, std::uint32_t k1, std::uint32_t k2, std::uint32_t k3) {
    QvLock lock(lock_);
    // Sets delta too, because qvudps_init does not fill the setup key.
    setupKey_ = {k0, k1, k2, k3, kTeaDelta};
}

// ---- The worker ----

void UdpsEngine::workerMain(void*) { instance().work(); }

void UdpsEngine::work() {
    std::shared_ptr<UdpsJobControl> control;
    qv_sem_t wake;
    {
        QvLock lock(lock_);
        // The shared copy keeps the control alive for this worker even if a later qvudps_init
        // replaces control_.
        control = control_;
        wake = wake_;
    }
    while (!control->stopping()) {
        if (qv_sem_wait(&wake) != 0) {
            lastError_.recordSystem("Semaphore wait failed");
            continue;
        }
        if (control->stopping()) break;
        Pending job;
        {
            // The requests this job serves; any later one is refused while the job runs.
            QvLock lock(lock_);
            job = {searchRequested_, setupRequested_};
            // A signal can outlive its request: a setup posted after the worker woke but before it
            // read the flags is served at once, and its signal then causes one empty wake.
            if (!job.search && !job.setup) continue;
            workerIdle_ = false;
        }
        runJob(job);
    }
    QvLock lock(lock_);
    workerIdle_ = true;
    workerEnded_ = true;
    initialised_ = false;
}

void UdpsEngine::runJob(const Pending& job) {
    UdpsConfig config;
    qvudps_tea_key searchKey;
    qvudps_tea_key setupKey;
    qvudps_module setup;
    bool readNames;
    std::shared_ptr<UdpsJobControl> control;
    {
        // Everything the job uses is copied in one hold, so the network work below runs unlocked
        // and later key changes do not reach it.
        QvLock lock(lock_);
        config = config_;
        searchKey = searchKey_;
        setupKey = setupKey_;
        setup = pendingSetup_;
        readNames = readNames_ != 0;
        control = control_;
    }

    UdpsJob udp(config, lastError_, control.get());
    if (udp.qvudps_open_socket() != 0) {
        reportFailed(job.search, job.setup);
        return;
    }
    if (job.search) {
        if (udp.sendSearchQuery() != 0 || udp.qvudps_receive_replies(table_, searchKey, readNames) != 0) {
            // A failed search also ends a setup taken up with it: that setup is not sent, and its
            // error callback is called.
            reportFailed(true, job.setup);
            return;
        }
        QvLock lock(lock_);
        searchRequested_ = false;
        searchFinished_ = true;
        // With a setup still to run the worker stays busy, so a request made from the search
        // callback is then refused.
        if (!job.setup) workerIdle_ = true;
        if (callbacks_.cb_search_done != nullptr) callbacks_.cb_search_done(searchClient_);
    }
    if (job.setup) {
        if (udp.qvudps_send_setup(table_, setup, searchKey, setupKey, readNames) != 0) {
            reportFailed(false, true);
            return;
        }
        QvLock lock(lock_);
        setupRequested_ = false;
        setupFinished_ = true;
        // The flags change before the callback, so a new request made inside it is accepted.
        workerIdle_ = true;
        if (callbacks_.cb_setup_done != nullptr) callbacks_.cb_setup_done(setupClient_);
    }
}

void UdpsEngine::reportFailed(bool search, bool setup) {
    QvLock lock(lock_);
    // Taken once, before any callback, so a request refused inside the first callback cannot
    // change the error given to the second.
    qv_last_error record = lastError_.snapshot();
    workerIdle_ = true;
    if (search) {
        searchRequested_ = false;
        searchFinished_ = true;
        if (callbacks_.cb_search_error != nullptr) callbacks_.cb_search_error(searchClient_, &record);
    }
    if (setup) {
        setupRequested_ = false;
        setupFinished_ = true;
        if (callbacks_.cb_setup_error != nullptr) callbacks_.cb_setup_error(setupClient_, &record);
    }
}

}  // namespace lorvik
