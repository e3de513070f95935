// The trap receiver: the exported qvsnmp_ functions and the receiver thread (QvSnmp.h).
//
// State lives in slot 0 (the only slot the family uses), guarded by the slot's lock: the
// last-error record, the reference count, the MIB folder, the receiver's address and port, the
// run state and the installed callbacks. Each start makes a receiver run (its thread, its stop
// flag and a wake-up descriptor); a stop flags the run and wakes its thread at once, and the
// run is kept until its thread has been joined, so a thread never outlives what it uses. Only
// one thread works inside net-snmp at a time (netSnmpLock); a new receiver opens its port only
// after the previous one, perhaps still handing over its last trap, has closed its session.
#include "deviceaccess/SnmpTrapReceiver.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
#include <net-snmp/library/large_fd_set.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "deviceaccess/NetSnmpSetup.h"
#include "deviceaccess/ProcessLifetime.h"
#include "deviceaccess/QvSnmp.h"
#include "deviceaccess/SnmpTrapDecoder.h"
#include "deviceaccess/SnmpTrapPdu.h"
#include "deviceaccess/SnmpTrapTexts.h"
#include "deviceaccess/TrapRefusalLog.h"
#include "deviceaccess/common/QvThreads.h"
#include "platform/net/ReceiveQueue.h"

namespace ventrel {
namespace {

enum RunState : int { kStopped = 0, kStarting = -1, kRunning = 1 };

// One start of the receiver: what its thread works with.
struct ReceiverRun {
    qv_thread_t thread = nullptr;
    std::atomic<bool> stop{false};
    std::atomic<bool> failed{false};  // ended before its loop
    int wakeFd = -1;  // written by a stop, so the thread leaves its wait at once
    std::string transport;  // "udp:ADDRESS:PORT"
    std::string mibsDir;
    TrapPrintBuffer printBuffer;  // used by the thread inside net-snmp only
    TrapRefusalLog refusals;      // used by the thread only
    // Ready once this run's thread has closed its session and every earlier run has too.
    std::promise<void> endedPromise;
    std::shared_future<void> ended = endedPromise.get_future().share();
    // The run started before this one, whose thread may still hold the port: this run opens
    // its transport only after that one (and so every earlier one) has closed its session.
    std::shared_future<void> previous;

