#include "app/replay/replay.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/replay/trace.hpp"
#include "game/core/form1.hpp"
#include "game/fileio/paths.hpp"
#include "game/fileio/replace.hpp"
#include "game/render/timers.hpp"
#include "platform/decode/png.hpp"
#include "platform/headless/headless_display.hpp"

namespace orbiline::replay {

namespace {

// Unwinds the game out of its loops once the replay is over.
struct Stop {
    EndReason why;
};

std::unique_ptr<HeadlessDisplay> MakeDisplay(const Options& options) {
    auto display = options.makeDisplay ? options.makeDisplay(options.folder)
                                       : std::make_unique<HeadlessDisplay>(options.folder);
    if (!options.saveFolder.empty()) display->SetSaveFolder(options.saveFolder);
    return display;
}

class Runner : public FrameObserver {
public:
    Runner(const Demo& demo, const Options& options, const TraceSink& sink)
        : demo_(demo),
          options_(options),
          displayOwner_(MakeDisplay(options)),
          display_(*displayOwner_),
          form_(display_, demo.seed),
          trace_(sink),
          tracing_(static_cast<bool>(sink)) {
        display_.scriptedTimers = demo.scriptedTimers;
        if (demo.ranked) {
            form_.PlayRanked(*demo.ranked);
        } else {
            for (double r : demo.rands) form_.random.Queue(r);
        }
        form_.random.tap = [this](double r) {
            if (tracing_) rands_.push_back(r);
            if (demo_.ranked) CompareDraw(r);
        };
        draws_.reserve(4096);
        form_.language = demo.language;
        if (tracing_ || options.onFrame) form_.drawLog = &draws_;
        form_.observer = this;
        // Nobody looks at the pictures: the game's drawing calls leave the pixels alone.
        form_.drawPixels = !options.pngDir.empty() || options.onPicture;
        if (!options.pngDir.empty()) {
            if (!fileio::MakeDirectories(options.pngDir))
                throw ReplayFailure("cannot create the folder " + options.pngDir + ": " +
                                    std::strerror(errno));
        }
    }

