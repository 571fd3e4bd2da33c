/*
 * Several input sources drive the game's few keys through one KeyCombiner, which records the game
 * key each source took. A key goes down for the game with its first holder and up with its last.
 * The pad helpers turn buttons and stick axes into sources and pass each resulting change to the
 * caller's send.
 */
#include "platform/input/gamepad.hpp"

#include "game/render/display.hpp"

namespace orbiline {

bool KeyCombiner::AnyHolds(int vk) const {
    for (const auto& [src, key] : holders_)
        if (key == vk) return true;
    return false;
}

// A source that already holds something keeps its first key, so repeated presses are ignored.
// `first` is read before the insert, so the source's own entry cannot count.
bool KeyCombiner::Press(KeySource src, int vk) {
    if (holders_.count(src)) return false;
    const bool first = !AnyHolds(vk);
    holders_[src] = vk;
    return first;
}

int KeyCombiner::Release(KeySource src) {
    auto it = holders_.find(src);
    if (it == holders_.end()) return 0;
    const int vk = it->second;
    holders_.erase(it);
    return AnyHolds(vk) ? 0 : vk;
}

// Each key is checked after its own entry is erased. If a pad held D-pad left and stick left, both
// VK_LEFT, only the second erase reports that key, and it is reported once.
std::vector<int> KeyCombiner::ReleaseDevice(int device) {
    std::vector<int> released;
    for (auto it = holders_.begin(); it != holders_.end();) {
        if (it->first.device != device) {
            ++it;
            continue;
        }
        const int vk = it->second;
        it = holders_.erase(it);
        if (!AnyHolds(vk)) released.push_back(vk);
    }
    return released;
}

std::set<int> KeyCombiner::Held() const {
    std::set<int> held;
    for (const auto& [src, key] : holders_) held.insert(key);
    return held;
}

namespace pad {

int ButtonKey(int b) {
    switch (b) {
        case kDpadLeft: return VK_LEFT;
        case kDpadRight: return VK_RIGHT;
        case kDpadUp: return VK_UP;
        case kDpadDown: return VK_DOWN;
        case kSouth: return VK_Z;
        case kEast: return VK_X;
        case kWest:
        case kLeftShoulder:
        case kRightShoulder: return VK_C;
        default: return 0;
    }
}

// The bounds are inclusive: -12000 gives -1 and 11999 gives 0.
int StickDirection(int value) {
    if (value <= -kDeadZone) return -1;
    if (value >= kDeadZone) return 1;
    return 0;
}

}  // namespace pad

bool PressPadButton(KeyCombiner& keys, int device, int button, bool inPlay, const SendKey& send) {
    const KeySource src{device, button};
    if (button == pad::kStart) {
        if (inPlay) return true;
        if (keys.Press(src, VK_Z)) send(VK_Z, true);
        return false;
    }
    if (const int vk = pad::ButtonKey(button); vk && keys.Press(src, vk)) send(vk, true);
    return false;
}

void MoveStick(KeyCombiner& keys, int device, bool vertical, int value, const SendKey& send) {
    const int lessInput = vertical ? pad::kStickUp : pad::kStickLeft, lessKey = vertical ? VK_UP : VK_LEFT;
    const int moreInput = vertical ? pad::kStickDown : pad::kStickRight,
              moreKey = vertical ? VK_DOWN : VK_RIGHT;
    const int dir = pad::StickDirection(value);
    // Directions no longer pointed at are let go before the new one is taken, so swinging from -1
    // to 1 releases the left key before it presses the right one.
    if (dir != -1) send(keys.Release({device, lessInput}), false);
    if (dir != 1) send(keys.Release({device, moreInput}), false);
    if (dir == -1 && keys.Press({device, lessInput}, lessKey)) send(lessKey, true);
    if (dir == 1 && keys.Press({device, moreInput}, moreKey)) send(moreKey, true);
}

void SendMissedKeys(const std::set<int>& atPause, const std::set<int>& now, const SendKey& send) {
    for (int vk : atPause)
        if (!now.count(vk)) send(vk, false);
    for (int vk : now)
        if (!atPause.count(vk)) send(vk, true);
}

}  // namespace orbiline
