// The window subclassing facility (SubclassFacility.h): blocks, their window procedure,
// retirement and release, the message tables, the registry and the reports.
#include "unicodecontrols/SubclassFacility.h"

#include <syslog.h>

#include <algorithm>
#include <new>
#include <unordered_map>

#include "platform/forms/MsgBox.h"
#include "platform/runtime/VbError.h"
#include "platform/thread/LastError.h"
#include "platform/thread/Thread.h"
#include "platform/win/Subclass.h"
#include "platform/win/Timers.h"
#include "platform/win/Window.h"

namespace tessary {

namespace {

constexpr UINT kReleaseDelayMs = 100;

// Counted per thread, so a block has to be destroyed on the thread that made it for the count to
// balance.
thread_local int liveBlocks = 0;
thread_local EventLogCapture* eventLogCapture = nullptr;

// Released blocks wait here, by their timer's id, until the timer frees them.
thread_local std::unordered_map<UINT_PTR, std::shared_ptr<SubclassBlock>> pendingReleases;

// Declared ahead because finishCall hands it to SetTimer, while its body needs the complete
// SubclassBlock.
void releaseRoutine(HWND, UINT, UINT_PTR id, DWORD);

}  // namespace

bool MessageTable::matches(UINT message) const {
    // ALL_MESSAGES is -1, with which the loop below would not run at all, so it is tested first.
    if (count == ALL_MESSAGES) return true;
    for (LONG i = 0; i < count && i < MSG_ENTRIES; ++i)
        if (entries[static_cast<std::size_t>(i)] == static_cast<LONG>(message)) return true;
    return false;
}

// One subclassed window: what the block's machine code held, as members.
struct SubclassBlock : std::enable_shared_from_this<SubclassBlock> {
    SubclassBlock() { ++liveBlocks; }
    ~SubclassBlock() { --liveBlocks; }

    int nesting = 0;           // calls of the window procedure in progress
    LONG stopState = kStopLive;
    HWND hwnd = nullptr;
    bool unicode = false;      // the previous procedure is called as a Unicode one
    // Watches the owner's alive_ token; it expires when the owning facility is destroyed, even if
    // nobody stopped the block.
    std::weak_ptr<int> ownerAlive;
    SubclassCallback callback;
    MessageTable before;
    MessageTable after;
    LONG userValue = 0;
    bool destroyWithOwner = false;
    // Nonzero while a release is pending; it is then also the block's key in pendingReleases.
    UINT_PTR releaseTimer = 0;
    UINT_PTR subclassId = 0;   // the block's place in the window's subclass chain

    // A live block runs the before routine, the previous procedure and the after routine in that
    // order. A stopped one just passes the message on, and the guard's finishCall then takes it
    // out of the chain.
    LRESULT windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        ++nesting;
        // A destructor does the closing steps so that they run on each early return below and also
        // when a routine throws; otherwise nesting would stay too high and the block could never
        // retire.
        struct Finish {
            SubclassBlock& block;
            UINT message;
            ~Finish() { block.finishCall(message); }
        } finish{*this, message};

        LRESULT result = 0;
        bool handled = false;
        if (stopState != kStopLive) return callPrevious(window, message, wParam, lParam);
        if (ownerAlive.expired()) {
            // Setting the state is enough here: finishCall sees it once the outermost call ends
            // and does the removal.
            stopState = kStopCallbackGone;
            return callPrevious(window, message, wParam, lParam);
        }
        if (before.matches(message)) {
            const SubclassCallback routine = callback;  // the owner may stop the block inside
            routine(true, handled, result, window, message, wParam, lParam, userValue);
        }
        // A swallowed message returns the routine's own result; neither the previous procedure nor
        // the after routine sees it.
        if (handled) return result;
        result = callPrevious(window, message, wParam, lParam);
        // The owner is checked again because the before routine or the previous procedure may have
        // destroyed it. If the block was merely stopped meanwhile, zRetire has set the table's
        // count to 0, so matches answers false.
        if (after.matches(message) && !ownerAlive.expired()) {
            const SubclassCallback routine = callback;
            routine(false, handled, result, window, message, wParam, lParam, userValue);
        }
        return result;
    }

