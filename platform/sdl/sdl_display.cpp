#include "platform/sdl/sdl_display.hpp"

#include <SDL2/SDL.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace orbiline {

namespace {

// Marks a timer as running for the length of its handler, so that pumps inside the
// handler never enter it again.
class RunningGuard {
public:
    explicit RunningGuard(Timer& t) : t_(t) { t_.Running = true; }
    ~RunningGuard() { t_.Running = false; }
    RunningGuard(const RunningGuard&) = delete;
    RunningGuard& operator=(const RunningGuard&) = delete;

private:
    Timer& t_;
};

uint64_t ClockSeed() {
    return static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) *
           0x9E3779B97F4A7C15ull;
}

}  // namespace

SdlDisplay::SdlDisplay() {
    // Nearest-neighbour scaling keeps the pixels sharp when the window is enlarged.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // One small image a frame: the software renderer presents it at a fraction of the
    // start-up time and memory that a GL context costs.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Keys are read as keys, never as text, so Xlib's compose table (a few hundred
    // kilobytes parsed when the input method opens) would serve nothing. A table the
    // user chose is left alone.
    setenv("XCOMPOSEFILE", "/dev/null", 0);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "orbiline: cannot open a window: %s\n", SDL_GetError());
        std::exit(1);
    }
    Randomize();
}

SdlDisplay::~SdlDisplay() {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (sdlWindow_) SDL_DestroyWindow(sdlWindow_);
    SDL_Quit();
}

void SdlDisplay::Attach(Window& window, EventHandler& handler) {
    window_ = &window;
    handler_ = &handler;
}

std::shared_ptr<const Surface> SdlDisplay::LoadPicture(const std::string& path, std::string* error) {
    return media::LoadPictureFile(path, error);
}

void SdlDisplay::MsgBox(const std::string& text) {
    // Before the window is shown (a start-up error) the box has no parent.
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, "", text.c_str(), sdlWindow_) != 0)
        std::fprintf(stderr, "orbiline: %s\n", text.c_str());
}

void SdlDisplay::DoEvents() {
    bool force = PollAll();
    DeliverDueTimers();
    Present(force);
}

void SdlDisplay::Sleep(int ms) {
    if (ms > 0) SDL_Delay(static_cast<Uint32>(ms));
}

void SdlDisplay::EndProcess(int exitStatus) {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (sdlWindow_) SDL_DestroyWindow(sdlWindow_);
    texture_ = nullptr;
    renderer_ = nullptr;
    sdlWindow_ = nullptr;
    SDL_Quit();
    std::exit(exitStatus);
}

// Looked up once: the title asks for it on every picture reload.
std::string SdlDisplay::AppPath() {
    if (appPath_.empty()) appPath_ = ExeFolder();
    return appPath_;
}

std::string SdlDisplay::ExeFolder() {
    std::vector<char> buf(4096);
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return ".";
    std::string exe(buf.data(), static_cast<size_t>(n));
    size_t slash = exe.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : exe.substr(0, slash);
}

double SdlDisplay::Rnd() { return static_cast<double>(rng_() >> 11) * 0x1.0p-53; }

void SdlDisplay::Randomize() { rng_.seed(ClockSeed()); }

int64_t SdlDisplay::NowMs() const { return static_cast<int64_t>(SDL_GetTicks64()); }

int SdlDisplay::VirtualKeyOf(int32_t key) {
    if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);  // Shift or not
    if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
    switch (key) {
        case SDLK_LEFT: return VK_LEFT;
        case SDLK_UP: return VK_UP;
        case SDLK_RIGHT: return VK_RIGHT;
        case SDLK_DOWN: return VK_DOWN;
        case SDLK_SPACE: return 32;
        case SDLK_RETURN: return 13;
        case SDLK_ESCAPE: return 27;
        case SDLK_LSHIFT: case SDLK_RSHIFT: return 16;
        case SDLK_LCTRL: case SDLK_RCTRL: return 17;
        default: return 0;
    }
}