    ~ReceiverRun() {
        if (wakeFd >= 0) ::close(wakeFd);
    }
    void requestStop() {
        stop = true;
        const std::uint64_t one = 1;
        if (wakeFd >= 0) [[maybe_unused]] auto written = ::write(wakeFd, &one, sizeof one);
    }
};

struct Slot0 {
    std::mutex lock;
    qv_last_error error{};
    int references = -1;
    char mibsDir[QVSNMP_MIBS_DIR_MAX] = {};
    char address[QVSNMP_IP_SIZE] = {};
    int port = 0;
    std::atomic<int> runState{kStopped};
    qvsnmp_callbacks callbacks{};
    std::shared_ptr<ReceiverRun> current;              // the running or starting receiver
    std::shared_ptr<ReceiverRun> latest;               // the latest start, also once stopped
    std::vector<std::shared_ptr<ReceiverRun>> stopped;  // told to stop, not joined yet
};

// The slot lives for the process, so its lock is valid before the first qvsnmp_init and after
// the last qvsnmp_uninit.
Slot0& slot() { return processLifetime<Slot0>(); }

// Records the family's message with errno of this moment; the caller holds the slot's lock.
void recordError(Slot0& s, const char* message) { qv_error_record_message(&s.error, message, errno); }

int fail(const char* message) {
    Slot0& s = slot();
    const int sysCode = errno;
    std::lock_guard guard(s.lock);
    errno = sysCode;
    recordError(s, message);
    return -1;
}

void setDefaultMibsDir(Slot0& s) {
    const std::string folder = defaultMibsDir();
    // A default that does not fit the setting leaves it empty: objects then print as numbers.
    copyField(s.mibsDir, sizeof s.mibsDir, folder.size() < QVSNMP_MIBS_DIR_MAX - 1 ? folder.c_str() : "");
}

// Tells the current run to stop and keeps it for joining; the caller holds the slot's lock.
void stopCurrent(Slot0& s) {
    s.runState = kStopped;
    std::memset(s.address, 0, sizeof s.address);
    if (s.current) {
        s.current->requestStop();
        s.stopped.push_back(std::move(s.current));
    }
}

// ---- The receiver thread and its two net-snmp hooks ----

// Sender of the datagram being parsed, and the decoder's records: the receiver thread's own,
// used under netSnmpLock.
char sourceAddress[QVSNMP_IP_SIZE] = {};
std::int32_t sourcePort = 0;

SnmpTrapDecoder& decoder() { return processLifetime<SnmpTrapDecoder>(); }

// The run whose thread is in net-snmp now (set by that thread while it holds netSnmpLock around
// a read).
ReceiverRun* currentRun = nullptr;
TrapPrintBuffer& printBuffer() { return currentRun->printBuffer; }

int sourceAddressHook(netsnmp_session*, netsnmp_transport* transport, void* opaque, int length) {
    if (transport != nullptr && transport->f_fmtaddr != nullptr) {
        char* text = transport->f_fmtaddr(transport, opaque, length);
        if (text != nullptr) {
            qvsnmp_sender_from_text(text, sourceAddress, &sourcePort);
            std::free(text);
        }
    }
    return 1;
}

// A datagram that is not a trap the receiver takes is dropped and told on standard output, where
// the receiver thread's other failures go: who sent it and why it was refused, the first at once
// and the rest summarised (TrapRefusalLog.h).
void reportDropped(const char* reason) { currentRun->refusals.refused(sourceAddress, sourcePort, reason); }

int decodeTrapHook(netsnmp_session* session, netsnmp_pdu* pdu, int result) {
    if (result != SNMPERR_SUCCESS || pdu == nullptr) {
        reportDropped(snmp_api_errstring(session != nullptr ? session->s_snmp_errno : SNMPERR_GENERR));
        return 1;
    }
    if (const char* refusal = trapRefusal(*pdu)) {
        reportDropped(refusal);
        return 1;
    }
    qvsnmp_callbacks callbacks;
    {
        Slot0& s = slot();
        std::lock_guard guard(s.lock);
        callbacks = s.callbacks;
    }
    decodeTrapPdu(decoder(), printBuffer(), *pdu, sourceAddress, sourcePort, callbacks);
    return 1;
}

// Opens the transport and the session and loads the MIB modules; null on failure.
void* openSession(ReceiverRun& run) {
    startNetSnmp(run.mibsDir);
    netsnmp_transport* transport = netsnmp_tdomain_transport(run.transport.c_str(), 1, "udp");
    if (transport == nullptr) {
        std::printf("transport failure\n");
        std::fflush(stdout);
        return nullptr;
    }
    netsnmp_session session;
    snmp_sess_init(&session);
    // Version 1 and 2c traps are taken (version 3 is switched off in NetSnmpSetup).
    session.version = SNMP_DEFAULT_VERSION;
    session.callback_magic = transport;
    session.authenticator = nullptr;
    void* handle = snmp_sess_add(&session, transport, sourceAddressHook, decodeTrapHook);  // closes it on failure
    if (handle == nullptr) {
        std::printf("sess_handle failure\n");
        std::fflush(stdout);
        return nullptr;
    }
    if (!run.mibsDir.empty()) {
        add_mibdir(run.mibsDir.c_str());
        read_all_mibs();
    }
    return handle;
}

// Lets net-snmp read and parse the datagram waiting on the socket; the hooks do the rest.
void readOne(void* handle, int socket) {
    netsnmp_large_fd_set readable;
    netsnmp_large_fd_set_init(&readable, socket + 1);
    NETSNMP_LARGE_FD_SET(socket, &readable);
    snmp_sess_read2(handle, &readable);
    netsnmp_large_fd_set_cleanup(&readable);
}

// Waits until the earlier runs have closed their sessions; false when this run is stopped first.
bool awaitPrevious(ReceiverRun& run) {
    if (!run.previous.valid()) return !run.stop;
    while (run.previous.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        if (run.stop) return false;
    }
    return !run.stop;
}

void receiverThread(void* argument) {
    ReceiverRun& run = *static_cast<ReceiverRun*>(argument);
    // Whichever way the thread ends, its run counts as ended only when the earlier ones are.
    struct EndSignal {
        ReceiverRun& run;
        ~EndSignal() {
            if (run.previous.valid()) run.previous.wait();
            run.endedPromise.set_value();
        }
    } endSignal{run};
    if (!awaitPrevious(run)) return;
    void* handle = nullptr;
    int socket = -1;
    {
        std::lock_guard net(netSnmpLock());
        handle = openSession(run);
        if (handle == nullptr) {
            run.failed = true;  // the run state stays "starting"
            return;
        }
        socket = snmp_sess_transport(handle)->sock;
    }
    // Room for a burst of traps; what the kernel still drops is counted and told.
    platform::net::enlargeReceiveQueue(socket);
    {
        Slot0& s = slot();
        std::lock_guard guard(s.lock);
        if (s.current.get() == &run && !run.stop) s.runState = kRunning;
    }
    while (!run.stop) {
        pollfd fds[2] = {{socket, POLLIN, 0}, {run.wakeFd, POLLIN, 0}};
        const int ready = ::poll(fds, 2, 1000);
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0 || run.stop) {
            run.refusals.tick();
            continue;
        }
        if (fds[0].revents & (POLLIN | POLLERR)) {
            std::lock_guard net(netSnmpLock());
            currentRun = &run;
            readOne(handle, socket);
            currentRun = nullptr;
        }
        if (const auto dropped = platform::net::droppedDatagrams(socket)) run.refusals.kernelDrops(*dropped);
    }
    std::lock_guard net(netSnmpLock());
    if (const auto dropped = platform::net::droppedDatagrams(socket)) run.refusals.kernelDrops(*dropped);
    run.refusals.flush();
    snmp_sess_close(handle);
}

bool isDottedAddress(const char* text) {
    in_addr address{};
    return ::inet_pton(AF_INET, text, &address) == 1;
}

}  // namespace

