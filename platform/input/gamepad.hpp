// Several sources (the keyboard, any number of gamepads) drive the game's few keys.
// A game key is held while any source holds it; the game sees one press when the first
// source takes it and one release when the last lets go.
#pragma once
#include <compare>
#include <functional>
#include <map>
#include <set>
#include <vector>

namespace orbiline {

// One physical input: the keyboard's key (device kKeyboard, input = its key code), a
// pad's button, or one direction of a pad's stick.
struct KeySource {
    static constexpr int kKeyboard = -1;
    int device = kKeyboard;
    int input = 0;
    auto operator<=>(const KeySource&) const = default;
};

class KeyCombiner {
public:
    // `src` now holds game key `vk`; true when nobody held `vk` before (a press for the game).
    bool Press(KeySource src, int vk);
    // `src` lets go; the game key to release (nobody holds it any more), else 0.
    int Release(KeySource src);
    // Everything `device` held is let go (a pad unplugged); the game keys to release.
    std::vector<int> ReleaseDevice(int device);
    bool HeldBy(KeySource src) const { return holders_.count(src) != 0; }
    // The game keys held by any source.
    std::set<int> Held() const;

private:
    bool AnyHolds(int vk) const;
    std::map<KeySource, int> holders_;  // source -> the game key it took when pressed
};

// Pad inputs. Buttons are numbered by position, as SDL's game controller API numbers them
// (the window checks that they agree); the page numbers the browser's pads the same way.
namespace pad {
enum Button : int {
    kSouth = 0,
    kEast = 1,
    kWest = 2,
    kNorth = 3,
    kBack = 4,
    kGuide = 5,
    kStart = 6,
    kLeftStickPress = 7,
    kRightStickPress = 8,
    kLeftShoulder = 9,
    kRightShoulder = 10,
    kDpadUp = 11,
    kDpadDown = 12,
    kDpadLeft = 13,
    kDpadRight = 14,
};
// The game key a pad button stands for (0: none; Start is handled apart).
int ButtonKey(int button);
// A stick axis reading as a direction: -1, 0 (inside the dead zone) or 1.
int StickDirection(int value);
constexpr int kDeadZone = 12000;  // of 32767: about a third of the way
// Inputs of the left stick's four directions, after the button numbers.
constexpr int kStickLeft = 1000, kStickRight = 1001, kStickUp = 1002, kStickDown = 1003;
}  // namespace pad

// What the window and the page do alike with their sources: the game's presses and releases
// go out through a display's own send (which drops them while paused).
using SendKey = std::function<void(int vk, bool down)>;

// A pad button pressed. Start in play is the pause key: nothing is sent and the caller
// pauses or resumes (true). Start elsewhere is Z (it starts the game from the title); any
// other button is its game key.
bool PressPadButton(KeyCombiner& keys, int device, int button, bool inPlay, const SendKey& send);

// One axis of a pad's left stick at `value`: its two directions let go or taken.
void MoveStick(KeyCombiner& keys, int device, bool vertical, int value, const SendKey& send);

// On resume: the presses and releases that take the game from the keys held when the
// pause began to those held now.
void SendMissedKeys(const std::set<int>& atPause, const std::set<int>& now, const SendKey& send);

}  // namespace orbiline
