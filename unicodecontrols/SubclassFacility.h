// The window subclassing facility that the text box and the label each embed: a control (the
// owner) subclasses a window of its process, names the messages it wants to see before and after
// the window's previous procedure, and receives each of them in one of its message routines,
// where it may swallow the message (Handled), set the window procedure's result (Result) or let
// it pass.
//
// Per subclassed window the facility keeps a block: the owner's routine, two message tables of
// up to MSG_ENTRIES entries each (or ALL_MESSAGES), a user value, a nesting count of the calls in
// progress and a stop state. The block stands in the window's subclass chain
// (platform::addSubclass, closures only: no generated code). It retires when the owner stops it
// or the window goes (WM_NCDESTROY), but only once no call of it is in progress: then it leaves
// the chain, and 100 ms later a window-less timer releases it, after which its registry entry
// leads nowhere. Owners name their routines by ordinal: the owner lists its message routines in
// order, ordinal 1 being the last of them, ordinal 2 the one before.
//
// A block holds its owner without keeping it alive: when the owner has gone without stopping its
// subclasses, the block notices before it would call a routine that no longer exists, stops (and,
// for destroy-with-owner, destroys the window).
//
// Refusals are reported with zReport: an event-log entry ("BVtext.ssc_Subclass: Invalid window
// handle") and a message box titled "Error in BVtext.ssc_Subclass". User-interface thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/WinTypes.h"

namespace tessary {

constexpr LONG MSG_ENTRIES = 32;
constexpr LONG ALL_MESSAGES = -1;
constexpr LONG CALL_BEFORE = 1;
constexpr LONG CALL_AFTER = 2;
constexpr LONG CALL_BOTH = 3;

// Stop states of a block.
constexpr LONG kStopLive = 0;
constexpr LONG kStopAsked = 1;
constexpr LONG kStopCallbackGone = 0x82;
constexpr LONG kStopWindowGone = 0x8000;

// An owner's message routine: IsBefore, Handled (false on entry), Result, the message, and the
// user value stored with the window (a change persists).
using SubclassCallback = std::function<void(bool IsBefore, bool& Handled, LRESULT& Result, HWND hWnd, UINT uMsg,
                                            WPARAM wParam, LPARAM lParam, LONG& UserValue)>;

// One message table: a count (0 none, ALL_MESSAGES every message, 1..MSG_ENTRIES that many
// entries, where 0 marks a free one) and the entries.
struct MessageTable {
    LONG count = 0;
    std::array<LONG, MSG_ENTRIES> entries{};
    bool matches(UINT message) const;
};

struct SubclassBlock;

class SubclassFacility {
public:
    // `className` names the owner in reports ("BVtext"); `routines` are its message routines in
    // order (the last is ordinal 1).
    SubclassFacility(std::string className, std::vector<SubclassCallback> routines);
    ~SubclassFacility();
    SubclassFacility(const SubclassFacility&) = delete;
    SubclassFacility& operator=(const SubclassFacility&) = delete;

    // Starts the subclass of `hWnd` calling the owner's routine `ordinal` (the owner: `owner`, or
    // this facility's own when null). With wantUnicode, it comes back as whether the window is a
    // Unicode window. False (reported) when refused.
    bool ssc_Subclass(HWND hWnd, LONG userValue, LONG ordinal, SubclassFacility* owner, bool& wantUnicode,
                      bool destroyWithOwner);
    void ssc_WatchMessages(HWND hWnd, LONG when, std::initializer_list<LONG> messages);
    void ssc_UnwatchMessages(HWND hWnd, LONG when, std::initializer_list<LONG> messages);
    // Retires the window's block and removes its registry entry; a window without an entry
    // raises error 5 (invalid procedure call or argument), unless the handle is 0.
    void ssc_Stop(HWND hWnd);
    void ssc_StopAll();
    LRESULT ssc_PassToPrevious(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    LONG ssc_GetUserValue(HWND hWnd);
    void ssc_SetUserValue(HWND hWnd, LONG value);

    const std::string& className() const { return className_; }
    // Blocks of this thread not yet released (for tests).
    static int blocksAlive();

private:
    friend struct SubclassBlock;

    std::shared_ptr<SubclassBlock> zMap_VFunction(HWND hWnd, bool suppressMessages);
    std::optional<SubclassCallback> zFindCallback(SubclassFacility& owner, LONG ordinal) const;
    bool zAddMsg(LONG message, MessageTable& table);
    static void zRemoveMsg(LONG message, MessageTable& table);
    void zRetire(HWND hWnd);
    void zRetireAll();
    void zReport(const std::string& procedure, const std::string& message) const;

    std::string className_;
    std::vector<SubclassCallback> routines_;
    // Lives as long as the owner: blocks hold it weakly to know whether their routine still exists.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    // Windows in the order they were subclassed; made at the first registration.
    std::optional<std::vector<std::pair<HWND, std::weak_ptr<SubclassBlock>>>> registry_;
};

// The application event log where reports go: the system log unless a test captures it.
class EventLogCapture {
public:
    EventLogCapture();
    ~EventLogCapture();
    EventLogCapture(const EventLogCapture&) = delete;
    EventLogCapture& operator=(const EventLogCapture&) = delete;
    const std::vector<std::string>& entries() const { return entries_; }
    void add(std::string entry) { entries_.push_back(std::move(entry)); }

private:
    EventLogCapture* previous_;
    std::vector<std::string> entries_;
};

// Writes an error entry (type 1) to the application event log.
void writeEventLogError(const std::string& text);

}  // namespace tessary