thread_local int deferredJoins = 0;

DeferredJoins::DeferredJoins() { ++deferredJoins; }
DeferredJoins::~DeferredJoins() { --deferredJoins; }
bool DeferredJoins::active() { return deferredJoins > 0; }

bool receiverStartFailed() {
    Slot0& s = slot();
    std::lock_guard guard(s.lock);
    return s.current && s.current->failed;
}

int joinStoppedReceivers(int milliseconds) {
    if (deferredJoins > 0) milliseconds = 0;
    Slot0& s = slot();
    std::vector<std::shared_ptr<ReceiverRun>> runs;
    {
        std::lock_guard guard(s.lock);
        runs.swap(s.stopped);
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    std::vector<std::shared_ptr<ReceiverRun>> left;
    for (auto& run : runs) {
        const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (run->thread != nullptr && qv_thread_join_for(run->thread, std::max<int>(0, static_cast<int>(remaining.count()))) != 0) {
            left.push_back(std::move(run));  // still busy: kept, never freed under its thread
        }
    }
    std::lock_guard guard(s.lock);
    s.stopped.insert(s.stopped.end(), left.begin(), left.end());
    // The latest run, once stopped and ended, has nothing left to hand to a later one.
    if (s.latest && s.latest != s.current &&
        s.latest->ended.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
        s.latest.reset();
    }
    if (s.stopped.empty()) std::vector<std::shared_ptr<ReceiverRun>>().swap(s.stopped);  // nothing kept behind
    return s.stopped.empty() ? 0 : -1;
}

}  // namespace ventrel

using namespace ventrel;

