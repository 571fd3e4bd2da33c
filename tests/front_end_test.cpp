// The front end the window and the page share, driven as they drive it: a clock, timed
// inputs handed over by its waits, and presents whose pause and notice are logged.
#include "platform/frontend/front_end.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/input/page_keys.hpp"

namespace orbiline {
namespace {

enum class In { Down, Repeat, Up, Pad, PadUp, PadGone, Focus, Mute, Unmute, Box, NoBox };
struct Input {
    int64_t at;
    In in;
    int a = 0;  // a key's page number, a pad's device
    int b = 0;  // a pad's button
};

// The script ran out: the loop under test ends here.
struct Ended {};

// The display's side: the clock, the events as they come, the presents.
class Driver : public Clock, public FrontEnd::Backend, public EventHandler {
public:
    explicit Driver(std::vector<Input> inputs, int64_t end)
        : inputs_(inputs.begin(), inputs.end()), end_(end) {
        window_.Timers.push_back(&timer_);
        timer_.TimeSource = this;
        timer_.Interval = 100;
        front_.Attach(window_, *this);
    }

    // Frames 50 ms apart, as a frame loop pumps them, with the timer running.
    std::string Play() {
        timer_.SetEnabled(true);
        try {
            while (now_ + 50 <= end_) {
                now_ += 50;
                front_.Pump();
            }
        } catch (const Ended&) {
        }
        return log_;
    }
    // The idle loop (the title), no timer running.
    std::string Idle() {
        try {
            front_.Idle();
        } catch (const Ended&) {
        }
        return log_;
    }

    int64_t NowMs() const override { return now_; }
    bool Poll() override { return Take(); }
    bool Wait(int64_t ms) override {
        const bool comes = !inputs_.empty() && (ms < 0 || inputs_.front().at <= now_ + ms);
        if (!comes && (ms < 0 || now_ + ms > end_)) throw Ended{};
        now_ = comes ? std::max(now_, inputs_.front().at) : now_ + ms;
        return Take();
    }
    void Present(bool) override {
        static const char* const kNotice[] = {"", " muted", " unmuted"};
        const std::string shown =
            std::string(front_.Paused() ? " paused" : "") + kNotice[static_cast<int>(front_.NoticeNow())];
        if (shown != shown_) Log(shown.empty() ? " plain" : shown);
        shown_ = shown;
    }
    bool Changed() override { return false; }

    void Form_KeyDown(int vk) override { Log(" down " + std::to_string(vk)); }
    void Form_KeyUp(int vk) override { Log(" up " + std::to_string(vk)); }
    void Timer_Tick(int) override { Log(" tick"); }

private:
    bool Take() {
        bool whole = false;
        while (!inputs_.empty() && inputs_.front().at <= now_) {
            const Input i = inputs_.front();
            inputs_.pop_front();
            switch (i.in) {
                case In::Down: whole |= front_.KeyDown(i.a, false); break;
                case In::Repeat: whole |= front_.KeyDown(i.a, true); break;
                case In::Up: front_.KeyUp(i.a); break;
                case In::Pad: whole |= front_.PadButton(i.a, i.b, true); break;
                case In::PadUp: whole |= front_.PadButton(i.a, i.b, false); break;
                case In::PadGone: front_.PadGone(i.a); break;
                case In::Focus: whole |= front_.FocusLost(); break;
                // What the displays do besides: switch the sound, show the box.
                case In::Mute:
                case In::Unmute:
                    front_.ShowMuteNotice(i.in == In::Mute);
                    whole = true;
                    break;
                case In::Box:
                case In::NoBox:
                    front_.SetBoxShown(i.in == In::Box);
                    whole = true;
                    break;
            }
        }
        return whole;
    }
    void Log(const std::string& what) { log_ += (log_.empty() ? "" : "|") + std::to_string(now_) + what; }

