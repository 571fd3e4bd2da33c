/*
 * Implements the helpers: LiveEnemy fills only position, hit points and FLAG, the three draw-log
 * filters copy matching entries in log order, and ReadBytes and WriteBytes move whole files as
 * binary strings.
 */
#include "support/helpers.hpp"

#include <fstream>
#include <iterator>

namespace orbiline::testing {

ENEDATA LiveEnemy(int x, int y, int hp) {
    // Value-initialisation zeroes every member that is not set below.
    ENEDATA e{};
    e.X = x;
    e.Y = y;
    e.HP = hp;
    e.FLAG = true;
    return e;
}

std::vector<DrawCall> SpriteDraws(const std::vector<DrawCall>& log, Spr sprite) {
    std::vector<DrawCall> out;
    for (const DrawCall& d : log)
        if (d.kind == DrawCall::Sprite && d.sprite == sprite) out.push_back(d);
    return out;
}

std::vector<Spr> SpritesDrawn(const std::vector<DrawCall>& log) {
    std::vector<Spr> out;
    for (const DrawCall& d : log)
        if (d.kind == DrawCall::Sprite) out.push_back(d.sprite);
    return out;
}

std::vector<DrawCall> BombDraws(const std::vector<DrawCall>& log) {
    std::vector<DrawCall> out;
    // Relies on BOMBSPR0 through BOMBSPR4 being consecutive in Spr.
    for (const DrawCall& d : log)
        if (d.kind == DrawCall::Sprite && d.sprite >= Spr::BOMBSPR0 && d.sprite <= Spr::BOMBSPR4)
            out.push_back(d);
    return out;
}

std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened leaves the stream failed, so the iterator range is empty.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    // An existing file is truncated; a failure to open is silent.
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace orbiline::testing
