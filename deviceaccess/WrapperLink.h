// What the wrapper classes of the engines (THalLogCustom, TIoXmlCustom) share: the link through
// which an engine's callbacks reach a wrapper object on a worker thread without ever reaching
// one that is gone, the family count whose first instance starts the engine and whose last
// ends it, and the serial number at the start of their notices' blocks.
//
// The engine is given the link as its user pointer. A callback runs the wrapper's operation under
// the link's lock while the link still names the wrapper; the wrapper's destruction first stops
// its modules (so their workers end), then cuts the link under the same lock, which also waits
// for a callback that is running. A link that a worker which would not end may still reach is
// left to it instead of being freed.
#pragma once

#include <cstdint>
#include <cstring>
#include <mutex>

namespace zerakapi {

template <class Object>
class WrapperLink {
public:
    explicit WrapperLink(Object* object) : object_(object) {}

    // Runs `call(object)` when the link still names its object.
    template <class Call>
    static void with(void* user, Call call) {
        auto* link = static_cast<WrapperLink*>(user);
        std::lock_guard guard(link->lock_);
        if (link->object_ != nullptr) call(*link->object_);
    }

    // No callback reaches the object from now on (one running now ends first).
    void cut() {
        std::lock_guard guard(lock_);
        object_ = nullptr;
    }

private:
    std::mutex lock_;
    Object* object_;
};

// The live instances of one wrapper class, under a lock that lives for the process.
class WrapperFamily {
public:
    using EngineCall = int (*)();
    WrapperFamily(EngineCall init, EngineCall uninit) : init_(init), uninit_(uninit) {}

    // A new instance; the first starts the engine (its answer is not examined).
    void enter() {
        std::lock_guard guard(lock_);
        if (instances_++ == 0) init_();
    }
    // An instance ends; the last ends the engine.
    void leave() {
        std::lock_guard guard(lock_);
        if (--instances_ == 0) uninit_();
    }
    int instances() const {
        std::lock_guard guard(lock_);
        return instances_;
    }

private:
    mutable std::mutex lock_;
    int instances_ = 0;
    EngineCall init_;
    EngineCall uninit_;
};

// The serial number of the request a notice belongs to: every notice block of THalLog and TIoXml
// starts with it.
inline std::uint64_t noticeRequest(const void* block) {
    std::uint64_t request = 0;
    std::memcpy(&request, block, sizeof request);
    return request;
}

}  // namespace zerakapi