    KeyBindings keys_{PageKeyNaming()};
    FrontEnd front_{*this, *this, keys_};
    Window window_;
    Timer timer_{0};
    std::deque<Input> inputs_;
    int64_t now_ = 0;
    const int64_t end_;
    std::string log_;
    std::string shown_;
};

const int P = PageKeyNumber("P"), Z = PageKeyNumber("Z"), Left = PageKeyNumber("Left");

TEST(FrontEnd, PauseKeysTimersAndTheMuteNotice) {
    struct Case {
        const char* what;
        bool play;  // frames pumped, else the idle loop
        int64_t end;
        std::vector<Input> inputs;
        const char* log;
    };
    const Case cases[] = {
        // The game saw Z held; during the pause Z was let go and Left taken. The timer's
        // next tick, due at 200, comes 470 ms (the pause) later.
        {"the pause key in play: keys missed on resume, timers moved on by the pause",
         true,
         800,
         {{60, In::Down, Z}, {120, In::Down, P}, {200, In::Down, Left}, {300, In::Up, Z}, {620, In::Down, P}},
         "100 down 90|100 tick|150 paused|620 up 90|620 down 37|620 plain|670 tick|770 tick"},
        // The tick due when the pause began comes as soon as it ends.
        {"held pause key: its repeats neither resume nor reach the game",
         true,
         300,
         {{60, In::Down, P}, {80, In::Repeat, P}, {120, In::Repeat, P}, {140, In::Up, P}, {180, In::Down, P}},
         "100 paused|180 plain|180 tick|280 tick"},
        {"a repeat is another key-down only while the keyboard holds the key",
         false,
         1000,
         {{100, In::Down, Z}, {120, In::Repeat, Z}, {130, In::Up, Z}, {140, In::Repeat, Z}},
         "100 down 90|120 down 90|130 up 90"},
        {"on the title the pause key is a plain key and a lost focus pauses nothing",
         false,
         1000,
         {{100, In::Down, P}, {150, In::Focus}, {200, In::Up, P}},
         "100 down 80|200 up 80"},
        {"a lost focus pauses play; the pad's Start resumes it",
         true,
         500,
         {{70, In::Focus},
          {130, In::Focus},
          {320, In::Pad, 1, pad::kStart},
          {330, In::PadUp, 1, pad::kStart}},
         "100 paused|320 plain|320 tick|420 tick"},
        {"a pad unplugged during the pause lets go of its keys on resume",
         true,
         300,
         {{60, In::Pad, 1, pad::kSouth},
          {120, In::Pad, 1, pad::kStart},
          {200, In::PadGone, 1},
          {250, In::Down, P}},
         "100 down 90|100 tick|150 paused|250 up 90|250 plain|300 tick"},
        {"Start on the title is Z", false, 1000, {{100, In::Pad, 2, pad::kStart}}, "100 down 90"},
        {"the notice lasts a second, and goes on time during a pause",
         true,
         1600,
         {{70, In::Mute}, {120, In::Down, P}, {1500, In::Down, P}},
         "100 tick|100 muted|150 paused muted|1100 paused|1500 plain|1550 tick"},
        {"switched again, the other notice for a second from then",
         false,
         3000,
         {{100, In::Mute}, {600, In::Unmute}},
         "100 muted|600 unmuted|1600 plain"},
        {"the notice under a box: hidden while it is up, back after it while its second lasts",
         false,
         3000,
         {{100, In::Mute}, {300, In::Box}, {500, In::NoBox}},
         "100 muted|300 plain|500 muted|1100 plain"},
        {"a box that outlasts the notice: it does not come back",
         false,
         3000,
         {{100, In::Unmute}, {300, In::Box}, {1500, In::NoBox}},
         "100 unmuted|300 plain"},
    };
    for (const Case& c : cases) {
        Driver driver(c.inputs, c.end);
        EXPECT_EQ(c.play ? driver.Play() : driver.Idle(), c.log) << c.what;
    }
}

}  // namespace
}  // namespace orbiline
