// The message loop's hot paths next to GLib's main loop, the event loop most Linux desktop
// programs run on, in one run: posting and dispatching messages on one thread, and a
// synchronous call into another thread's loop (SendMessage; GLib: g_main_context_invoke and a
// condition variable). Prints the ratios last.
//
// Posting is compared like with like: our loop keeps posted messages in one locked queue, so
// the GLib side gets the same, one source that owns a locked queue of messages (what a GLib
// program that posts many small messages writes), not a new idle source per message. Both
// sides post from the thread that runs the loop, which then needs no wake-up.
//
//     build/bin/bench_message_loop
//     build/bin/bench_message_loop --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include "platform/thread/Thread.h"
#include "platform/win/HiddenWindow.h"
#include "platform/win/MessageLoop.h"

#include <benchmark/benchmark.h>
#include <glib.h>  // after the platform's headers: GLib defines TRUE and FALSE as macros

#include <cstdint>
#include <cstdio>
#include <deque>
#include <future>
#include <map>
#include <string>
#include <thread>

namespace {

constexpr int kBatch = 1000;

void PostAndDispatchOurs(benchmark::State& state) {
    long handled = 0;
    platform::HiddenWindow window([&](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message == WM_USER) ++handled;
        return 0;
    });
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) PostMessageW(window.hwnd(), WM_USER, i, 0);
        platform::MessageLoop::doEvents();
    }
    if (handled != static_cast<long>(state.iterations()) * kBatch) state.SkipWithError("messages lost");
    state.SetItemsProcessed(state.iterations() * kBatch);
}

// A GLib source that dispatches the messages posted to its queue, in order.
struct Message {
    void* target;
    unsigned message;
    std::uintptr_t wParam;
    std::intptr_t lParam;
};

struct QueueSource {
    GSource source;
    GMutex mutex;
    std::deque<Message>* queue;
    long* handled;
};

gboolean queuePrepare(GSource* source, gint* timeout) {
    auto* q = reinterpret_cast<QueueSource*>(source);
    *timeout = -1;
    g_mutex_lock(&q->mutex);
    const bool ready = !q->queue->empty();
    g_mutex_unlock(&q->mutex);
    return ready;
}

gboolean queueCheck(GSource* source) {
    gint timeout;
    return queuePrepare(source, &timeout);
}

gboolean queueDispatch(GSource* source, GSourceFunc, gpointer) {
    auto* q = reinterpret_cast<QueueSource*>(source);
    for (;;) {
        g_mutex_lock(&q->mutex);
        if (q->queue->empty()) {
            g_mutex_unlock(&q->mutex);
            break;
        }
        const Message m = q->queue->front();
        q->queue->pop_front();
        g_mutex_unlock(&q->mutex);
        if (m.message == WM_USER) ++*q->handled;
    }
    return G_SOURCE_CONTINUE;
}

GSourceFuncs queueFuncs = {queuePrepare, queueCheck, queueDispatch, nullptr, nullptr, nullptr};

void postToQueue(QueueSource* q, GMainContext* context, const Message& m) {
    g_mutex_lock(&q->mutex);
    q->queue->push_back(m);
    g_mutex_unlock(&q->mutex);
    if (!g_main_context_is_owner(context)) g_main_context_wakeup(context);  // another thread: wake it
}

void PostAndDispatchGLib(benchmark::State& state) {
    GMainContext* context = g_main_context_new();
    g_main_context_acquire(context);  // this thread runs the loop, as ours does
    std::deque<Message> queue;
    long handled = 0;
    auto* q = reinterpret_cast<QueueSource*>(g_source_new(&queueFuncs, sizeof(QueueSource)));
    g_mutex_init(&q->mutex);
    q->queue = &queue;
    q->handled = &handled;
    g_source_attach(&q->source, context);
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i)
            postToQueue(q, context, Message{nullptr, WM_USER, static_cast<std::uintptr_t>(i), 0});
        while (g_main_context_iteration(context, FALSE)) {
        }
    }
    if (handled != static_cast<long>(state.iterations()) * kBatch) state.SkipWithError("messages lost");
    state.SetItemsProcessed(state.iterations() * kBatch);
    g_source_destroy(&q->source);
    g_mutex_clear(&q->mutex);
    g_source_unref(&q->source);
    g_main_context_release(context);
    g_main_context_unref(context);
}

