/*
 * Plays a demo the player opened in the page. The demo is first replayed once with no display, in
 * its own scratch copy of the pictures and high scores, so a demo that fails or desyncs is
 * reported before anything is shown. It is then replayed in a fresh copy through WatchDisplay,
 * which paces frames to the page's clock and answers Pause, Esc and mute, while a sound detector
 * plays each frame's sounds and LastScore follows the score in the trace. Esc unwinds out of
 * replay::Play as Ended; the result is 0, or 2, 3 or 1 for a demo that cannot load, desyncs or
 * fails otherwise.
 */
#include "programs/web/watch.hpp"

#include <emscripten.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "app/replay/replay.hpp"
#include "game/core/captions.hpp"
#include "game/core/form1.hpp"
#include "game/fileio/paths.hpp"
#include "game/scores/scorefile.hpp"
#include "game/sound/detect.hpp"
#include "platform/compose/compose.hpp"
#include "platform/compose/pause_overlay.hpp"
#include "platform/decode/pictures.hpp"
#include "platform/fonts/text.hpp"
#include "platform/headless/headless_display.hpp"
#include "platform/input/page_keys.hpp"
#include "platform/web/page.hpp"
#include "platform/web/page_box.hpp"
#include "platform/web/web_display.hpp"

namespace orbiline::web {

namespace {

// Thrown by WaitUntil on Esc and caught around the watched replay, so Esc ends the run with status
// 0.
struct Ended {};

// A private copy of the game's folder for one run of the demo.
std::string ScratchFolder(const std::string& name, const std::string& pictures,
                          const std::string& scoresFrom) {
    const std::string folder = "/tmp/watch-" + name;
    // Removed and made again so each run starts from only the pictures and high scores copied
    // below, not from what an earlier run saved there.
    fileio::RemoveTree(folder);
    fileio::MakeDirectories(folder);
    std::string error;  // a picture that is not copied shows in the replay's own failure
    for (const char* picture : {"wind.gif", "title.gif", "title2.gif"})
        fileio::CopyFile(pictures + "/" + picture, folder + "/" + picture, media::kMaxPictureFileBytes,
                         &error);
    // High scores are copied only when the save folder holds a regular Dat.dat; otherwise the
    // scratch folder gets none.
    if (fileio::IsRegularFile(scoresFrom + "/Dat.dat"))
        fileio::CopyFile(scoresFrom + "/Dat.dat", folder + "/Dat.dat", kMaxScoreFileBytes, &error);
    return folder;
}

// The replay's headless display, paced by the page's clock and shown in its canvas.
// P and Pause pause, Esc ends, the mute keys switch the sound.
class WatchDisplay : public HeadlessDisplay {
public:
    WatchDisplay(const std::string& folder, bool& pictured, WebAudio& audio)
        : HeadlessDisplay(folder), pictured_(pictured), audio_(audio) {}

    void Show(const Surface& image) {
        shown_ = image;
        Present();
    }

    void AdvanceTo(int64_t t) override {
        if (t > NowMs()) {
            // When no picture arrived since the last wait, the frame is composed here so the
            // canvas still shows the game before the clock moves on; pictured_ is set by the
            // onPicture hook in Watch and cleared below.
            if (!pictured_ && window()) {
                Compose(shown_);
                Present();
            }
            pictured_ = false;
            WaitUntil(t);
        }
        HeadlessDisplay::AdvanceTo(t);
    }

    void MsgBox(const std::string& text) override {
        HeadlessDisplay::MsgBox(text);
        if (window()) Compose(shown_);
        Present();
        const std::string watched = WatchedMessage(text);
        if (shown_.Empty() || !window())
            orb_msgbox(watched.c_str());
        else
            ShowMessageBox(shown_, PlayfieldRect(*window()), window()->Caption, watched, text_);
        origin_ = -1;  // the game waited for the box: the clock starts again from here
    }

private:
    void Present() {
        if (shown_.Empty()) return;
        Surface image = shown_;
        // Overlays are drawn on a copy, so shown_ stays the plain frame and presenting again
        // removes a pause sign or mute notice.
        if (paused_ && window()) DrawPauseOverlay(image, PlayfieldRect(*window()), text_);
        if (noticeUntil_ && window()) DrawMuteOverlay(image, PlayfieldRect(*window()), text_, audio_.Muted());
        orb_present(image.Row(0), image.Width(), image.Height(), 0, 0, image.Width(), image.Height());
    }

