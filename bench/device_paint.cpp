// Painting a device control after one of its values changed, as a trap makes it: the whole
// control repainted, as it was before controls tracked what they show, next to only the parts
// the change touched (what ShownDisplay invalidates), on a control with every item in use
// (41 sensors, 28 inputs, 8 outputs, arms stretched). Both sides take the same record with one
// sensor's value changed (it alternates between two values), then paint as a window does: the
// painted part filled with the background colour, then the control's drawing, on a context
// clipped to that part. The ratio (whole over parts) is printed last; "no-paint" times the record
// taken in and compared without painting, the floor of both.
//
//     build/bin/bench_device_paint
//     build/bin/bench_device_paint --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include "bench/RatioReporter.h"
#include "devicecontrol/DeviceDisplay.h"
#include "devicecontrol/DeviceRenderer.h"
#include "devicecontrol/ImageBank.h"
#include "devicecontrol/ShownDisplay.h"
#include "platform/base/Clock.h"
#include "platform/gdi/Gdi.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

using namespace dravik;

class QuietListener : public DeviceDisplayListener {
public:
    void raiseError(const std::string&) override {}
    void propertyChanged(std::string_view) override {}
    void resizeControl(int, int) override {}
    void displayChanged() override {}
};

// A control with every item showing a reading, and a bitmap of its size to paint on.
class FullControl {
public:
    FullControl() {
        display_.initProperties();
        display_.setDeviceType(hwHalcyr);
        display_.setStretchedArms(true);
        display_.setNumOutputs(kMaxOutputs);
        record_ = display_.Values();
        record_.DeviceName = "Armazem Norte";
        for (std::size_t i = 0; i < record_.Sensors.size(); ++i) {
            hwdSensors& sensor = record_.Sensors[i];
            sensor.Name = "Sensor " + std::to_string(i + 1);
            sensor.UnitID = Celsius;
            sensor.Min = 0;
            sensor.Max = 100;
            sensor.Value = 20.5 + static_cast<double>(i);
        }
        for (std::size_t i = 0; i < record_.Inputs.size(); ++i) {
            record_.Inputs[i].Name = "Input " + std::to_string(i + 1);
            record_.Inputs[i].Value = static_cast<double>(i % 2);
        }
        for (std::size_t i = 0; i < record_.Outputs.size(); ++i) {
            record_.Outputs[i].Name = "Relay " + std::to_string(i + 1);
            record_.Outputs[i].Value = static_cast<double>(i % 2);
        }
        display_.ValueSet(record_);
        shown_.update(display_);
        width_ = toPixels(display_.widthTwips());
        height_ = toPixels(display_.heightTwips());
        bitmap_ = CreateCompatibleBitmap(nullptr, width_, height_);
        previous_ = SelectObject(dc_, bitmap_);
        paint(nullptr);
    }
    ~FullControl() {
        SelectObject(dc_, previous_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    FullControl(const FullControl&) = delete;
    FullControl& operator=(const FullControl&) = delete;

    // One trap: the first sensor's value changes; what the window would have to repaint.
    ShownDisplay::Changes changeOneValue() {
        hwdSensors& sensor = record_.Sensors[0];
        sensor.Value = sensor.Value == 21.5 ? 22.5 : 21.5;
        display_.ValueSet(record_);
        return shown_.update(display_);
    }

    // The window's painting of `area` (null: all of it).
    void paint(const HRGN area) {
        SelectClipRgn(dc_, area);
        const RECT all{0, 0, width_, height_};
        FillRect(dc_, &all, GetSysColorBrush(COLOR_WINDOW));
        drawDevice(dc_, display_, ImageBank::shared());
        SelectClipRgn(dc_, nullptr);
    }

private:
    platform::VirtualClock clock_;
    QuietListener listener_;
    DeviceDisplay display_{listener_};
    ShownDisplay shown_{display_, ImageBank::shared()};
    hwdHalcyr record_;
    int width_ = 0;
    int height_ = 0;
    HDC dc_ = CreateCompatibleDC(nullptr);
    HBITMAP bitmap_ = nullptr;
    HBITMAP previous_ = nullptr;
};

void PaintWholeControl(benchmark::State& state) {
    FullControl control;
    for (auto _ : state) {
        control.changeOneValue();
        control.paint(nullptr);
    }
}

void PaintChangedParts(benchmark::State& state) {
    FullControl control;
    HRGN area = CreateRectRgn(0, 0, 0, 0);
    HRGN part = CreateRectRgn(0, 0, 0, 0);
    for (auto _ : state) {
        const ShownDisplay::Changes changes = control.changeOneValue();
        // What the update region of the window holds by its next paint.
        SetRectRgn(area, 0, 0, 0, 0);
        for (const RECT& r : changes.areas) {
            SetRectRgn(part, r.left, r.top, r.right, r.bottom);
            CombineRgn(area, area, part, RGN_OR);
        }
        control.paint(changes.whole ? nullptr : area);
    }
    DeleteObject(part);
    DeleteObject(area);
}

// The part of both that is not painting: the record taken in and compared with what shows.
void ChangeWithoutPainting(benchmark::State& state) {
    FullControl control;
    for (auto _ : state) benchmark::DoNotOptimize(control.changeOneValue());
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("device/one-value/whole", PaintWholeControl);
    benchmark::RegisterBenchmark("device/one-value/changed-parts", PaintChangedParts);
    benchmark::RegisterBenchmark("device/one-value/no-paint", ChangeWithoutPainting);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    lantrix::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const double whole = reporter.Time("device/one-value/whole");
    const double parts = reporter.Time("device/one-value/changed-parts");
    if (whole > 0 && parts > 0)
        std::printf("\none value changed, then painted: whole control %.1f us, changed parts %.1f us (%.1fx less)\n",
                    whole / 1000, parts / 1000, whole / parts);
    return 0;
}
