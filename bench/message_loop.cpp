// The message loop's hot paths next to GLib's main loop, the event loop most Linux desktop
// programs run on, in one run: posting and dispatching messages on one thread, a worker thread
// posting to the loop (how results come back from workers), and a synchronous call into
// another thread's loop (SendMessage; GLib: g_main_context_invoke and a condition variable).
// Prints the ratios last.
//
// Posting is compared like with like: our loop keeps posted messages in a locked queue, so the
// GLib side gets the same, one source that owns a locked queue of messages (what a GLib program
// that posts many small messages writes), not a new idle source per message. A post from the
// loop's own thread needs no wake-up; one from a worker wakes the loop when it finds the queue
// empty (a loop that has anything queued is not asleep), on both sides.
//
// The machine's load moves both sides' figures; interleaving the repetitions gives each side
// the same share of it:
//
//     build/bin/bench_message_loop
//     build/bin/bench_message_loop --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
//         --benchmark_enable_random_interleaving=true       (on one line)
#include "bench/RatioReporter.h"
#include "platform/thread/Thread.h"
#include "platform/win/HiddenWindow.h"
#include "platform/win/MessageLoop.h"

#include <benchmark/benchmark.h>
#include <glib.h>  // after the platform's headers: GLib defines TRUE and FALSE as macros

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <future>
#include <semaphore>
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

// A worker thread that posts kBatch messages each time it is asked to.
class BatchPoster {
public:
    explicit BatchPoster(std::function<void(int)> post)
        : thread_([this, post = std::move(post)] {
              for (;;) {
                  go_.acquire();
                  if (stop_) return;
                  for (int i = 0; i < kBatch; ++i) post(i);
              }
          }) {}
    ~BatchPoster() {
        stop_ = true;
        go_.release();
        thread_.join();
    }
    void postBatch() { go_.release(); }

private:
    std::counting_semaphore<> go_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

void PostFromWorkerOurs(benchmark::State& state) {
    long handled = 0;
    platform::HiddenWindow window([&](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message == WM_USER) ++handled;
        return 0;
    });
    const HWND hwnd = window.hwnd();
    BatchPoster poster([hwnd](int i) { PostMessageW(hwnd, WM_USER, static_cast<WPARAM>(i), 0); });
    long target = 0;
    for (auto _ : state) {
        target += kBatch;
        poster.postBatch();
        platform::MessageLoop::pumpUntil([&] { return handled == target; });
    }
    if (handled != target) state.SkipWithError("messages lost");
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
    const bool first = q->queue->empty();
    q->queue->push_back(m);
    g_mutex_unlock(&q->mutex);
    if (first && !g_main_context_is_owner(context)) g_main_context_wakeup(context);  // it may sleep: wake it
}

// A context run by this thread, as ours is, with one queue source.
class GLibLoop {
public:
    GLibLoop() : context_(g_main_context_new()) {
        g_main_context_acquire(context_);
        q_ = reinterpret_cast<QueueSource*>(g_source_new(&queueFuncs, sizeof(QueueSource)));
        g_mutex_init(&q_->mutex);
        q_->queue = &queue_;
        q_->handled = &handled;
        g_source_attach(&q_->source, context_);
    }
    ~GLibLoop() {
        g_source_destroy(&q_->source);
        g_mutex_clear(&q_->mutex);
        g_source_unref(&q_->source);
        g_main_context_release(context_);
        g_main_context_unref(context_);
    }
    void post(int i) { postToQueue(q_, context_, Message{nullptr, WM_USER, static_cast<std::uintptr_t>(i), 0}); }
    bool iterate(bool mayBlock) { return g_main_context_iteration(context_, mayBlock ? TRUE : FALSE); }

    long handled = 0;

private:
    GMainContext* context_;
    std::deque<Message> queue_;
    QueueSource* q_ = nullptr;
};

void PostAndDispatchGLib(benchmark::State& state) {
    GLibLoop loop;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) loop.post(i);
        while (loop.iterate(false)) {
        }
    }
    if (loop.handled != static_cast<long>(state.iterations()) * kBatch) state.SkipWithError("messages lost");
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void PostFromWorkerGLib(benchmark::State& state) {
    GLibLoop loop;
    BatchPoster poster([&loop](int i) { loop.post(i); });
    long target = 0;
    for (auto _ : state) {
        target += kBatch;
        poster.postBatch();
        while (loop.handled != target) loop.iterate(true);
    }
    if (loop.handled != target) state.SkipWithError("messages lost");
    state.SetItemsProcessed(state.iterations() * kBatch);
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

}  // namespace

int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("post_dispatch/ours", PostAndDispatchOurs)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("post_dispatch/glib", PostAndDispatchGLib)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("post_from_worker/ours", PostFromWorkerOurs)->UseRealTime()->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("post_from_worker/glib", PostFromWorkerGLib)->UseRealTime()->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("send_across_threads/ours", SendAcrossThreadsOurs)->UseRealTime();
    benchmark::RegisterBenchmark("send_across_threads/glib", SendAcrossThreadsGLib)->UseRealTime();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    lantrix::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n%-22s %14s %14s %10s\n", "per second", "ours", "glib", "ours/glib");
    for (const char* name : {"post_dispatch", "post_from_worker", "send_across_threads"}) {
        const double ours = reporter.ItemsPerSecond(std::string(name) + "/ours");
        const double glib = reporter.ItemsPerSecond(std::string(name) + "/glib");
        if (ours == 0 || glib == 0) continue;
        std::printf("%-22s %14.0f %14.0f %9.2fx\n", name, ours, glib, ours / glib);
    }
    benchmark::Shutdown();
    return 0;
}