    // Waits until the demo's time t on the page's clock, handling the viewer's keys.
    void WaitUntil(int64_t t) {
        const double now = emscripten_get_now();
        // origin_ maps demo time to page time: at demo time 5000 ms with the page clock at 12000,
        // origin_ is 7000, so t = 5016 is due at page clock 12016.
        if (origin_ < 0) origin_ = now - static_cast<double>(NowMs());
        for (;;) {
            static const int32_t escape = PageKeyNumber("Escape"), p = PageKeyNumber("P"),
                                 pause = PageKeyNumber("Pause");
            int e[4];
            while (orb_next_event(e)) {
                const bool key = e[0] == WebDisplay::kKeyDown && !e[2];
                if (key && e[1] == escape) throw Ended{};
                // Losing focus pauses but never resumes; only P or Pause resumes.
                if ((key && (e[1] == p || e[1] == pause)) || (e[0] == WebDisplay::kFocusLost && !paused_)) {
                    if (paused_) {
                        // Resuming moves origin_ forward by the time spent paused, so the demo
                        // continues where it stopped instead of racing to catch up.
                        origin_ += emscripten_get_now() - pausedAt_;
                    } else {
                        pausedAt_ = emscripten_get_now();
                    }
                    paused_ = !paused_;
                    Present();
                }
                if (e[0] == WebDisplay::kMute) {
                    audio_.SetMuted(!audio_.Muted());
                    noticeUntil_ = emscripten_get_now() + 1000;  // a second's notice, as in the game
                    Present();
                }
            }
            const double now = emscripten_get_now();
            if (noticeUntil_ && now >= noticeUntil_) {
                noticeUntil_ = 0;
                Present();
            }
            const double left = origin_ + static_cast<double>(t) - now;
            if (!paused_ && left <= 0) return;
            double wait = paused_ ? -1 : left;
            // The wait is cut short when the mute notice must end sooner; while paused with no
            // notice pending, -1 is passed.
            if (noticeUntil_ && (wait < 0 || noticeUntil_ - now < wait)) wait = noticeUntil_ - now;
            // Rounded up to whole milliseconds: 3.2 ms left waits 4, so the loop does not wake
            // just before t and go round again.
            orb_wait(wait < 0 ? -1 : static_cast<int>(wait + 0.999));
        }
    }

    bool& pictured_;
    WebAudio& audio_;
    double noticeUntil_ = 0;  // the page's clock until which the mute notice shows; 0: none
    Surface shown_;
    media::TextRenderer text_;
    double origin_ = -1;  // the page's clock at the demo's time 0
    bool paused_ = false;
    double pausedAt_ = 0;
};

// The score of the last record the trace gives.
class LastScore {
public:
    void Feed(std::string_view piece) {
        tail_.append(piece);
        // tail_ keeps the last 64 characters across pieces, so a key split between two pieces is
        // still found, and rfind takes the latest record's key.
        const size_t at = tail_.rfind("\"SCORE\":");
        if (at != std::string::npos) {
            size_t end = at + 8;
            while (end < tail_.size() && tail_[end] >= '0' && tail_[end] <= '9') ++end;
            // The number is taken only once a non-digit follows it, so digits cut off at a piece's
            // end wait for the next piece: {"SCORE":12 then 34, gives 1234.
            if (end < tail_.size()) score_ = std::stoll(tail_.substr(at + 8, end - at - 8));
        }
        if (tail_.size() > 64) tail_.erase(0, tail_.size() - 64);
    }
    long long score() const { return score_; }

private:
    std::string tail_;
    long long score_ = -1;
};

int Report(const std::string& message, int status) {
    std::fprintf(stderr, "orbiline: %s\n", message.c_str());
    orb_msgbox(message.c_str());
    return status;
}

}  // namespace

int Watch(const std::string& demoPath, const std::string& pictures, const std::string& scoresFrom,
          WebAudio& audio) {
    const std::string name = fileio::BaseName(demoPath);
    replay::Demo demo;
    try {
        demo = replay::LoadDemo(demoPath);
    } catch (const replay::DemoError& e) {
        return Report(std::string("cannot watch: ") + e.what(), 2);
    }
    try {
        {
            replay::Options o;
            // The check run has no display or hooks and drops its trace; a Desync or ReplayFailure
            // it raises is reported before the watched run starts.
            o.folder = ScratchFolder("check", pictures, scoresFrom);
            replay::Play(demo, o, [](std::string_view) {});
        }
        bool pictured = false;
        WatchDisplay* shown = nullptr;
        LastScore score;
        replay::Options o;
        o.folder = ScratchFolder("watch", pictures, scoresFrom);
        // replay::Play makes the display; shown keeps a plain pointer to it for onPicture, which
        // shows nothing until it is set.
        o.makeDisplay = [&](const std::string& folder) {
            auto display = std::make_unique<WatchDisplay>(folder, pictured, audio);
            shown = display.get();
            return display;
        };
        // The demo's sounds, as the game made them.
        sound::Detector detector;
        o.onFrame = [&](int64_t n, int64_t, const Form1& form, const std::vector<DrawCall>& draws) {
            audio.Play(detector.Observe(n, form, draws));
        };
        // Each picture is shown at once and marks pictured, so AdvanceTo does not compose that
        // frame again before waiting.
        o.onPicture = [&](int64_t, const Surface& image) {
            if (shown) shown->Show(image);
            pictured = true;
        };
        replay::Result result{};
        try {
            result = replay::Play(demo, o, [&](std::string_view piece) { score.Feed(piece); });
        } catch (const Ended&) {
            std::printf("watched %s until Esc\n", name.c_str());
            return 0;
        }
        std::printf("watched %s to its end at frame %lld, score %lld\n", name.c_str(),
                    static_cast<long long>(result.frame), score.score());
        std::fflush(stdout);
        // The score is -1 when the trace held no score.
        orb_msgbox(("The demo " + name + " has ended: score " + std::to_string(score.score()) + ".").c_str());
        return 0;
    } catch (const replay::Desync& e) {
        // A Desync gets status 3 and its own message; any other ReplayFailure gets 1.
        return Report("cannot watch " + name + ": it does not replay the game it recorded (" + e.what() + ")",
                      3);
    } catch (const replay::ReplayFailure& e) {
        return Report("cannot watch " + name + ": " + e.what(), 1);
    }
}

}  // namespace orbiline::web
