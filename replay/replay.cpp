/*
 * Replays a Demo through the game on a headless display, writing a trace record at start, on each
 * frame, at each handover and at the end. Runner delivers the title's frame-0 events, then lets
 * the display run; each pump delivers the events due on the current frame, and after it a picture
 * is saved and the frame limit checked. The replay leaves the game's loops by exception: Stop for
 * a close or the frame limit, Terminated when the game ends itself.
 */
#include "replay/replay.hpp"

#include <cstdio>
#include <filesystem>

#include "platform/headless/headless_display.hpp"
#include "platform/media/png.hpp"
#include "replay/trace.hpp"
#include "shell/form1.hpp"

namespace orbiline::replay {

namespace {

// Unwinds the game out of its loops once the replay is over.
struct Stop {
    EndReason why;
};

class Runner : public FrameObserver {
public:
    // display_ must be built before form_, which takes it; members are constructed in declaration
    // order.
    Runner(const Demo& demo, const Options& options, const TraceSink& sink)
        : demo_(demo), options_(options), display_(options.folder, demo.seed), form_(display_), trace_(sink) {
        // The scripted numbers are queued before any game code runs.
        for (double r : demo.rands) display_.QueueRand(r);
        draws_.reserve(4096);
        form_.drawLog = &draws_;
        form_.observer = this;
        if (!options.pngDir.empty()) {
            std::error_code ec;
            // The folder is made up front, so a bad path fails before any frame is played.
            std::filesystem::create_directories(options.pngDir, ec);
            if (ec) throw ReplayFailure("cannot create the folder " + options.pngDir + ": " + ec.message());
        }
    }

    Result Go() {
        try {
            form_.Form_Load();
        } catch (const Terminated&) {
            // The last message box shown is the best reason available; with none, the game quit on
            // its own.
            std::string why = display_.MsgBoxes().empty() ? std::string("the game ended itself")
                                                          : display_.MsgBoxes().back();
            throw ReplayFailure("start-up failed: " + why);
        }
        trace_.Record("start", -1, nullptr, nullptr, display_, form_, draws_);

        // The title: frame-0 events at virtual time 0, in file order.
        for (; next_ < demo_.events.size() && demo_.events[next_].frame == 0; ++next_) {
            if (!Deliver(demo_.events[next_])) return End(EndReason::Close, 0);
        }
        Picture(0);
        // With Timer1 off nothing would ever tick, and a limit of 0 frames allows none, so the
        // replay ends on the title.
        if (!form_.Timer1.Enabled() || demo_.frames == 0) return End(EndReason::Frames, 0);

        display_.onPump = [this] { OnPump(); };
        display_.afterPump = [this] { AfterPump(); };
        try {
            display_.Run();  // idle ticks; Timer1's first tick runs the stage loop
        } catch (const Stop& stop) {
            return End(stop.why, frame_);
        } catch (const Terminated&) {
            // Outside a pump the game was part-way through frame_ + 1; inside one, frame_'s
            // picture is still due.
            int64_t n = inPump_ ? frame_ : frame_ + 1;
            Picture(n);
            return End(EndReason::Terminate, n);
        } catch (const HeadlessDisplay::IdleLimitReached&) {
            throw ReplayFailure("the game stopped with no timer left to run after frame " +
                                std::to_string(frame_));
        }
        throw ReplayFailure("the game stopped unexpectedly");
    }

    void OnFrame(bool bossPhase) override {
        ++frame_;
        trace_.Record("frame", frame_, "phase", bossPhase ? "boss" : "stage", display_, form_, draws_);
    }

    void OnHandover() override { trace_.Record("handover", frame_, nullptr, nullptr, display_, form_, draws_); }

private:
    // False when the event closes the window.
    bool Deliver(const DemoEvent& ev) {
        switch (ev.kind) {
            case DemoEvent::Down: form_.Form_KeyDown(ev.key); return true;
            case DemoEvent::Up: form_.Form_KeyUp(ev.key); return true;
            case DemoEvent::Close: return false;
        }
        return true;
    }

    void OnPump() {
        inPump_ = true;
        const auto& events = demo_.events;
        while (next_ < events.size() && events[next_].frame <= frame_) {
            const DemoEvent& ev = events[next_++];
            if (ev.frame < frame_) continue;  // cannot happen: every frame pumps once
            if (!Deliver(ev)) throw Stop{EndReason::Close};  // the window is gone: no timers, no picture
        }
    }

    void AfterPump() {
        Picture(frame_);
        inPump_ = false;
        // Checked after the picture, so the last frame's picture is still taken.
        if (frame_ >= demo_.frames) throw Stop{EndReason::Frames};
    }

    void Picture(int64_t n) {
        // Every pngEvery-th frame: with 10, frames 0, 10 and 20 are saved; Run has already refused
        // values below 1.
        if (options_.pngDir.empty() || n % options_.pngEvery != 0) return;
        display_.Compose(image_);
        char name[32];
        // Six-digit zero padding names frame 42 "000042.png", so names sort in frame order up to
        // frame 999999.
        std::snprintf(name, sizeof name, "/%06lld.png", static_cast<long long>(n));
        const std::string path = options_.pngDir + name;
        std::string error;
        if (!media::SavePng(image_, path, &error))
            throw ReplayFailure("cannot write the picture " + path + ": " + error);
    }

    Result End(EndReason why, int64_t n) {
        static const char* const kWhy[] = {"terminate", "close", "frames"};
        // The reason's name is picked by the enum's integer value.
        trace_.Record("end", n, "why", kWhy[static_cast<int>(why)], display_, form_, draws_);
        // Flushing here hands the whole trace to the sink before the result returns.
        trace_.Flush();
        return Result{why, n};
    }

    const Demo& demo_;
    const Options& options_;
    HeadlessDisplay display_;
    Form1 form_;
    TraceWriter trace_;
    std::vector<DrawCall> draws_;
    Surface image_;
    size_t next_ = 0;     // next demo event
    int64_t frame_ = 0;   // last frame whose record was written
    bool inPump_ = false;
};

}  // namespace

Result Run(const Demo& demo, const Options& options, const TraceSink& sink) {
    if (options.pngEvery < 1) throw ReplayFailure("--png-every must be at least 1");
    Runner runner(demo, options, sink);
    return runner.Go();
}

std::string RunToString(const Demo& demo, const Options& options, Result* result) {
    std::string out;
    // The sink appends each piece, so out ends up holding the whole trace.
    Result r = Run(demo, options, [&out](std::string_view piece) { out.append(piece); });
    if (result) *result = r;
    return out;
}

}  // namespace orbiline::replay