    LRESULT callPrevious(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        // A block being called is still in use, so a pending release is called off; finishCall
        // arms a new one when the outermost call ends.
        if (releaseTimer != 0) {
            KillTimer(nullptr, releaseTimer);
            pendingReleases.erase(releaseTimer);
            releaseTimer = 0;
        }
        return DefSubclassProc(window, message, wParam, lParam);
    }

    // Steps after every call: WM_NCDESTROY ends the window's subclass; the outermost call of a
    // stopped block puts the previous procedure back and arms the release.
    void finishCall(UINT message) {
        --nesting;
        // This replaces a stop state set earlier in the same call, so the DestroyWindow below is
        // not reached for a window that is already being destroyed.
        if (message == WM_NCDESTROY) stopState = kStopWindowGone;
        if (nesting != 0 || stopState == kStopLive) return;
        // The registry holds the block weakly, so removing the subclass may drop the closure with
        // the last strong reference. This one keeps the members valid to the end of the function.
        const auto self = shared_from_this();
        platform::removeSubclass(hwnd, subclassId);
        if (stopState == kStopCallbackGone && destroyWithOwner && IsWindow(hwnd)) DestroyWindow(hwnd);
        // One timer at a time is enough. If SetTimer fails, nothing is stored and the block is not
        // kept waiting.
        if (releaseTimer == 0) {
            releaseTimer = SetTimer(nullptr, 0, kReleaseDelayMs, &releaseRoutine);
            if (releaseTimer != 0) pendingReleases[releaseTimer] = self;
        }
    }
};

namespace {

void releaseRoutine(HWND, UINT, UINT_PTR id, DWORD) {
    // A timer set with SetTimer repeats until killed, and this release has to happen once.
    KillTimer(nullptr, id);
    const auto found = pendingReleases.find(id);
    if (found == pendingReleases.end()) return;
    const std::shared_ptr<SubclassBlock> block = found->second;
    block->releaseTimer = 0;
    pendingReleases.erase(found);
    // The block goes with the last reference: this one, unless a call is still running.
}

}  // namespace

// ---- The facility -------------------------------------------------------------------------------

SubclassFacility::SubclassFacility(std::string className, std::vector<SubclassCallback> routines)
    : className_(std::move(className)), routines_(std::move(routines)) {}

// The blocks are not stopped here. Each finds its token expired at its next message and retires by
// itself.
SubclassFacility::~SubclassFacility() { alive_.reset(); }

int SubclassFacility::blocksAlive() { return liveBlocks; }

// The checks run from the window to the registry, and the first that fails reports and returns
// before anything is registered. The registry entry is then made ahead of the chain entry and
// taken back if the chain refuses.
bool SubclassFacility::ssc_Subclass(HWND hWnd, LONG userValue, LONG ordinal, SubclassFacility* owner,
                                    bool& wantUnicode, bool destroyWithOwner) {
    static const char* const procedure = "ssc_Subclass";
    if (!IsWindow(hWnd)) {
        zReport(procedure, "Invalid window handle");
        return false;
    }
    DWORD process = 0;
    GetWindowThreadProcessId(hWnd, &process);
    if (process != GetCurrentProcessId()) {
        zReport(procedure, "Window handle belongs to another process");
        return false;
    }
    // A different owner supplies the routine and the alive token, but the registry entry stays
    // with this facility, so later watch and stop calls must come here.
    SubclassFacility& routinesOwner = owner ? *owner : *this;
    std::optional<SubclassCallback> callback = zFindCallback(routinesOwner, ordinal);
    if (!callback) {
        zReport(procedure, "Callback method not found");
        return false;
    }
    std::shared_ptr<SubclassBlock> block;
    try {
        block = std::make_shared<SubclassBlock>();
    } catch (const std::bad_alloc&) {
        zReport(procedure, "VirtualAlloc failed, error: " + std::to_string(ERROR_NOT_ENOUGH_MEMORY));
        return false;
    }
    if (!registry_) registry_.emplace();
    // One block per window within this facility; the registries of other facilities are not
    // consulted.
    const bool registered = std::any_of(registry_->begin(), registry_->end(),
                                        [hWnd](const auto& entry) { return entry.first == hWnd; });
    if (registered) {
        zReport(procedure, "Window handle is already subclassed");
        return false;
    }
    registry_->emplace_back(hWnd, block);

    block->hwnd = hWnd;
    block->ownerAlive = routinesOwner.alive_;
    block->callback = std::move(*callback);
    block->userValue = userValue;
    block->destroyWithOwner = destroyWithOwner;
    if (wantUnicode) wantUnicode = IsWindowUnicode(hWnd) != FALSE;
    block->unicode = wantUnicode;

    // This captured reference is what keeps the block alive while it stands in the chain, since
    // the registry entry is weak.
    const std::shared_ptr<SubclassBlock> held = block;
    const UINT_PTR id = platform::addSubclass(hWnd, [held](HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        return held->windowProcedure(window, message, wParam, lParam);
    });
    if (id == 0) {
        // Read before anything else, as later calls may overwrite the thread's last error.
        const DWORD error = GetLastError();
        // Without this, a later attempt on the same window would be refused as already subclassed.
        std::erase_if(*registry_, [hWnd](const auto& entry) { return entry.first == hWnd; });
        zReport(procedure, "SetWindowLong failed, error #" + std::to_string(error));
        return false;
    }
    block->subclassId = id;
    return true;
}

