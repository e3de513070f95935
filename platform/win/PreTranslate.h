// Looking at a message before the loop translates and dispatches it.
//
// The thread's loops (MessageLoop::run, DoEvents, pumpUntil) offer every message they retrieve
// to the thread's pre-translate filters, newest first, before TranslateMessage and
// DispatchMessage. A filter that answers true has handled the message: it is neither translated
// nor dispatched. This is how the active control sees a key before the form does (its
// accelerator handling), in place of the platform's message hooks. A loop of one's own that calls
// GetMessage offers its messages with preTranslateMessage. Owner thread only.
#pragma once

#include "platform/win/Messages.h"

#include <functional>

namespace platform {

using PreTranslateFilter = std::function<bool(MSG& msg)>;

// Installs the filter for as long as the object lives.
class PreTranslateHook {
public:
    explicit PreTranslateHook(PreTranslateFilter filter);
    ~PreTranslateHook();
    PreTranslateHook(const PreTranslateHook&) = delete;
    PreTranslateHook& operator=(const PreTranslateHook&) = delete;

private:
    int id_ = 0;
};

// Offers the message to the calling thread's filters; true when one of them handled it.
bool preTranslateMessage(MSG& msg);

namespace detail {

// The calling thread's filters as its loops see them. A loop that retrieves many messages fetches
// them once and offers each message through them: every look into a shared library's
// thread-local storage costs a call.
struct ThreadFilters;
ThreadFilters& threadFilters();
bool preTranslateMessage(ThreadFilters& filters, MSG& msg);

}  // namespace detail

}  // namespace platform
