/*
 * Finds the playfield and draws the pause and mute overlays straight onto a composed image: each
 * dims pixels in place, then centres a caption measured with the text renderer.
 */
#include "platform/media/pause_overlay.hpp"

#include <algorithm>

namespace orbiline {

// Controls are searched in order; a picture box with an empty canvas is skipped.
PixelBox PlayfieldRect(const Window& window) {
    for (const Control* c : window.Controls) {
        if (c->Kind != ControlKind::PictureBox || !c->Visible || c->Canvas.Width() == 0) continue;
        const int x = c->LeftPx(), y = c->TopPx();
        return {x, y, x + c->WidthPx(), y + c->HeightPx()};
    }
    return {0, 0, window.ClientWidth, window.ClientHeight};
}

void DrawPauseOverlay(Surface& image, const PixelBox& field, media::TextRenderer& text) {
    // A third of the brightness keeps the frozen frame readable behind the caption.
    for (int y = 0; y < image.Height(); ++y) {
        Color* row = image.Row(y);
        // Each channel becomes a quarter plus an eighth of itself, the masks keeping bits from
        // leaking into the next channel: 200 becomes 50 + 25 = 75.
        for (int x = 0; x < image.Width(); ++x) row[x] = (row[x] >> 2 & 0x3F3F3F) + (row[x] >> 3 & 0x1F1F1F);
    }
    const Font font{24, true, false};
    const std::string caption = "PAUSE";
    const TextSize size = text.MeasureText(font, caption);
    // A caption wider than the field starts left of it; DrawText clips to the image.
    const int x = field.X0 + (field.X1 - field.X0 - size.Width) / 2;
    const int y = field.Y0 + (field.Y1 - field.Y0 - size.Height) / 2;
    text.DrawText(image, x, y, font, caption, RGB(255, 255, 255));
}

void DrawMuteOverlay(Surface& image, const PixelBox& field, media::TextRenderer& text, bool muted) {
    const Font font{12, true, false};
    const std::string caption = muted ? "SOUND OFF" : "SOUND ON";
    const TextSize size = text.MeasureText(font, caption);
    // A band from 4 pixels below the field's top, as tall as the caption plus 4, clamped to the
    // image.
    const int y0 = std::max(field.Y0 + 4, 0), y1 = std::min(y0 + size.Height + 4, image.Height());
    const int x0 = std::max(field.X0, 0), x1 = std::min(field.X1, image.Width());
    for (int y = y0; y < y1; ++y) {
        Color* row = image.Row(y);
        // Quarter brightness here: 200 becomes 50.
        for (int x = x0; x < x1; ++x) row[x] = row[x] >> 2 & 0x3F3F3F;
    }
    text.DrawText(image, field.X0 + (field.X1 - field.X0 - size.Width) / 2, y0 + 2, font, caption,
                  RGB(255, 255, 255));
}

}  // namespace orbiline
