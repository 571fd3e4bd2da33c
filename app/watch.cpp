#include "app/watch.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "app/replay/replay.hpp"
#include "game/core/captions.hpp"
#include "game/fileio/paths.hpp"
#include "game/sound/detect.hpp"
#include "platform/compose/compose.hpp"
#include "platform/compose/pause_overlay.hpp"
#include "platform/decode/pictures.hpp"
#include "platform/fonts/text.hpp"
#include "platform/headless/headless_display.hpp"
#include "platform/sdl/audio_out.hpp"
#include "platform/sdl/screen.hpp"

namespace orbiline::watch {

namespace {

// A termination signal ends the watch as Esc does, so the scratch folder goes too.
volatile sig_atomic_t g_signalled = 0;
void OnSignal(int) { g_signalled = 1; }

// The viewer ended the watch (Esc, the window closed, a signal).
struct Ended {};

struct Failure {
    std::string message;
};

constexpr const char* kScratchPrefix = "orbiline-watch-";

// A private copy of the game's folder: the pictures and the high scores, so that nothing
// the watched game saves reaches the player's own files. It holds a lock while in use, so
// that one left by a watch that was killed is known and removed by the next watch.
class ScratchFolder {
public:
    ScratchFolder(const Options& options, const std::string& name) {
        std::string pattern = fileio::TempFolder() + "/" + kScratchPrefix + "XXXXXX";
        if (!mkdtemp(pattern.data()))
            throw Failure{"cannot make a scratch folder in " + fileio::TempFolder()};
        root_ = pattern;
        lock_ = ::open((root_ + "/lock").c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (lock_ >= 0) ::flock(lock_, LOCK_EX | LOCK_NB);
        path_ = root_ + "/" + name;
        if (::mkdir(path_.c_str(), 0700) != 0)
            throw Failure{"cannot make the folder " + path_ + ": " + std::strerror(errno)};
        std::string error;
        for (const char* picture : {"wind.gif", "title.gif", "title2.gif"}) {
            if (!fileio::CopyFile(options.pictures + "/" + picture, path_ + "/" + picture,
                                  media::kMaxPictureFileBytes, &error))
                throw Failure{"cannot copy the pictures: " + error};
        }
        // The game starts from the player's table; a recording that carries its own replaces it.
        const std::string scores = options.scoresFrom + "/Dat.dat";
        struct stat st {};
        static bool told = false;  // the unseen check and the watch copy the same folder
        if (::lstat(scores.c_str(), &st) == 0 &&
            !fileio::CopyFile(scores, path_ + "/Dat.dat", kMaxScoreFileBytes, &error) && !told) {
            std::fprintf(stderr, "orbiline: the watched game starts with no high scores: %s\n",
                         error.c_str());
            told = true;
        }
    }
    ~ScratchFolder() {
        if (!root_.empty()) fileio::RemoveTree(root_);
        if (lock_ >= 0) ::close(lock_);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string root_, path_;
    int lock_ = -1;
};

// Scratch folders of this user's watches that no watch holds: left by one that was killed.
// A folder without a lock (an older version's) goes once it is a day old.
void RemoveAbandonedScratchFolders() {
    const std::string tmp = fileio::TempFolder();
    DIR* dir = ::opendir(tmp.c_str());
    if (!dir) return;
    std::vector<std::string> stale;
    const size_t prefix = std::strlen(kScratchPrefix);
    while (const dirent* e = ::readdir(dir)) {
        if (std::strncmp(e->d_name, kScratchPrefix, prefix) != 0 || std::strlen(e->d_name) != prefix + 6)
            continue;
        const std::string root = tmp + "/" + e->d_name;
        struct stat st {};
        if (::lstat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) continue;
        const int fd = ::open((root + "/lock").c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) stale.push_back(root);
            ::close(fd);
        } else if (errno == ENOENT && st.st_mtime < ::time(nullptr) - 24 * 3600) {
            stale.push_back(root);
        }
    }
    ::closedir(dir);
    for (const std::string& root : stale) fileio::RemoveTree(root);
}

// The window the demo is shown in, and the wall clock that paces it.
class WatchWindow {
public:
    WatchWindow(std::string title, int scale, const KeyMap& keys)
        : title_(std::move(title)), scale_(scale), keys_(keys) {}
    WatchWindow(const WatchWindow&) = delete;
    WatchWindow& operator=(const WatchWindow&) = delete;