void SdlDisplay::CreateWindow() {
    const int w = window_->ClientWidth, h = window_->ClientHeight;
    sdlWindow_ = SDL_CreateWindow(window_->Caption.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, w, h,
                                  SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!sdlWindow_) {
        std::fprintf(stderr, "orbiline: cannot create the window: %s\n", SDL_GetError());
        EndProcess(1);
    }
    SDL_SetWindowMinimumSize(sdlWindow_, w, h);
    renderer_ = SDL_CreateRenderer(sdlWindow_, -1, 0);
    if (!renderer_) renderer_ = SDL_CreateRenderer(sdlWindow_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
        std::fprintf(stderr, "orbiline: cannot draw into the window: %s\n", SDL_GetError());
        EndProcess(1);
    }
    SDL_RendererInfo info{};
    partialPresent_ = SDL_GetRendererInfo(renderer_, &info) == 0 && info.name && std::strcmp(info.name, "software") == 0;
    // Keys are read as keys: no text input, no input-method window.
    SDL_StopTextInput();
}

bool SdlDisplay::Dispatch(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:  // the window's close button: end at once, save nothing
            End(0);
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE: End(0);
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED: return true;
                default: return false;
            }
        case SDL_KEYDOWN:  // auto-repeat arrives here too, as repeated key-downs
            if (int vk = VirtualKeyOf(event.key.keysym.sym)) handler_->Form_KeyDown(vk);
            return false;
        case SDL_KEYUP:
            if (int vk = VirtualKeyOf(event.key.keysym.sym)) handler_->Form_KeyUp(vk);
            return false;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET: return true;
        default: return false;
    }
}

bool SdlDisplay::PollAll() {
    bool force = false;
    SDL_Event event;
    while (SDL_PollEvent(&event)) force |= Dispatch(event);
    return force;
}

bool SdlDisplay::DeliverDueTimers() {
    bool any = false;
    for (Timer* t : window_->Timers) {
        if (!t->Enabled() || t->Running || NowMs() - t->LastTick < t->Interval) continue;
        t->LastTick = NowMs();
        RunningGuard guard(*t);
        handler_->Timer_Tick(t->Index);
        any = true;
    }
    return any;
}

int64_t SdlDisplay::MsUntilNextTimer() const {
    int64_t best = -1;
    const int64_t now = NowMs();
    for (const Timer* t : window_->Timers) {
        if (!t->Enabled() || t->Running) continue;
        int64_t wait = std::max<int64_t>(0, t->LastTick + t->Interval - now);
        if (best < 0 || wait < best) best = wait;
    }
    return best;
}

namespace {
// The smallest rectangle holding every pixel in which two same-sized images differ
// (empty when they are equal; the whole image when most rows differ).
SDL_Rect ChangedRect(const Surface& a, const Surface& b) {
    const int w = a.Width(), h = a.Height();
    const size_t rowBytes = static_cast<size_t>(w) * sizeof(Color);
    int y0 = 0, y1 = h;
    while (y0 < h && std::memcmp(a.Row(y0), b.Row(y0), rowBytes) == 0) ++y0;
    if (y0 == h) return SDL_Rect{0, 0, 0, 0};
    while (std::memcmp(a.Row(y1 - 1), b.Row(y1 - 1), rowBytes) == 0) --y1;
    // Changes over most of the height (play: the stars scroll the whole field) are
    // presented whole; narrowing them costs more than it saves.
    if ((y1 - y0) * 4 > h * 3) return SDL_Rect{0, 0, w, h};
    int x0 = w, x1 = 0;
    for (int y = y0; y < y1; ++y) {
        const Color *ra = a.Row(y), *rb = b.Row(y);
        if (std::memcmp(ra, rb, rowBytes) == 0) continue;
        for (int x = 0; x < x0; ++x)
            if (ra[x] != rb[x]) {
                x0 = x;
                break;
            }
        for (int x = w - 1; x >= x1; --x)
            if (ra[x] != rb[x]) {
                x1 = x + 1;
                break;
            }
    }
    return SDL_Rect{x0, y0, x1 - x0, y1 - y0};
}
}  // namespace