std::optional<SubclassCallback> SubclassFacility::zFindCallback(SubclassFacility& owner, LONG ordinal) const {
    const auto count = static_cast<LONG>(owner.routines_.size());
    if (ordinal < 1 || ordinal > count) return std::nullopt;
    // Counts back from the end: with three routines, ordinal 1 gives index 2 and ordinal 3 gives
    // index 0.
    const SubclassCallback& routine = owner.routines_[static_cast<std::size_t>(count - ordinal)];
    if (!routine) return std::nullopt;
    return routine;
}

void SubclassFacility::ssc_WatchMessages(HWND hWnd, LONG when, std::initializer_list<LONG> messages) {
    const auto block = zMap_VFunction(hWnd, false);
    if (!block) return;
    for (LONG message : messages) {
        // A full table clears its bit in when, so the overflow is reported once per call and the
        // remaining messages skip that table while the other one still takes them.
        if ((when & CALL_BEFORE) && !zAddMsg(message, block->before)) when &= ~CALL_BEFORE;
        if ((when & CALL_AFTER) && !zAddMsg(message, block->after)) when &= ~CALL_AFTER;
    }
}

void SubclassFacility::ssc_UnwatchMessages(HWND hWnd, LONG when, std::initializer_list<LONG> messages) {
    const auto block = zMap_VFunction(hWnd, false);
    if (!block) return;
    for (LONG message : messages) {
        if (when & CALL_BEFORE) zRemoveMsg(message, block->before);
        if (when & CALL_AFTER) zRemoveMsg(message, block->after);
    }
}

bool SubclassFacility::zAddMsg(LONG message, MessageTable& table) {
    if (message == ALL_MESSAGES) {
        table.count = ALL_MESSAGES;
        return true;
    }
    // A specific message added to a table set to ALL_MESSAGES starts the list afresh: it lands in
    // entry 0 and count becomes 1, which narrows the watch to that message.
    const LONG used = table.count == ALL_MESSAGES ? 0 : table.count;
    for (LONG i = 0; i < used; ++i) {
        LONG& entry = table.entries[static_cast<std::size_t>(i)];
        if (entry == 0 || entry == message) {
            entry = message;  // a free entry is taken, a present one stays
            return true;
        }
    }
    const LONG next = used + 1;
    // With 32 entries in use and none free, next is 33 and the message is refused, leaving the
    // table as it was.
    if (next > MSG_ENTRIES) {
        zReport("zAddMsg",
                "Message table overflow. Either increase the value of Const MSG_ENTRIES or use ALL_MESSAGES "
                "instead of specific message values");
        return false;
    }
    table.entries[static_cast<std::size_t>(next - 1)] = message;
    table.count = next;
    return true;
}

void SubclassFacility::zRemoveMsg(LONG message, MessageTable& table) {
    if (message == ALL_MESSAGES) {
        table.count = 0;
        return;
    }
    // The count stays as it is, so later entries keep their places: 15, 20, 5 without 20 becomes
    // 15, 0, 5, still counted as 3. With ALL_MESSAGES set the loop does not run, so one message
    // cannot be excepted.
    for (LONG i = 0; i < table.count && i < MSG_ENTRIES; ++i) {
        LONG& entry = table.entries[static_cast<std::size_t>(i)];
        if (entry == message) {
            entry = 0;
            return;
        }
    }
}