// A thread pumping its own loop with one window that answers WM_USER.
void SendAcrossThreadsOurs(benchmark::State& state) {
    std::promise<HWND> made;
    platform::Thread owner;
    owner.start([&] {
        platform::HiddenWindow window([](HWND, UINT message, WPARAM wParam, LPARAM) -> LRESULT {
            if (message == WM_USER) return static_cast<LRESULT>(wParam + 1);
            if (message == WM_USER + 1) PostQuitMessage(0);
            return 0;
        });
        made.set_value(window.hwnd());
        platform::MessageLoop::run();
    });
    const HWND hwnd = made.get_future().get();
    WPARAM n = 0;
    for (auto _ : state) {
        if (SendMessageW(hwnd, WM_USER, n, 0) != static_cast<LRESULT>(n + 1)) state.SkipWithError("wrong answer");
        ++n;
    }
    PostMessageW(hwnd, WM_USER + 1, 0, 0);
    owner.join();
    state.SetItemsProcessed(state.iterations());
}

struct GLibCall {
    GMutex mutex;
    GCond answered;
    bool done = false;
    long value = 0;
};

gboolean answerCall(gpointer data) {
    auto* call = static_cast<GLibCall*>(data);
    g_mutex_lock(&call->mutex);
    call->value += 1;
    call->done = true;
    g_cond_signal(&call->answered);
    g_mutex_unlock(&call->mutex);
    return G_SOURCE_REMOVE;
}

void SendAcrossThreadsGLib(benchmark::State& state) {
    GMainContext* context = g_main_context_new();
    GMainLoop* loop = g_main_loop_new(context, FALSE);
    std::thread owner([&] {
        g_main_context_push_thread_default(context);
        g_main_loop_run(loop);
        g_main_context_pop_thread_default(context);
    });
    while (!g_main_loop_is_running(loop)) std::this_thread::yield();
    GLibCall call;
    g_mutex_init(&call.mutex);
    g_cond_init(&call.answered);
    for (auto _ : state) {
        call.done = false;
        g_main_context_invoke(context, answerCall, &call);
        g_mutex_lock(&call.mutex);
        while (!call.done) g_cond_wait(&call.answered, &call.mutex);
        g_mutex_unlock(&call.mutex);
    }
    g_main_loop_quit(loop);
    g_main_context_wakeup(context);
    owner.join();
    g_cond_clear(&call.answered);
    g_mutex_clear(&call.mutex);
    g_main_loop_unref(loop);
    g_main_context_unref(context);
    state.SetItemsProcessed(state.iterations());
}

// Keeps each benchmark's rate (the median when repetitions are asked for) for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto rate = run.counters.find("items_per_second");
            if (rate == run.counters.end() || run.error_occurred) continue;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            std::string name = run.run_name.str();
            if (const auto suffix = name.find("/real_time"); suffix != std::string::npos) name.erase(suffix);
            perSecond[name] = rate->second.value;
        }
    }
    std::map<std::string, double> perSecond;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("post_dispatch/ours", PostAndDispatchOurs)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("post_dispatch/glib", PostAndDispatchGLib)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("send_across_threads/ours", SendAcrossThreadsOurs)->UseRealTime();
    benchmark::RegisterBenchmark("send_across_threads/glib", SendAcrossThreadsGLib)->UseRealTime();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n%-22s %14s %14s %10s\n", "per second", "ours", "glib", "ours/glib");
    for (const char* name : {"post_dispatch", "send_across_threads"}) {
        const double ours = reporter.perSecond[std::string(name) + "/ours"];
        const double glib = reporter.perSecond[std::string(name) + "/glib"];
        if (ours == 0 || glib == 0) continue;
        std::printf("%-22s %14.0f %14.0f %9.2fx\n", name, ours, glib, ours / glib);
    }
    benchmark::Shutdown();
    return 0;
}
