// Small helpers shared by the tests: enemies to aim at, filters over a draw log, a frame
// counter and whole-file reads and writes.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "game/core/form1.hpp"

namespace orbiline::testing {

// An enemy standing at (x, y) with `hp` hit points, alive and not exploding.
ENEDATA LiveEnemy(int x, int y, int hp = 2);

// The sprite draws of `log` that show `sprite`, in order.
std::vector<DrawCall> SpriteDraws(const std::vector<DrawCall>& log, Spr sprite);
// The sprites drawn in `log`, in order (cls, psets and gauges left out).
std::vector<Spr> SpritesDrawn(const std::vector<DrawCall>& log);
// The explosion draws of `log` (BOMBSPR0..BOMBSPR4), in order.
std::vector<DrawCall> BombDraws(const std::vector<DrawCall>& log);

// Counts the frames a loop completes.
struct FrameCounter : FrameObserver {
    int frames = 0;
    void OnFrame(bool) override { ++frames; }
    void OnHandover() override {}
};

// The whole of a file, byte for byte; empty when it cannot be read.
std::string ReadBytes(const std::filesystem::path& path);
// Replaces the file at `path` with `bytes`.
void WriteBytes(const std::filesystem::path& path, const std::string& bytes);

}  // namespace orbiline::testing
