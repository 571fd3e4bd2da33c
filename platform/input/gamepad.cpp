#include "platform/input/gamepad.hpp"

#include "render/display.hpp"

namespace orbiline {

bool KeyCombiner::AnyHolds(int vk) const {
    for (const auto& [src, key] : holders_)
        if (key == vk) return true;
    return false;
}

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

int StickDirection(int value) {
    if (value <= -kDeadZone) return -1;
    if (value >= kDeadZone) return 1;
    return 0;
}

}  // namespace pad

}  // namespace orbiline
