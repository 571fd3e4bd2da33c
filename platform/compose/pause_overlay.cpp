/*
 * Finds the playfield and draws the pause and mute overlays straight into the composed pixels,
 * darkening them in place. MuteOverlayBox repeats DrawMuteOverlay's band and caption geometry
 * without drawing, so a caller can learn which area the notice touches.
 */
#include "platform/compose/pause_overlay.hpp"

#include <algorithm>

namespace orbiline {

// The first match in the window's control order wins; invisible or canvas-less picture boxes are
// passed over.
PixelBox PlayfieldRect(const Window& window) {
    for (const Control* c : window.Controls) {
        if (c->Kind != ControlKind::PictureBox || !c->Visible || c->Canvas.Width() == 0) continue;
        const int x = c->LeftPx(), y = c->TopPx();
        return {x, y, x + c->WidthPx(), y + c->HeightPx()};
    }
    return {0, 0, window.ClientWidth, window.ClientHeight};
}

void DrawPauseOverlay(const PixelView& image, const PixelBox& field, media::TextRenderer& text) {
    // A third of the brightness keeps the frozen frame readable behind the caption.
    const PixelBox& held = image.Held();
    // Each channel ends near 3/8 of its value: 200 becomes 50 + 25 = 75. The masks drop the bits a
    // shift would move into the next channel.
    for (int y = held.Y0; y < held.Y1; ++y) {
        Color* row = image.At(held.X0, y);
        for (int x = 0; x < held.X1 - held.X0; ++x)
            row[x] = (row[x] >> 2 & 0x3F3F3F) + (row[x] >> 3 & 0x1F1F1F);
    }
    const Font font{24, true, false};
    const std::string caption = "PAUSE";
    const TextSize size = text.MeasureText(font, caption);
    // The caption is centred on the playfield, not the image, and clipped only to the part of the
    // image held.
    const int x = field.X0 + (field.X1 - field.X0 - size.Width) / 2;
    const int y = field.Y0 + (field.Y1 - field.Y0 - size.Height) / 2;
    text.DrawText(image, x, y, font, caption, RGB(255, 255, 255));
}

namespace {
const Font kNoticeFont{12, true, false};
const char* NoticeCaption(bool muted) { return muted ? "SOUND OFF" : "SOUND ON"; }

// The dark band; the caption lies inside it unless it is wider than the playfield.
PixelBox NoticeBand(int width, int height, const PixelBox& field, const TextSize& size) {
    // The band starts 4 px below the field's top, kept inside the image.
    const int y0 = std::max(field.Y0 + 4, 0);
    // The band is 4 px taller than the caption, which sits 2 px into it.
    return {std::max(field.X0, 0), y0, std::min(field.X1, width), std::min(y0 + size.Height + 4, height)};
}
}  // namespace

void DrawMuteOverlay(const PixelView& image, const PixelBox& field, media::TextRenderer& text, bool muted) {
    const std::string caption = NoticeCaption(muted);
    const TextSize size = text.MeasureText(kNoticeFont, caption);
    const PixelBox band = NoticeBand(image.Width(), image.Height(), field, size);
    const PixelBox& held = image.Held();
    // The loop condition x0 < x1 skips every row when the band and the held area share no columns.
    const int x0 = std::max(band.X0, held.X0), x1 = std::min(band.X1, held.X1);
    for (int y = std::max(band.Y0, held.Y0); x0 < x1 && y < std::min(band.Y1, held.Y1); ++y) {
        Color* row = image.At(x0, y);
        // Only the band is darkened, to a quarter of its brightness.
        for (int x = 0; x < x1 - x0; ++x) row[x] = row[x] >> 2 & 0x3F3F3F;
    }
    text.DrawText(image, field.X0 + (field.X1 - field.X0 - size.Width) / 2, band.Y0 + 2, kNoticeFont, caption,
                  RGB(255, 255, 255));
}

PixelBox MuteOverlayBox(int width, int height, const PixelBox& field, media::TextRenderer& text, bool muted) {
    const std::string caption = NoticeCaption(muted);
    const TextSize size = text.MeasureText(kNoticeFont, caption);
    const PixelBox band = NoticeBand(width, height, field, size);
    // The result covers the band and the caption together, since the caption overhangs the band
    // when the field is narrower than the text. Both are clamped to the image.
    const int tx = field.X0 + (field.X1 - field.X0 - size.Width) / 2, ty = band.Y0 + 2;
    return {std::max(0, std::min(band.X0, tx)), std::max(0, std::min(band.Y0, ty)),
            std::min(width, std::max(band.X1, tx + size.Width)),
            std::min(height, std::max(band.Y1, ty + size.Height))};
}

}  // namespace orbiline
