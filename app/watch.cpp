#include "app/watch.hpp"

#include <SDL2/SDL.h>
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <memory>

#include <sys/stat.h>

#include "fileio/paths.hpp"
#include "platform/headless/headless_display.hpp"
#include "platform/media/pause_overlay.hpp"
#include "platform/sdl/window_size.hpp"
#include "replay/replay.hpp"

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

// A private copy of the game's folder: the pictures and the high scores, so that nothing
// the watched game saves reaches the player's own files.
class ScratchFolder {
public:
    ScratchFolder(const Options& options, const std::string& name) {
        std::string pattern = fileio::TempFolder() + "/orbiline-watch-XXXXXX";
        if (!mkdtemp(pattern.data())) throw Failure{"cannot make a scratch folder in " + fileio::TempFolder()};
        root_ = pattern;
        path_ = root_ + "/" + name;
        bool ok = ::mkdir(path_.c_str(), 0700) == 0;
        for (const char* picture : {"wind.gif", "title.gif", "title2.gif"})
            ok = ok && fileio::CopyFile(options.pictures + "/" + picture, path_ + "/" + picture);
        if (!ok) throw Failure{"cannot copy the pictures into " + path_ + ": " + std::strerror(errno)};
        // The game starts from the player's table; a recording that carries its own replaces it.
        if (fileio::IsRegularFile(options.scoresFrom + "/Dat.dat"))
            fileio::CopyFile(options.scoresFrom + "/Dat.dat", path_ + "/Dat.dat");
    }
    ~ScratchFolder() {
        if (!root_.empty()) fileio::RemoveTree(root_);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string root_, path_;
};

// The window the demo is shown in, and the wall clock that paces it.
class WatchWindow {
public:
    WatchWindow(std::string title, int scale) : title_(std::move(title)), scale_(scale) {}
    ~WatchWindow() {
        if (texture_) SDL_DestroyTexture(texture_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
    }
    WatchWindow(const WatchWindow&) = delete;
    WatchWindow& operator=(const WatchWindow&) = delete;

    // The game's window: where its playfield is, for the pause caption.
    void SetGame(const Window* game) { game_ = game; }

    void Show(const Surface& image) {
        image_ = image;
        Present();
    }

    // Waits until the demo's clock reaches `ms`, handling the viewer's keys meanwhile.
    void WaitUntil(int64_t ms) {
        for (;;) {
            Poll(0);
            const int64_t now = static_cast<int64_t>(SDL_GetTicks64());
            if (origin_ < 0) origin_ = now - ms;
            // Far behind (a slow machine, a message box): go on from here rather than rush.
            if (now - (origin_ + ms) > 250) origin_ = now - ms;
            const int64_t left = origin_ + ms - now;
            if (left <= 0) return;
            Poll(static_cast<int>(std::min<int64_t>(left, 50)));
        }
    }

    // The game's message box, as the player saw it; the clock goes on from its close.
    void MessageBox(const std::string& text) {
        const std::string lines = media::WrapLines(text, 72);
        if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, "", lines.c_str(), window_) != 0)
            std::fprintf(stderr, "orbiline: %s\n", text.c_str());
        origin_ = -1;
    }

