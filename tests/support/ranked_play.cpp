/*
 * Plays a whole game on the headless display, recorded the way the window records, and returns the
 * file the recording saved with the frame count, score and how the game ended. Play builds a
 * GameRecording, a display that routes window events through it, and a Form1, then taps the title
 * keys and Z and runs the display loop. Each pump calls the Player until frame maxFrames, where
 * throwing Closed leaves the loop as closing the window would. Dodger is a Player that each frame
 * rates nine key combinations by the enemy shots they would meet and holds the least dangerous
 * one.
 */
#include "support/ranked_play.hpp"

#include <array>
#include <filesystem>

#include "app/recording.hpp"
#include "platform/headless/headless_display.hpp"
#include "support/fixture.hpp"
#include "support/helpers.hpp"

namespace orbiline::testing {

namespace {

// The window's events pass through the recording on their way to the game, as in the window.
class RecordedDisplay : public HeadlessDisplay {
public:
    RecordedDisplay(const std::string& pictures, DisplayHooks& hooks)
        : HeadlessDisplay(pictures), hooks_(hooks) {}
    // Route wraps the game's handler so the recording sees each event before the game does.
    void Attach(Window& window, EventHandler& game) override {
        HeadlessDisplay::Attach(window, hooks_.Route(game));
    }

private:
    DisplayHooks& hooks_;
};

// Thrown from onPump at the frame limit and caught only in Play, to unwind out of display.Run.
struct Closed {};

}  // namespace

namespace {

PlayedGame Play(const RankedTicket* ticket, uint64_t seed, const std::string& pictures, const Player& player,
                int64_t maxFrames, const std::vector<int>& title) {
    // A temporary save folder, removed when Play returns, after last.demo has been read from it.
    AssetFolder save;
    PlayedGame played;
    {
        GameRecording recording("", save.str(), false, "1.0.0");
        RecordedDisplay display(pictures, recording);
        display.SetSaveFolder(save.str());
        Form1 form(display, seed);
        // The ticket is given before the recording listens to the random source and before
        // start-up runs.
        if (ticket) form.PlayRanked(*ticket);
        recording.Listen(form.random);
        form.Form_Load();
        recording.Begin(form, display);
        // The display's handler is the routed one, so these key presses also pass through the
        // recording.
        EventHandler& keys = *display.handler();
        for (int key : title) {
            keys.Form_KeyDown(key);
            keys.Form_KeyUp(key);
        }
        keys.Form_KeyDown(VK_Z);
        keys.Form_KeyUp(VK_Z);
        display.onPump = [&] {
            // The limit is checked before the player moves, so the player is never called at frame
            // maxFrames.
            if (form.frameNumber >= maxFrames) throw Closed{};
            player(form, keys);
        };
        try {
            display.Run();
        } catch (const Terminated& t) {
            recording.Ending(t.status);
            played.ended = true;
        } catch (const Closed&) {
            recording.Closed(false);
        }
        played.frames = form.frameNumber;
        played.score = form.gs.SCORE;
    }
    // Empty when no last.demo was written, since ReadBytes then returns nothing.
    played.recording = ReadBytes(save.path() / "last.demo");
    return played;
}

}  // namespace

PlayedGame PlayRanked(const RankedTicket& ticket, const std::string& pictures, const Player& player,
                      int64_t maxFrames, const std::vector<int>& title) {
    return Play(&ticket, 0, pictures, player, maxFrames, title);
}

PlayedGame PlayUnranked(uint64_t seed, bool endless, const std::string& pictures, const Player& player,
                        int64_t maxFrames) {
    return Play(nullptr, seed, pictures, player, maxFrames,
                endless ? std::vector<int>{VK_DOWN} : std::vector<int>{});
}

namespace {

// Moves by one frame of each key, as OWNMOVE takes them.
struct Move {
    bool left, right, up, down;
};

// Index 0 is standing still, then the four single directions and the four diagonals; opposite keys
// are never combined.
constexpr std::array<Move, 9> kMoves{{{false, false, false, false},
                                      {true, false, false, false},
                                      {false, true, false, false},
                                      {false, false, true, false},
                                      {false, false, false, true},
                                      {true, false, true, false},
                                      {false, true, true, false},
                                      {true, false, false, true},
                                      {false, true, false, true}}};

// How dangerous holding `m` for the next frames is: shots that would meet the ship, the
// sooner the worse, and a pull towards the lower middle of the field.
double Danger(const Form1& f, const Move& m) {
    const GameState& gs = f.gs;
    int x = gs.OWNX, y = gs.OWNY;
    double danger = 0;
    // Simulates 14 frames of holding m, stepping 6 vertically and 5 horizontally only while the
    // field bounds allow.
    for (int t = 1; t <= 14; ++t) {
        if (m.down && f.FieldHeight() > y + 24) y += 6;
        if (m.up && y >= 50) y -= 6;
        if (m.right && f.FieldWidth() > x + 25) x += 5;
        if (m.left && x >= -10) x -= 5;
        for (const SHOTDATA& s : gs.ENESHOT) {
            if (!s.FLAG) continue;
            // Each shot is advanced t-1 frames along its velocity, assumed constant.
            const int sx = s.X + s.VX * (t - 1), sy = s.Y + s.VY * (t - 1);
            // A predicted hit weighs 1000/t²: 1000 next frame, 250 at t = 2, about 111 at t = 3,
            // so early hits dominate.
            if (x - 10 < sx && sx < x + 26 && y - 11 < sy && sy < y + 27) danger += 1000.0 / (t * t);
        }
    }
    // The pull is small beside any hit: at (100, 300) it adds 0.2 + 0.8 = 1.0.
    return danger + 0.01 * std::abs(x - 80) + 0.02 * std::abs(y - 260);
}

void Hold(EventHandler& keys, bool& held, bool want, int vk) {
    // Key events go out only when the wanted state changes, so a held key is not pressed again
    // every frame.
    if (held == want) return;
    held = want;
    if (want)
        keys.Form_KeyDown(vk);
    else
        keys.Form_KeyUp(vk);
}

}  // namespace

Player Dodger(int64_t giveUpAt) {
    struct Held {
        bool z = false, x = false, c = false, left = false, right = false, up = false, down = false;
    };
    // Shared so every copy of the returned std::function sees the same held keys between frames.
    auto held = std::make_shared<Held>();
    return [held, giveUpAt](const Form1& f, EventHandler& keys) {
        Held& h = *held;
        const GameState& gs = f.gs;
        if (f.frameNumber >= giveUpAt) {  // back to where the ship started, and wait there
            Hold(keys, h.left, gs.OWNX > 82, VK_LEFT);
            Hold(keys, h.right, gs.OWNX < 78, VK_RIGHT);
            Hold(keys, h.up, false, VK_UP);
            Hold(keys, h.down, gs.OWNY < 282, VK_DOWN);
            Hold(keys, h.c, false, VK_C);
            Hold(keys, h.z, false, VK_Z);
            return;
        }
        Hold(keys, h.z, true, VK_Z);
        // Starting from standing still with a strict less-than, ties keep the earlier move in
        // kMoves.
        Move best = kMoves[0];
        double least = Danger(f, best);
        for (const Move& m : kMoves) {
            const double d = Danger(f, m);
            if (d < least) {
                least = d;
                best = m;
            }
        }
        Hold(keys, h.left, best.left, VK_LEFT);
        Hold(keys, h.right, best.right, VK_RIGHT);
        Hold(keys, h.up, best.up, VK_UP);
        Hold(keys, h.down, best.down, VK_DOWN);
        // The shield when a hit cannot be dodged; a dust shot as soon as the gauge allows.
        Hold(keys, h.c, least >= 500 && gs.ENERGY > 60, VK_C);
        // !h.x makes X a tap over two frames: pressed on one frame, released on the next, then
        // pressed again if energy still allows.
        Hold(keys, h.x, !h.x && gs.ENERGY >= 135, VK_X);
    };
}

}  // namespace orbiline::testing