    Result Go() {
        if (demo_.scores) {
            // The recorded game's table, wherever it is replayed.
            const std::string path = display_.SaveFolder() + "/Dat.dat";
            std::string error;
            if (!fileio::MakeDirectories(display_.SaveFolder()))
                throw ReplayFailure("cannot create the folder " + display_.SaveFolder() + ": " +
                                    std::strerror(errno));
            if (!fileio::ReplaceFileAtomically(path, FormatScoreFile(*demo_.scores), &error))
                throw ReplayFailure("cannot write the recording's high scores to " + path + ": " + error);
        }
        try {
            form_.Form_Load();
        } catch (const Terminated&) {
            std::string why = display_.MsgBoxes().empty() ? std::string("the game ended itself")
                                                          : display_.MsgBoxes().back();
            throw ReplayFailure("start-up failed: " + why);
        }
        if (tracing_) trace_.Record("start", -1, nullptr, nullptr, display_, form_, rands_, draws_);
        draws_.clear();
        display_.onPump = [this] { OnPump(); };
        display_.afterPump = [this] { AfterPump(); };
        display_.onMsgBox = [this] { AtMessageBox(); };

        if (!demo_.scriptedTimers) {
            // The title: frame-0 events at virtual time 0, in file order.
            for (; next_ < demo_.events.size() && demo_.events[next_].frame == 0; ++next_) {
                if (!Deliver(demo_.events[next_])) return End(EndReason::Close, 0);
                Observe(0);
            }
            Picture(0);
            if (!form_.Timer1.Enabled() || demo_.frames == 0) return End(EndReason::Frames, 0);
        }
        try {
            if (demo_.scriptedTimers) {
                ScriptedIdle();  // the title, and after each hand-over; returns when the demo says no more
                if (!titleShown_) Picture(0);
                return End(EndReason::Frames, frame_);
            }
            display_.Run();  // idle ticks; Timer1's first tick runs the stage loop
        } catch (const Stop& stop) {
            return End(stop.why, frame_);
        } catch (const Terminated&) {
            int64_t n = inPump_ ? frame_ : frame_ + 1;
            if (!inPump_) Observe(n);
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
        Observe(frame_);
        Write("frame", frame_, "phase", bossPhase ? "boss" : "stage", true);
    }

    void OnHandover() override { Write("handover", frame_, nullptr, nullptr, true); }

private:
    // False when the event closes the window.
    bool Deliver(const DemoEvent& ev) {
        switch (ev.kind) {
            case DemoEvent::Down:
                if (options_.onKey) options_.onKey(ev.frame, true, ev.key);
                form_.Form_KeyDown(ev.key);
                return true;
            case DemoEvent::Up:
                if (options_.onKey) options_.onKey(ev.frame, false, ev.key);
                form_.Form_KeyUp(ev.key);
                return true;
            case DemoEvent::Close: return false;
            case DemoEvent::Tick: TickScripted(ev.key); return true;
            case DemoEvent::Idle: {
                // Idle time passes until the timer is due.
                const Timer* t = form_.win.Timers[static_cast<size_t>(ev.key - 1)];
                if (t->Enabled() && !t->Running) display_.AdvanceTo(t->LastTick + t->Interval);
                TickScripted(ev.key);
                return true;
            }
        }
        return true;
    }

    // A timer the demo ticks; one that is off or already running cannot tick and is passed over.
    void TickScripted(int index) {
        Timer& t = *form_.win.Timers[static_cast<size_t>(index - 1)];
        if (t.Enabled() && !t.Running) TickTimer(t, form_, display_.NowMs());
    }

    // Idle time with scripted timers: the lines of the current frame (0: the title; else the
    // frame before a hand-over) in file order, until a line of a later frame.
    void ScriptedIdle() {
        const auto& events = demo_.events;
        while (next_ < events.size() && events[next_].frame <= frame_) {
            const DemoEvent& ev = events[next_];
            if (ev.frame < frame_ || ev.kind == DemoEvent::Tick) {  // no idle time after that frame
                ++next_;
                continue;
            }
            const bool startsLoop = ev.kind == DemoEvent::Idle && (ev.key == 1 || ev.key == 2);
            if (frame_ == 0 && startsLoop && !titleShown_) {
                Picture(0);
                if (demo_.frames == 0) throw Stop{EndReason::Frames};
            }
            ++next_;
            if (!Deliver(ev)) throw Stop{EndReason::Close};
            if (frame_ == 0) Observe(0);
        }
    }

    void OnPump() {
        inPump_ = true;
        const auto& events = demo_.events;
        while (next_ < events.size() && events[next_].frame <= frame_) {
            const DemoEvent& ev = events[next_];
            if (ev.frame == frame_ && ev.kind == DemoEvent::Idle) break;  // after the hand-over
            ++next_;
            if (ev.frame < frame_ || ev.kind == DemoEvent::Idle)
                continue;                                    // cannot happen: every frame pumps once
            if (!Deliver(ev)) throw Stop{EndReason::Close};  // the window is gone: no timers, no picture
        }
    }

    // A close of the frame being played, before its pump: the window was closed while the
    // frame's message box was up. The run ends there, as the box found the game.
    void AtMessageBox() {
        const auto& events = demo_.events;
        if (inPump_ || frame_ < 1 || next_ >= events.size()) return;
        const DemoEvent& ev = events[next_];
        if (ev.frame != frame_ + 1 || ev.kind != DemoEvent::Close) return;
        ++next_;
        ++frame_;
        throw Stop{EndReason::Close};
    }

    void AfterPump() {
        Picture(frame_);
        inPump_ = false;
        if (frame_ >= demo_.frames) throw Stop{EndReason::Frames};
    }

    void Observe(int64_t n) {
        if (options_.onFrame) options_.onFrame(n, display_.NowMs(), form_, draws_);
    }

    void Picture(int64_t n) {
        if (n == 0) titleShown_ = true;
        const bool png = !options_.pngDir.empty() && n % options_.pngEvery == 0;
        if (!png && !options_.onPicture) return;
        display_.Compose(image_);
        if (options_.onPicture) options_.onPicture(n, image_);
        if (!png) return;
        char name[32];
        std::snprintf(name, sizeof name, "/%06lld.png", static_cast<long long>(n));
        const std::string path = options_.pngDir + name;
        std::string error;
        if (!media::SavePng(image_, path, &error))
            throw ReplayFailure("cannot write the picture " + path + ": " + error);
    }

    // A ranked demo's `rand` values are the draws the ticket's seed gives, or a forgery.
    void CompareDraw(double r) {
        const auto& rands = demo_.rands;
        if (nextRand_ >= rands.size()) return;
        if (rands[nextRand_++] == r) return;
        trace_.Flush();
        throw Desync(form_.frameNumber,
                     "desync at frame " + std::to_string(form_.frameNumber) + ": rand value " +
                         std::to_string(nextRand_) + " of the demo is not the ticket's seed's draw",
                     true, form_.gs.SCORE);
    }

    Result End(EndReason why, int64_t n) {
        static const char* const kWhy[] = {"terminate", "close", "frames"};
        // The state after a frame limit's pump is one no recording saw: it is not checked.
        Write("end", n, "why", kWhy[static_cast<int>(why)], why != EndReason::Frames);
        VerifyPending();
        if (demo_.ranked && why != EndReason::Frames && nextRand_ < demo_.rands.size()) {
            trace_.Flush();
            throw Desync(n,
                         "desync at frame " + std::to_string(n) + ": the demo has " +
                             std::to_string(demo_.rands.size() - nextRand_) +
                             " rand values more than the game drew",
                         true, form_.gs.SCORE);
        }
        const auto& checks = demo_.checks;
        if (why != EndReason::Frames && nextCheck_ < checks.size() &&
            checks[nextCheck_].frame <= demo_.frames) {
            trace_.Flush();
            throw Desync(n,
                         "desync at frame " + std::to_string(n) +
                             ": the game ended here, the recording goes on to frame " +
                             std::to_string(checks[nextCheck_].frame) + " (line " +
                             std::to_string(checks[nextCheck_].line) + ")",
                         false, form_.gs.SCORE);
        }
        trace_.Flush();
        Result result{why, n};
        // Both endings may run at once; the one whose last step came first ended the game.
        result.cleared = why == EndReason::Terminate && form_.gs.GAMEOVERCOUNT < 70;
        result.score = form_.gs.SCORE;
        result.endless = form_.gs.ENDLESS;
        result.checksPassed = checksPassed_;
        return result;
    }

    // One trace record. A check of frame F compares the last record numbered F, so the
    // pending one is verified once the records move past F.
    void Write(const char* type, int64_t n, const char* key, const char* value, bool checked) {
        if (n != capturedN_) VerifyPending();
        if (tracing_) {
            trace_.Record(type, n, key, value, display_, form_, rands_, draws_);
        } else {
            draws_.clear();
        }
        if (!checked) return;
        const auto& checks = demo_.checks;
        while (nextCheck_ < checks.size() && checks[nextCheck_].frame < n) ++nextCheck_;  // never reached
        if (nextCheck_ == checks.size() || checks[nextCheck_].frame != n) return;
        capturedN_ = n;
        capturedHash_ = StateHash(form_.gs);
        capturedFields_.clear();
        if (!checks[nextCheck_].fields.empty())
            for (const StateField& f : StateFields()) capturedFields_.push_back(FieldHash(f, form_.gs));
    }

    void VerifyPending() {
        if (capturedN_ < 0) return;
        const StateCheck& check = demo_.checks[nextCheck_];
        const int64_t n = capturedN_;
        capturedN_ = -1;
        ++nextCheck_;
        if (check.hash == capturedHash_) {
            ++checksPassed_;
            return;
        }
        std::string message = "desync at frame " + std::to_string(n) +
                              ": the state differs from the check on line " + std::to_string(check.line);
        const auto fields = StateFields();
        for (size_t i = 0; i < check.fields.size() && i < capturedFields_.size(); ++i)
            if (check.fields[i] != capturedFields_[i]) {
                message += ", first in " + std::string(fields[i].name);
                break;
            }
        trace_.Flush();
        throw Desync(n, message, false, form_.gs.SCORE);
    }

    const Demo& demo_;
    const Options& options_;
    std::unique_ptr<HeadlessDisplay> displayOwner_;
    HeadlessDisplay& display_;
    Form1 form_;
    TraceWriter trace_;
    bool tracing_;
    std::vector<DrawCall> draws_;
    std::vector<double> rands_;  // drawn since the last record
    Surface image_;
    size_t next_ = 0;      // next demo event
    size_t nextRand_ = 0;  // ranked: the next rand value of the demo to compare
    int64_t frame_ = 0;    // last frame whose record was written
    bool inPump_ = false;
    bool titleShown_ = false;
    size_t nextCheck_ = 0;  // the next check to verify
    size_t checksPassed_ = 0;
    int64_t capturedN_ = -1;  // the frame whose state was taken for it (-1: none yet)
    uint64_t capturedHash_ = 0;
    std::vector<uint32_t> capturedFields_;
};

}  // namespace

Result Play(const Demo& demo, const Options& options, const TraceSink& sink) {
    if (options.pngEvery < 1) throw ReplayFailure("--png-every must be at least 1");
    Runner runner(demo, options, sink);
    return runner.Go();
}

std::string PlayToString(const Demo& demo, const Options& options, Result* result) {
    std::string out;
    Result r = Play(demo, options, [&out](std::string_view piece) { out.append(piece); });
    if (result) *result = r;
    return out;
}

}  // namespace orbiline::replay
