// Timer controls on the message loop and the virtual clock.
#include "platform/forms/Timer.h"

#include "FormsTestSupport.h"
#include "platform/forms/Form.h"

using namespace platform::forms;
using formstest::FormsTest;
using namespace std::chrono_literals;

namespace {

// Hosts one timer and counts its ticks; the body assigns onTimer after the member initialisers,
// when TimerAlarmes already exists.
class BlinkForm : public Form {
public:
    BlinkForm() : Form("frmBlink") {
        TimerAlarmes.onTimer = [this] { ++ticks; };
    }
    Timer TimerAlarmes{*this, "TimerAlarmes"};
    int ticks = 0;
};

TEST_F(FormsTest, ATimerTicksOnTheVirtualClockWhileEnabledAndLoaded) {
    design("frmBlink", R"({"Controls": [{"Name": "TimerAlarmes", "Type": "Timer",
                            "Properties": {"Interval": 400, "Enabled": false}}]})");
    BlinkForm form;
    form.Load();
    EXPECT_EQ(form.TimerAlarmes.Interval(), 400);
    platform::advanceAndPump(1000ms);
    EXPECT_EQ(form.ticks, 0);  // disabled in the design

    form.TimerAlarmes.setEnabled(true);
    // 399 ms is one short of the interval, so the next millisecond brings the first tick, a full
    // 400 ms after enabling.
    platform::advanceAndPump(399ms);
    EXPECT_EQ(form.ticks, 0);
    platform::advanceAndPump(1ms);
    EXPECT_EQ(form.ticks, 1);
    // 800 ms holds two more intervals of 400, which takes ticks from 1 to 3.
    platform::advanceAndPump(800ms);
    EXPECT_EQ(form.ticks, 3);

    // A new interval starts the count anew.
    platform::advanceAndPump(300ms);
    // 300 of the 400 ms have run. The next tick comes 200 ms after this call, so the elapsed time
    // is dropped.
    form.TimerAlarmes.setInterval(200);
    platform::advanceAndPump(199ms);
    EXPECT_EQ(form.ticks, 3);
    platform::advanceAndPump(1ms);
    EXPECT_EQ(form.ticks, 4);

    // Interval 0 stops the ticks although Enabled is still true.
    form.TimerAlarmes.setInterval(0);
    platform::advanceAndPump(2000ms);
    EXPECT_EQ(form.ticks, 4);
    // 70000 lies beyond 65535, the largest interval a VB timer takes.
    EXPECT_THROW(form.TimerAlarmes.setInterval(70000), platform::VbError);

    // An unloaded form's timer stands still, and counts again from the design after a load.
    form.TimerAlarmes.setInterval(100);
    form.Unload();
    platform::advanceAndPump(1000ms);
    EXPECT_EQ(form.ticks, 4);
    form.Load();
    // The load brings back the design's Enabled of false, so the earlier setEnabled(true) does not
    // outlast the unload.
    EXPECT_FALSE(form.TimerAlarmes.running());
    form.Unload();
}

TEST_F(FormsTest, ATimerMayStopItselfAndUnloadItsFormInItsTick) {
    class OneShot : public Form {
    public:
        OneShot() : Form("frmOneShot") {
            TimerFormLoad.onTimer = [this] {
                TimerFormLoad.setInterval(0);
                TimerFormLoad.setEnabled(false);
                ++ticks;
                // Unloads the form while the timer's own handler is still running.
                Unload();
            };
        }
        Timer TimerFormLoad{*this, "TimerFormLoad"};
        int ticks = 0;

    protected:
        void Form_Load() override { TimerFormLoad.setInterval(10); }
    } form;
    form.Show();
    // Ten intervals of 10 ms would fit here, yet just one tick may come.
    platform::advanceAndPump(100ms);
    EXPECT_EQ(form.ticks, 1);
    EXPECT_FALSE(form.isLoaded());
}

}  // namespace