    // The game's window: where its playfield is, for the pause caption.
    void SetGame(const Window* game) {
        game_ = game;
        screen_.ShowsGame(game);
    }
    // The sound the mute keys switch (for this watch only; nothing is saved).
    void SetAudio(AudioOut* audio) { audio_ = audio; }

    void Show(const Surface& image) {
        image_ = image;
        Present(false);
    }

    // Waits until the demo's clock reaches `ms`, handling the viewer's keys meanwhile.
    void WaitUntil(int64_t ms) {
        for (;;) {
            Poll(0);
            const int64_t now = TicksMs();
            if (origin_ < 0) origin_ = now - ms;
            // Far behind (a slow machine, a message box): go on from here rather than rush.
            if (now - (origin_ + ms) > 250) origin_ = now - ms;
            const int64_t left = origin_ + ms - now;
            if (left <= 0) return;
            Poll(static_cast<int>(std::min<int64_t>(left, 50)));
        }
    }

    // The game's message box, as the player saw it, over the frame it belongs to; the clock
    // goes on from its close. Esc, closing the window or a signal end the watch here too.
    void MessageBox(const std::string& text) {
        if (screen_.MessageBox(title_, text, screen_.IsOpen() ? &image_ : nullptr, true, &g_signalled) ==
            Screen::BoxEnd::Closed)
            throw Ended{};
        if (g_signalled) throw Ended{};
        origin_ = -1;
    }

    // The demo is over: its last picture stays until the viewer ends the watch.
    void HoldAtEnd() {
        if (!screen_.IsOpen()) return;
        screen_.SetTitle(title_ + " (end)");
        try {
            for (;;) Poll(100);
        } catch (const Ended&) {
        }
    }

private:
    void Present(bool whole) {
        const int w = image_.Width(), h = image_.Height();
        if (!screen_.IsOpen()) {
            std::string error;
            if (!screen_.Open(title_, w, h, scale_, false, &error)) throw Failure{error};
            screen_.Show();
        }
        const Surface* shown = &image_;
        if (noticeUntil_ && audio_ && game_) {  // the mute notice, over a copy of the picture
            noticed_ = image_;
            DrawMuteOverlay(noticed_, PlayfieldRect(*game_), text_, audio_->Muted());
            shown = &noticed_;
            whole = true;
        }
        if (screen_.Present(*shown, {PixelBox{0, 0, w, h}}, whole) == Screen::Presented::Failed)
            throw Failure{"cannot draw into the window: " + LastVideoError()};
    }

    // Handles the pending events, waiting up to `waitMs` for the first; a pause blocks here.
    void Poll(int waitMs) {
        for (Screen::Viewer e = screen_.NextViewerEvent(waitMs, keys_); e != Screen::Viewer::None;
             e = screen_.NextViewerEvent(0, keys_))
            Handle(e);
        if (g_signalled) throw Ended{};
        while (screen_.Paused()) {
            Handle(screen_.NextViewerEvent(100, keys_));
            if (g_signalled) throw Ended{};
        }
        if (noticeUntil_ && TicksMs() >= noticeUntil_) {
            noticeUntil_ = 0;
            if (screen_.IsOpen()) Present(true);
        }
    }

    void Handle(Screen::Viewer event) {
        switch (event) {
            case Screen::Viewer::Quit: throw Ended{};
            case Screen::Viewer::Redraw:
                if (screen_.IsOpen()) Present(true);
                return;
            case Screen::Viewer::Pause:
                if (!screen_.Paused()) {
                    screen_.BeginPause();
                } else if (const int64_t pausedFor = screen_.EndPause(); origin_ >= 0) {
                    origin_ += pausedFor;  // the paused time never happened for the demo
                }
                if (screen_.IsOpen()) Present(true);
                return;
            case Screen::Viewer::Mute:
                if (!audio_) return;
                audio_->SetMuted(!audio_->Muted());
                noticeUntil_ = TicksMs() + 1000;  // a second's notice, as in the game
                if (screen_.IsOpen()) Present(true);
                return;
            default: return;
        }
    }