extern "C" {

int qvsnmp_error(int slotNumber, qv_last_error* record) {
    if (slotNumber < 0 || slotNumber >= QVSNMP_SLOT_COUNT || record == nullptr) return -1;
    Slot0& s = slot();
    std::lock_guard guard(s.lock);
    // Slots other than 0 are never written: their records stay empty.
    *record = slotNumber == 0 ? s.error : qv_last_error{};
    return 0;
}

int qvsnmp_error_print(int slotNumber) {
    qv_last_error record{};
    if (qvsnmp_error(slotNumber, &record) != 0) return -1;
    const int printed = std::printf("%s (%i): %s\n", record.sdk_text, record.sys_code, record.sys_text);
    std::fflush(stdout);
    return printed;
}

int qvsnmp_set_mibs_dir(const char* mibsDir) {
    if (mibsDir == nullptr) return fail("p_mibs_dir == NULL");
    if (std::strlen(mibsDir) >= QVSNMP_MIBS_DIR_MAX - 1) return fail("strlen(p_mibs_dir) >= QVSNMP_MIBS_DIR_MAX - 1");
    Slot0& s = slot();
    std::lock_guard guard(s.lock);
    copyField(s.mibsDir, sizeof s.mibsDir, mibsDir);
    return 0;
}

int qvsnmp_get_mibs_dir(char* buffer) {
    if (buffer == nullptr) return -1;
    Slot0& s = slot();
    std::lock_guard guard(s.lock);
    std::memcpy(buffer, s.mibsDir, sizeof s.mibsDir);
    return 0;
}

int qvsnmp_init(void) {
    Slot0& s = slot();
    std::lock_guard guard(s.lock);
    if (++s.references != 0) return -1;
    setDefaultMibsDir(s);
    return 0;
}

int qvsnmp_uninit(void) {
    Slot0& s = slot();
    {
        std::lock_guard guard(s.lock);
        if (s.references == -1) return 0;
        if (s.references > 0) {
            --s.references;
            return -1;
        }
        s.references = -1;
        // The last holder leaves: no receiver thread may outlive the family.
        stopCurrent(s);
    }
    joinStoppedReceivers(QV_THREAD_JOIN_MS);
    return 0;
}

void qvsnmp_count_ref2zero(void) {
    Slot0& s = slot();
    std::lock_guard guard(s.lock);
    if (s.references > 0) s.references = 0;
}

int qvsnmp_close(int) { return 0; }

int qvsnmp_trap_recv_create_finish(void) {
    Slot0& s = slot();
    std::lock_guard guard(s.lock);
    return s.runState == kRunning ? 0 : -1;
}

int qvsnmp_trap_recv_create(const char* ip, int port) {
    if (ip == nullptr) ip = "";
    {
        const int sysCode = errno;  // the last error keeps the caller's errno
        joinStoppedReceivers(0);  // collects the threads of earlier stops that have ended meanwhile
        errno = sysCode;
    }
    if (std::strlen(ip) > 15) return fail("IP format wrong");
    Slot0& s = slot();
    std::unique_lock guard(s.lock);
    if (std::strcmp(ip, s.address) == 0) {
        recordError(s, "IP already connect");
        return -1;
    }
    if (s.runState != kStopped) {
        recordError(s, "ID already use");
        return -1;
    }
    // Only a dotted IPv4 address and a port 1-65535: the text becomes the address of a
    // net-snmp transport, where another form would name another kind of transport or a file.
    if (!isDottedAddress(ip) || port < 1 || port > 65535) {
        recordError(s, "IP format wrong");
        return -1;
    }
    auto run = std::make_shared<ReceiverRun>();
    run->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    run->transport = "udp:" + std::string(ip) + ":" + std::to_string(port);
    run->mibsDir = s.mibsDir;
    if (s.latest) run->previous = s.latest->ended;
    s.runState = kStarting;
    copyField(s.address, sizeof s.address, ip);
    s.port = port;
    if (run->wakeFd < 0) {
        recordError(s, "Thread creation failed");
        return -1;
    }
    // The run is in place before its thread starts, so the thread finds itself current.
    s.current = run;
    run->thread = qv_thread_start(receiverThread, run.get());
    if (run->thread == nullptr) {
        s.current.reset();
        run->endedPromise.set_value();
        recordError(s, "Thread creation failed");
        return -1;
    }
    s.latest = run;
    return 0;
}

int qvsnmp_trap_recv_destroy(void) {
    Slot0& s = slot();
    std::lock_guard guard(s.lock);
    stopCurrent(s);
    return 0;
}

int qvsnmp_clr_traps_callback(qvsnmp_callbacks* callbacks) {
    if (callbacks == nullptr) return -1;
    *callbacks = qvsnmp_callbacks{};
    return 0;
}

int qvsnmp_traps2callback(const qvsnmp_callbacks* callbacks) {
    Slot0& s = slot();
    std::lock_guard guard(s.lock);
    if (s.runState != kRunning) {
        recordError(s, "Thread not run");
        return -1;
    }
    if (callbacks == nullptr) {
        recordError(s, "p_callbacks == NULL");
        return -1;
    }
    s.callbacks = *callbacks;
    return 0;
}

}  // extern "C"