void SdlDisplay::Present(bool force) {
    if (!renderer_) return;
    shownSignature_ = Signature();
    media::Compose(*window_, text_, frame_);
    const bool sameSize = shown_.Width() == frame_.Width() && shown_.Height() == frame_.Height();
    SDL_Rect changed{0, 0, frame_.Width(), frame_.Height()};
    if (!force && sameSize) {
        changed = ChangedRect(shown_, frame_);
        if (changed.w == 0) return;
    }
    bool whole = force || !sameSize || !partialPresent_ ||
                 (changed.w == frame_.Width() && changed.h == frame_.Height());
    if (!texture_ || textureW_ != frame_.Width() || textureH_ != frame_.Height()) {
        if (texture_) SDL_DestroyTexture(texture_);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, frame_.Width(),
                                     frame_.Height());
        if (!texture_) {
            std::fprintf(stderr, "orbiline: cannot create the screen texture: %s\n", SDL_GetError());
            EndProcess(1);
        }
        textureW_ = frame_.Width();
        textureH_ = frame_.Height();
        // Scaled by the largest whole factor that fits, centred on black.
        SDL_RenderSetLogicalSize(renderer_, textureW_, textureH_);
        SDL_RenderSetIntegerScale(renderer_, SDL_TRUE);
        changed = SDL_Rect{0, 0, textureW_, textureH_};
        whole = true;
    }
    SDL_UpdateTexture(texture_, &changed, frame_.Row(changed.y) + changed.x,
                      frame_.Width() * static_cast<int>(sizeof(Color)));
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(renderer_, &outW, &outH);
    const bool unscaled = outW == textureW_ && outH == textureH_;
    if (!whole && unscaled) {
        // The software renderer draws into the window's own surface: copy the changed
        // rectangle there and send only that to the X server (the title's picture
        // changes a hundred times a second; the rest of the window stays).
        SDL_RenderCopy(renderer_, texture_, &changed, &changed);
        SDL_RenderFlush(renderer_);
        SDL_UpdateWindowSurfaceRects(sdlWindow_, &changed, 1);
    } else {
        // Black bars only exist when the window is larger than the scaled image.
        if (!unscaled) {
            SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
            SDL_RenderClear(renderer_);
        }
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        SDL_RenderPresent(renderer_);
    }
    std::swap(shown_, frame_);  // the next compose repaints frame_ whole
}

void SdlDisplay::Run() {
    if (!sdlWindow_) CreateWindow();
    SDL_ShowWindow(sdlWindow_);
    Present(true);
    for (;;) {
        const int64_t wait = MsUntilNextTimer();
        bool force = false;
        SDL_Event event;
        // Sleeps until an event arrives or the next timer is due; never spins.
        if (SDL_WaitEventTimeout(&event, wait < 0 ? 1000 : static_cast<int>(std::min<int64_t>(wait, INT_MAX))))
            force |= Dispatch(event);
        force |= PollAll();
        DeliverDueTimers();
        // Idle ticks that changed nothing visible (most focus ticks, every third title
        // tick) cost no composing.
        if (force || Signature() != shownSignature_) Present(force);
    }
}

namespace {
void Mix(uint64_t& h, uint64_t v) { h = (h ^ v) * 0x100000001B3ull; }

void MixControl(uint64_t& h, const Control& c) {
    Mix(h, c.Revision);
    Mix(h, static_cast<uint32_t>(c.Left));
    Mix(h, static_cast<uint32_t>(c.Top));
    Mix(h, static_cast<uint32_t>(c.Width));
    Mix(h, static_cast<uint32_t>(c.Height));
    Mix(h, (c.Visible ? 1u : 0u) | (c.BackTransparent ? 2u : 0u));
    Mix(h, (static_cast<uint64_t>(c.BackColor) << 32) | c.ForeColor);
    for (const Control* child : c.Children) MixControl(h, *child);
}
}  // namespace

uint64_t SdlDisplay::Signature() const {
    uint64_t h = 0xCBF29CE484222325ull;
    Mix(h, window_->OwnRevision);
    for (const Control* c : window_->Controls) MixControl(h, *c);
    return h;
}

}  // namespace orbiline