    std::string title_;
    int scale_;
    KeyMap keys_;
    const Window* game_ = nullptr;
    AudioOut* audio_ = nullptr;
    int64_t noticeUntil_ = 0;  // TicksMs() until which the mute notice shows; 0: none
    Surface noticed_;
    media::TextRenderer text_;
    Screen screen_{text_};
    Surface image_;
    int64_t origin_ = -1;  // the wall clock (ms) at the demo's time 0
};

// The replay's headless display, paced by the wall clock and shown in the window.
class WatchDisplay : public HeadlessDisplay {
public:
    WatchDisplay(const std::string& folder, WatchWindow& window, bool& pictured)
        : HeadlessDisplay(folder), view_(window), pictured_(pictured) {}

    void Attach(Window& window, EventHandler& handler) override {
        HeadlessDisplay::Attach(window, handler);
        view_.SetGame(&window);
    }

    void AdvanceTo(int64_t t) override {
        if (t > NowMs()) {
            // A frame's picture is shown as the replay takes it; idle time (the title, the
            // hand-over) shows the client area as it stands.
            if (!pictured_ && window()) {
                Compose(image_);
                view_.Show(image_);
            }
            pictured_ = false;
            view_.WaitUntil(t);
        }
        HeadlessDisplay::AdvanceTo(t);
    }

    void MsgBox(const std::string& text) override {
        HeadlessDisplay::MsgBox(text);
        if (window()) {
            Compose(image_);
            view_.Show(image_);
        }
        view_.MessageBox(WatchedBoxText(text));
    }

private:
    WatchWindow& view_;
    bool& pictured_;
    Surface image_;
};

int Report(const std::string& message, int status) {
    std::fprintf(stderr, "orbiline: %s\n", message.c_str());
    return status;
}

}  // namespace

std::string WatchedBoxText(const std::string& text) { return WatchedMessage(text); }

int Watch(const Options& options) {
    replay::Demo demo;
    try {
        demo = replay::LoadDemo(options.demo);
    } catch (const replay::DemoError& e) {
        return Report(std::string("cannot watch: ") + e.what(), 2);
    }
    // From here a termination signal ends the watch, and its scratch folders go with it.
    CatchTerminationSignals(OnSignal);
    RemoveAbandonedScratchFolders();
    try {
        // The whole demo is replayed once unseen: a recording that no longer plays the game
        // it recorded (another version's game, an edited file) is refused, not shown wrong.
        {
            ScratchFolder check(options, "check");
            replay::Options o;
            o.folder = check.path();
            o.onFrame = [](int64_t, int64_t, const Form1&, const std::vector<DrawCall>&) {
                if (g_signalled) throw Ended{};
            };
            replay::Play(demo, o, [](std::string_view) {});
        }
        ScratchFolder scratch(options, "watch");

        std::string error;
        if (!StartVideo(&error)) return Report(error, 1);
        struct Stop {
            ~Stop() { StopVideo(); }
        } stop;

        const std::string name = fileio::BaseName(options.demo);
        WatchWindow view("Orbiline: " + name, options.scale, options.keys);
        bool pictured = false;
        replay::Options o;
        o.folder = scratch.path();
        o.makeDisplay = [&](const std::string& folder) {
            return std::make_unique<WatchDisplay>(folder, view, pictured);
        };
        // The demo's sounds, as the game made them.
        AudioOut audio(options.pictures, {options.volume, options.mute});
        view.SetAudio(&audio);
        sound::Detector detector;
        o.onFrame = [&](int64_t n, int64_t, const Form1& form, const std::vector<DrawCall>& draws) {
            audio.Play(detector.Observe(n, form, draws));
            audio.Idle();
        };
        o.onPicture = [&](int64_t, const Surface& image) {
            view.Show(image);
            pictured = true;
        };
        try {
            replay::Play(demo, o, [](std::string_view) {});
        } catch (const Ended&) {
            return 0;
        }
        view.HoldAtEnd();
        return 0;
    } catch (const Ended&) {
        return 0;
    } catch (const replay::Desync& e) {
        return Report(
            "cannot watch " + options.demo + ": it does not replay the game it recorded (" + e.what() + ")",
            3);
    } catch (const replay::ReplayFailure& e) {
        return Report("cannot watch " + options.demo + ": " + e.what(), 1);
    } catch (const Failure& e) {
        return Report("cannot watch " + options.demo + ": " + e.message, 1);
    }
}

}  // namespace orbiline::watch