void SubclassFacility::ssc_Stop(HWND hWnd) { zRetire(hWnd); }

void SubclassFacility::ssc_StopAll() { zRetireAll(); }

LRESULT SubclassFacility::ssc_PassToPrevious(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    const auto block = zMap_VFunction(hWnd, false);
    // Without a live block the message goes nowhere and the answer is 0, which a caller cannot
    // tell from a real result of 0.
    if (!block) return 0;
    return platform::callBehindSubclass(hWnd, block->subclassId, uMsg, wParam, lParam);
}

LONG SubclassFacility::ssc_GetUserValue(HWND hWnd) {
    const auto block = zMap_VFunction(hWnd, false);
    return block ? block->userValue : 0;
}

void SubclassFacility::ssc_SetUserValue(HWND hWnd, LONG value) {
    if (const auto block = zMap_VFunction(hWnd, false)) block->userValue = value;
}

// Null has several causes. A registry never made is reported even with suppressMessages, an
// emptied one is silent, and an unknown window is reported unless suppressed.
std::shared_ptr<SubclassBlock> SubclassFacility::zMap_VFunction(HWND hWnd, bool suppressMessages) {
    if (!registry_) {
        zReport("zMap_VFunction", "Thunk hasn't been initialized");
        return nullptr;
    }
    if (registry_->empty()) return nullptr;
    const auto entry = std::find_if(registry_->begin(), registry_->end(),
                                    [hWnd](const auto& e) { return e.first == hWnd; });
    if (entry == registry_->end()) {
        if (!suppressMessages) zReport("zMap_VFunction", "Thunk type for 0 does not exist");
        return nullptr;
    }
    return entry->second.lock();  // null once the block has released itself
}

// Marks the block and forgets the window, but leaves the chain alone. The block leaves it at the
// end of the call in progress or, when idle, after the next message it receives.
void SubclassFacility::zRetire(HWND hWnd) {
    if (const auto block = zMap_VFunction(hWnd, true)) {
        block->stopState = kStopAsked;
        // Emptying the tables also keeps the after routine from running in a call that is already
        // under way.
        block->before.count = 0;
        block->after.count = 0;
    }
    if (hWnd == nullptr) return;
    // Without a registry this is a blank iterator, so the test below must ask for the registry
    // before it compares.
    const auto entry = registry_ ? std::find_if(registry_->begin(), registry_->end(),
                                                [hWnd](const auto& e) { return e.first == hWnd; })
                                 : decltype(registry_->begin()){};
    if (!registry_ || entry == registry_->end()) platform::raiseError(platform::vberr::InvalidProcedureCall);
    registry_->erase(entry);
}

void SubclassFacility::zRetireAll() {
    if (!registry_) return;
    // Works on a copy because zRetire erases from the registry during the loop. Windows are
    // retired in reverse order, the last subclassed first.
    const auto entries = *registry_;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        const auto block = it->second.lock();
        if (!block) continue;
        zRetire(block->hwnd);
    }
    // Drops the entries of blocks that were already released, which the loop skipped. The registry
    // itself remains, so later lookups return null without a report.
    registry_->clear();
}

void SubclassFacility::zReport(const std::string& procedure, const std::string& message) const {
    // Logged first, so the entry exists while the message box is still waiting for an answer.
    writeEventLogError(className_ + "." + procedure + ": " + message);
    platform::forms::MsgBox(message + ".", platform::forms::vbExclamation | platform::forms::vbOKOnly,
                            "Error in " + className_ + "." + procedure);
}

// ---- The event log ------------------------------------------------------------------------------

EventLogCapture::EventLogCapture() : previous_(eventLogCapture) { eventLogCapture = this; }

// Captures nest like a stack and must end in reverse order of their making, or the pointer would
// name one that is gone.
EventLogCapture::~EventLogCapture() { eventLogCapture = previous_; }

void writeEventLogError(const std::string& text) {
    // The innermost capture on this thread takes the text, and nothing reaches the system log.
    if (eventLogCapture) {
        eventLogCapture->add(text);
        return;
    }
    ::openlog("Tessary", LOG_PID, LOG_USER);
    ::syslog(LOG_ERR, "%s", text.c_str());
    ::closelog();
}

}  // namespace tessary
