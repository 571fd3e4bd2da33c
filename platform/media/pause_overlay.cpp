#include "platform/media/pause_overlay.hpp"

namespace orbiline {

media::Rect PlayfieldRect(const Window& window) {
    for (const Control* c : window.Controls) {
        if (c->Kind != ControlKind::PictureBox || !c->Visible || c->Canvas.Width() == 0) continue;
        const int x = c->LeftPx(), y = c->TopPx();
        return {x, y, x + c->WidthPx(), y + c->HeightPx()};
    }
    return {0, 0, window.ClientWidth, window.ClientHeight};
}

void DrawPauseOverlay(Surface& image, const media::Rect& field, media::TextRenderer& text) {
    // A third of the brightness keeps the frozen frame readable behind the caption.
    for (int y = 0; y < image.Height(); ++y) {
        Color* row = image.Row(y);
        for (int x = 0; x < image.Width(); ++x) row[x] = (row[x] >> 2 & 0x3F3F3F) + (row[x] >> 3 & 0x1F1F1F);
    }
    const Font font{24, true, false};
    const std::string caption = "PAUSE";
    const TextSize size = text.MeasureText(font, caption);
    const int x = field.X0 + (field.X1 - field.X0 - size.Width) / 2;
    const int y = field.Y0 + (field.Y1 - field.Y0 - size.Height) / 2;
    text.DrawText(image, x, y, font, caption, RGB(255, 255, 255));
}

}  // namespace orbiline
