// Placeholder compositor: background, the window's own surface, the playfield and the cover.
#include "platform/media/media.hpp"

namespace orbiline::media {

// The output is resized to the client area and filled with BackColor. The window's own surface is
// copied over it, then each visible picture box in list order, so later boxes cover earlier ones.
void Compose(const Window& window, TextRenderer&, Surface& out) {
    out.Resize(window.ClientWidth, window.ClientHeight, window.BackColor);
    if (!window.Own.Empty()) BitBlt(out, 0, 0, window.Own.Width(), window.Own.Height(), window.Own, 0, 0, Rop::SRCCOPY);
    for (const Control* c : window.Controls) {
        if (!c->Visible) continue;
        if (c->Kind == ControlKind::PictureBox) {
            int b = c->BorderWidth();
            // A box with an empty canvas is filled whole. Otherwise the canvas is copied inside
            // the border, shifted by BorderWidth.
            if (c->Canvas.Empty()) out.FillBox(c->LeftPx(), c->TopPx(), c->WidthPx(), c->HeightPx(), c->BackColor);
            else BitBlt(out, c->LeftPx() + b, c->TopPx() + b, c->Canvas.Width(), c->Canvas.Height(), c->Canvas, 0, 0, Rop::SRCCOPY);
        }
    }
}

}  // namespace orbiline::media
