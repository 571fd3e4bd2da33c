// Drawing on the playfield and on the window's own surface, through the sheet table.
#include <algorithm>

#include "game/core/form1.hpp"
#include "game/render/sheet.hpp"

namespace orbiline {

void Form1::SYOKYO() {
    if (drawPixels) Field().FillBox(0, 0, FIELD_INNER_W, FIELD_INNER_H, RGB(0, 0, 0));
    if (drawLog) drawLog->push_back({DrawCall::Cls, Spr::COUNT_, 0, 0, 0});
}

void Form1::DrawSprite(Spr sprite, int x, int y) {
    const SpriteDef& d = SpriteOf(sprite);
    if (drawPixels && d.Masked) {
        BitBlt(Field(), x, y, d.W, d.H, Sheet(), d.MaskX, d.MaskY, Rop::SRCAND);
        BitBlt(Field(), x, y, d.W, d.H, Sheet(), d.ImageX, d.ImageY, Rop::SRCINVERT);
    } else if (drawPixels) {
        BitBlt(Field(), x, y, d.W, d.H, Sheet(), d.ImageX, d.ImageY, Rop::SRCCOPY);
    }
    if (drawLog) drawLog->push_back({DrawCall::Sprite, sprite, x, y, 0});
}

void Form1::DrawGauge(Spr sprite, int x, int y, int width) {
    const SpriteDef& d = SpriteOf(sprite);
    // KEPT(gauge-negative): only the frame is copied whole; a fill keeps its computed width, even a negative
    // one.
    const bool whole = sprite == Spr::GAUGEFRAMESPR;
    if (drawLog) {
        if (whole)
            drawLog->push_back({DrawCall::Sprite, sprite, x, y, 0});
        else
            drawLog->push_back({DrawCall::Gauge, sprite, x, y, width});
    }
    int w = whole ? d.W : std::min(width, d.W);
    if (w <= 0 || !drawPixels) return;  // an empty or negative fill draws nothing
    BitBlt(win.Own, x - win.OwnX, y - win.OwnY, w, d.H, Sheet(), d.ImageX, d.ImageY, Rop::SRCCOPY);
    win.MarkOwn(x, y, w, d.H);
}

void Form1::PlotStar(int x, int y) {
    if (drawPixels) Field().SetPixel(x, y, RGB(255, 255, 0));
    if (drawLog) drawLog->push_back({DrawCall::Pset, Spr::COUNT_, x, y, 0});
}

}  // namespace orbiline
