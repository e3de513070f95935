// Helpers of the XML engine's tests: a recorder of module callbacks, the engine started and
// stopped around each test, and the error codes of the engine's last-error records.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "deviceaccess/QvXmlEngine.h"
#include "deviceaccess/QvXmlModuleTable.h"

namespace ventrel::testing {

// One callback as the recorder saw it.
struct CallbackEvent {
    enum Kind { Values, Setup, ValuesMany, SetupMany, SetupSent, Connect, Error } kind = Values;
    int id = 0;
    int index = -1;
    bool records = false;  // non-null records were passed
    std::string mac;       // Agent_MAC of the records
    std::string firstOutput;  // BinaryOutSet_Entry_Value[0] of the records
    int errorCode = 0;     // cb_error's record

    static CallbackEvent of(Kind kind, int id, int index = -1) {
        CallbackEvent event;
        event.kind = kind;
        event.id = id;
        event.index = index;
        return event;
    }
};

// Collects the callbacks of the modules whose user pointer it is. `onEvent` (set before the
// module opens) runs on the worker after each event is stored.
class CallbackRecorder {
public:
    std::function<void(const CallbackEvent&)> onEvent;

    // The record and pass callbacks; with `connections` also cb_connect and cb_error, which
    // every exchange calls.
    qvxml_callbacks callbacks(bool connections = false) const {
        return {&CallbackRecorder::values,
                &CallbackRecorder::setup,
                &CallbackRecorder::valuesMany,
                &CallbackRecorder::setupMany,
                &CallbackRecorder::setupSent,
                connections ? &CallbackRecorder::connect : nullptr,
                connections ? &CallbackRecorder::error : nullptr};
    }

    // Settings with these callbacks (no test connection, no credentials).
    qvxml_settings settings(bool connections = false) const {
        qvxml_settings settings;
        qvxml_clr_settings_struct(&settings);
        settings.callbacks = callbacks(connections);
        return settings;
    }

    // Waits (bounded by a generous real-time guard) until `count` events were seen.
    bool waitFor(std::size_t count, std::chrono::seconds guard = std::chrono::seconds(30)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, guard, [&] { return events_.size() >= count; });
    }

    // ... until `count` events of `kind` were seen.
    bool waitFor(CallbackEvent::Kind kind, std::size_t count, std::chrono::seconds guard = std::chrono::seconds(30)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, guard, [&] {
            std::size_t seen = 0;
            for (const CallbackEvent& event : events_) seen += event.kind == kind ? 1 : 0;
            return seen >= count;
        });
    }

    std::vector<CallbackEvent> events() {
        std::lock_guard lock(mutex_);
        return events_;
    }

    // The events of one kind.
    std::vector<CallbackEvent> events(CallbackEvent::Kind kind) {
        std::vector<CallbackEvent> found;
        for (const CallbackEvent& event : events())
            if (event.kind == kind) found.push_back(event);
        return found;
    }

private:
    static std::string field(const char* text, std::size_t width) { return std::string(text, strnlen(text, width)); }

    void add(CallbackEvent event) {
        {
            std::lock_guard lock(mutex_);
            events_.push_back(event);
        }
        changed_.notify_all();
        if (onEvent) onEvent(event);
    }

    static void values(int id, void* user, int index, qvxml_values* values, qvxml_values_counts* counts) {
        CallbackEvent event = CallbackEvent::of(CallbackEvent::Values, id, index);
        event.records = values != nullptr && counts != nullptr;
        if (values != nullptr) {
            event.mac = field(values->Agent_MAC, sizeof values->Agent_MAC);
            event.firstOutput = field(values->BinaryOutSet_Entry_Value[0], sizeof values->BinaryOutSet_Entry_Value[0]);
        }
        static_cast<CallbackRecorder*>(user)->add(event);
    }
    static void setupLike(CallbackEvent::Kind kind, int id, void* user, int index, qvxml_setup* setup,
                          qvxml_setup_counts* counts) {
        CallbackEvent event = CallbackEvent::of(kind, id, index);
        event.records = setup != nullptr && counts != nullptr;
        if (setup != nullptr) {
            event.mac = field(setup->Agent_MAC, sizeof setup->Agent_MAC);
            event.firstOutput = field(setup->BinaryOutSet_Entry_Value[0], sizeof setup->BinaryOutSet_Entry_Value[0]);
        }
        static_cast<CallbackRecorder*>(user)->add(event);
    }
    static void setup(int id, void* user, int index, qvxml_setup* setup, qvxml_setup_counts* counts) {
        setupLike(CallbackEvent::Setup, id, user, index, setup, counts);
    }
    static void setupSent(int id, void* user, int index, qvxml_setup* setup, qvxml_setup_counts* counts) {
        setupLike(CallbackEvent::SetupSent, id, user, index, setup, counts);
    }
    static void valuesMany(int id, void* user) {
        static_cast<CallbackRecorder*>(user)->add(CallbackEvent::of(CallbackEvent::ValuesMany, id));
    }
    static void setupMany(int id, void* user) { static_cast<CallbackRecorder*>(user)->add(CallbackEvent::of(CallbackEvent::SetupMany, id)); }
    static void connect(int id, void* user, int index) {
        static_cast<CallbackRecorder*>(user)->add(CallbackEvent::of(CallbackEvent::Connect, id, index));
    }
    static void error(int id, void* user, int index, qv_last_error* error) {
        CallbackEvent event = CallbackEvent::of(CallbackEvent::Error, id, index);
        event.errorCode = error != nullptr ? error->sdk_code : -1;
        static_cast<CallbackRecorder*>(user)->add(event);
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<CallbackEvent> events_;
};

// The SDK code in a module's last-error record, read the exported way.
inline int errorCode(int id) {
    qv_last_error error{};
    qvxml_error(id, &error);
    return error.sdk_code;
}

// The engine runs for one test; every module is closed after it, before the recorder that its
// callbacks reach goes away.
class EngineTest : public ::testing::Test {
protected:
    CallbackRecorder recorder;

    void SetUp() override { ASSERT_EQ(qvxml_init(), 0); }
    void TearDown() override {
        qvxml_count_ref2zero();
        EXPECT_EQ(qvxml_uninit(), 0);
        setNetworkStepMs(0);
    }
};

}  // namespace ventrel::testing