    // The demo is over: its last picture stays until the viewer ends the watch.
    void HoldAtEnd() {
        if (!window_) return;
        SDL_SetWindowTitle(window_, (title_ + " (end)").c_str());
        try {
            for (;;) Poll(100);
        } catch (const Ended&) {
        }
    }

private:
    void Create() {
        const int w = image_.Width(), h = image_.Height();
        SDL_Rect area{0, 0, w, h};
        SDL_GetDisplayUsableBounds(0, &area);
        const int scale = OpeningScale(scale_, FittingScale(w, h, area.w, area.h));
        window_ = SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w * scale,
                                   h * scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!window_) throw Failure{std::string("cannot create the window: ") + SDL_GetError()};
        renderer_ = SDL_CreateRenderer(window_, -1, 0);
        if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer_) throw Failure{std::string("cannot draw into the window: ") + SDL_GetError()};
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, w, h);
        if (!texture_) throw Failure{std::string("cannot create the screen texture: ") + SDL_GetError()};
        SDL_RenderSetLogicalSize(renderer_, w, h);
        SDL_RenderSetIntegerScale(renderer_, SDL_TRUE);
        SDL_StopTextInput();
    }

    void Present() {
        if (!window_) Create();
        const Surface* shown = &image_;
        if (paused_) {
            dimmed_ = image_;
            const media::Rect whole{0, 0, image_.Width(), image_.Height()};
            DrawPauseOverlay(dimmed_, game_ ? PlayfieldRect(*game_) : whole, text_);
            shown = &dimmed_;
        }
        SDL_UpdateTexture(texture_, nullptr, shown->Row(0), shown->Width() * static_cast<int>(sizeof(Color)));
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        SDL_RenderPresent(renderer_);
    }

    // Handles the pending events, waiting up to `waitMs` for the first; a pause blocks here.
    void Poll(int waitMs) {
        SDL_Event event;
        bool first = true;
        while (first ? SDL_WaitEventTimeout(&event, waitMs) : SDL_PollEvent(&event)) {
            first = false;
            Handle(event);
        }
        if (g_signalled) throw Ended{};
        if (!paused_) return;
        const int64_t pausedAt = static_cast<int64_t>(SDL_GetTicks64());
        while (paused_) {
            if (SDL_WaitEventTimeout(&event, 100)) Handle(event);
            if (g_signalled) throw Ended{};
        }
        // The paused time never happened for the demo.
        if (origin_ >= 0) origin_ += static_cast<int64_t>(SDL_GetTicks64()) - pausedAt;
    }

    void Handle(const SDL_Event& event) {
        switch (event.type) {
            case SDL_QUIT: throw Ended{};
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_CLOSE) throw Ended{};
                if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                    if (window_) Present();
                return;
            case SDL_KEYDOWN:
                if (event.key.keysym.sym == SDLK_ESCAPE) throw Ended{};
                if ((event.key.keysym.sym == SDLK_p || event.key.keysym.sym == SDLK_PAUSE) && !event.key.repeat) {
                    paused_ = !paused_;
                    if (window_) Present();
                }
                return;
            default: return;
        }
    }

    std::string title_;
    int scale_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    media::TextRenderer text_;
    Surface image_, dimmed_;
    const Window* game_ = nullptr;
    bool paused_ = false;
    int64_t origin_ = -1;  // the wall clock (SDL ticks) at the demo's time 0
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
        view_.MessageBox(text);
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

int Watch(const Options& options) {
    replay::Demo demo;
    try {
        demo = replay::LoadDemo(options.demo);
    } catch (const replay::DemoError& e) {
        return Report(std::string("cannot watch: ") + e.what(), 2);
    }
    try {
        // The whole demo is replayed once unseen: a recording that no longer plays the game
        // it recorded (another version's game, an edited file) is refused, not shown wrong.
        {
            ScratchFolder check(options, "check");
            replay::Options o;
            o.folder = check.path();
            replay::Run(demo, o, [](std::string_view) {});
        }
        ScratchFolder scratch(options, "watch");

        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &action, nullptr);
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        auto set = [](const char* name) { const char* v = std::getenv(name); return v && *v; };
        if (!(driver && *driver) && !set("DISPLAY") && !set("WAYLAND_DISPLAY"))
            return Report("no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is usable)", 1);
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
            return Report(std::string("cannot open a window: ") + SDL_GetError(), 1);
        struct Quit {
            ~Quit() { SDL_Quit(); }
        } quit;

        const std::string name = fileio::BaseName(options.demo);
        WatchWindow view("Orbiline: " + name, options.scale);
        bool pictured = false;
        replay::Options o;
        o.folder = scratch.path();
        o.makeDisplay = [&](const std::string& folder) {
            return std::make_unique<WatchDisplay>(folder, view, pictured);
        };
        o.onPicture = [&](int64_t, const Surface& image) {
            view.Show(image);
            pictured = true;
        };
        try {
            replay::Run(demo, o, [](std::string_view) {});
        } catch (const Ended&) {
            return 0;
        }
        view.HoldAtEnd();
        return 0;
    } catch (const replay::Desync& e) {
        return Report("cannot watch " + options.demo + ": it does not replay the game it recorded (" + e.what() + ")", 3);
    } catch (const replay::ReplayFailure& e) {
        return Report("cannot watch " + options.demo + ": " + e.what(), 1);
    } catch (const Failure& e) {
        return Report("cannot watch " + options.demo + ": " + e.message, 1);
    }
}

}  // namespace orbiline::watch
