// The window on the screen, for the game and for --watch alike: SDL's video started where
// a display is, the termination signals caught, the window opened at a whole scale, images
// presented through the window's own surface (sharply fitted in fullscreen when asked,
// dimmed under "PAUSE" while paused), and the message box.
#pragma once
#include <signal.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/render/controls.hpp"
#include "game/render/surface.hpp"
#include "platform/fonts/text.hpp"
#include "platform/sdl/keymap.hpp"
#include "platform/sdl/window_image.hpp"

struct SDL_Window;
struct SDL_Surface;

namespace orbiline {

namespace media {
struct Dialog;
}

// Starts SDL's video and events. False with *error when no display is usable (without
// one SDL would fall back to an invisible window; only a driver chosen on purpose with
// SDL_VIDEODRIVER may be one) or SDL cannot start.
bool StartVideo(std::string* error);

void StopVideo();

// SIGTERM, SIGINT and SIGHUP call `handler`, in any state (a message box or a sleep
// included); it may only do async-signal-safe things. The game's child processes (SDL's
// X11 message box runs in one) are ended first.
void CatchTerminationSignals(void (*handler)(int signal));

// Milliseconds since the video started.
int64_t TicksMs();
// What SDL last reported as going wrong.
std::string LastVideoError();

class Screen {
public:
    // `text` draws the pause caption.
    explicit Screen(media::TextRenderer& text) : text_(text) {}
    ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // Opens the window hidden for a w x h image, `scale` times enlarged (0: the largest
    // whole scale that fits; a larger one is clamped) and centred on its display's usable
    // area; fullscreen on the desktop when asked. False with *error.
    bool Open(const std::string& title, int w, int h, int scale, bool fullscreen, std::string* error);
    void Show();
    void Close();
    bool IsOpen() const { return window_ != nullptr; }
    SDL_Window* Handle() const { return window_; }
    // The whole scale the window opened at.
    int Scale() const { return scale_; }
    void SetFullscreen(bool on);
    // How the picture fills the screen in fullscreen (a window always shows whole factors).
    void SetFullscreenFit(Fit fit) { fullscreenFit_ = fit; }
    void SetTitle(const std::string& title);
    // The game whose playfield the pause caption is centred on (null: the whole image).
    void ShowsGame(const Window* game) { game_ = game; }

    // Draws the picture's pixels inside `area` into `out`, a view of the whole picture that
    // holds that area at least.
    using Painter = std::function<void(const PixelView& out, const PixelBox& area)>;

    enum class Presented { Nothing, Sent, Failed };
    // Puts a w x h picture on the screen, drawn by `paint` into a copy kept here. Only
    // `areas` may differ from the last picture; what differs there is enlarged into the
    // window's image and sent, or all of it when `whole` (a fresh or resized window is always
    // drawn whole). Failed: the window's surface is lost (the reason is in SDL_GetError()).
    Presented Present(int w, int h, const std::vector<PixelBox>& areas, bool whole, const Painter& paint);
    // The same for a picture held whole.
    Presented Present(const Surface& image, const std::vector<PixelBox>& areas, bool whole);

    // A pause: presents show the image dimmed under "PAUSE" until it ends. EndPause
    // returns how long the pause lasted (ms), for the clocks that must not see it.
    void BeginPause();
    int64_t EndPause();
    bool Paused() const { return paused_; }

    // The modal message box with one OK button, titled `title`. With the window open and
    // `under` (the picture the box belongs to) it is drawn in the window over that picture,
    // repainted whenever the window needs it, and answered by Enter, Space, a click on OK or
    // a pad's South button; closing the window (or Esc when `escCloses`, or `*stop` turning
    // non-zero) ends it as Closed. Otherwise a box of the system's own, or stderr.
    enum class BoxEnd { Dismissed, Closed };
    BoxEnd MessageBox(const std::string& title, const std::string& text, const Surface* under = nullptr,
                      bool escCloses = false, const volatile sig_atomic_t* stop = nullptr);
    // The same over a w x h picture that `paint` draws, as Present takes it.
    BoxEnd MessageBox(const std::string& title, const std::string& text, int w, int h, const Painter& paint);

    // For a window that only shows (--watch): the viewer's next event, waiting up to
    // `waitMs` for one. Quit: the window closed or Esc; Pause: P or Pause pressed; Mute:
    // one of `keys`' mute keys (M by default); Redraw: the window needs its picture again.
    enum class Viewer { None, Other, Quit, Pause, Mute, Redraw };
    Viewer NextViewerEvent(int waitMs, const KeyMap& keys = KeyMap());

private:
    // Where a w x h image lands in an outW x outH window surface now.
    Placement PlaceOn(int w, int h, int outW, int outH) const;
    // Present's work; `image`, when given, is the picture `paint` copies from.
    Presented Put(int w, int h, const std::vector<PixelBox>& areas, bool whole, const Painter& paint,
                  const Surface* image);
    BoxEnd RunBox(const std::string& title, const std::string& text, int w, int h, const Painter& paint,
                  const Surface* image, bool escCloses, const volatile sig_atomic_t* stop);

    media::TextRenderer& text_;
    SDL_Window* window_ = nullptr;
    int scale_ = 1;
    const Window* game_ = nullptr;
    bool paused_ = false;
    int64_t pausedAt_ = 0;
    bool overlaid_ = false;                  // the screen shows the pause or a message box
    const media::Dialog* dialog_ = nullptr;  // the message box shown over the picture
    Surface composed_;                       // the picture the window shows, unenlarged
    Surface covered_;                        // the picture with the pause or a message box over it
    // The window's surface as last drawn into: a new one holds nothing of ours.
    SDL_Surface* surface_ = nullptr;
    int surfaceW_ = 0, surfaceH_ = 0;
    Fit fullscreenFit_ = Fit::Whole;
    Placement placed_;         // where the last image went: a new place holds nothing of ours
    std::vector<Color> band_;  // a band of a changed area, painted to be compared
};

}  // namespace orbiline
