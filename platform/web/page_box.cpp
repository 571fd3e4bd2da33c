/*
 * Draws the game's message box over a copy of the composed image, presents it whole, then blocks
 * on page events until a key, a pad button or a click on OK closes it. Focus losses and unplugged
 * pads are handed back for the display to dispatch, and the image and the page's box state are
 * restored before returning.
 */
#include "platform/web/page_box.hpp"

#include "platform/compose/dialog.hpp"
#include "platform/input/gamepad.hpp"
#include "platform/input/page_keys.hpp"
#include "platform/web/page.hpp"
#include "platform/web/web_display.hpp"

namespace orbiline::web {

std::vector<PageEvent> ShowMessageBox(const Surface& under, const PixelBox& field, const std::string& title,
                                      const std::string& text, media::TextRenderer& renderer) {
    const int w = under.Width(), h = under.Height();
    media::Dialog dialog = media::LayOutDialog(title, text, w, h, field, renderer);
    Surface boxed;
    auto draw = [&] {
        // Each drawing starts again from the untouched image, so a button's pressed look never
        // piles onto an earlier one.
        boxed = under;
        media::DrawDialog(boxed, dialog, renderer);
        orb_present(boxed.Row(0), w, h, 0, 0, w, h);
    };
    orb_box_shown(text.c_str(), dialog.button.X0, dialog.button.Y0, dialog.button.X1, dialog.button.Y1);
    draw();
    std::vector<PageEvent> later;
    static const int32_t enter = PageKeyNumber("Return"), keypadEnter = PageKeyNumber("Keypad Enter"),
                         space = PageKeyNumber("Space");
    for (bool dismissed = false; !dismissed;) {
        orb_wait(-1);
        bool redraw = false;
        PageEvent e{};
        // Draining stops at the closing event; whatever follows it stays queued for the game's own
        // polling.
        while (!dismissed && orb_next_event(&e.type)) {
            bool changed = false;
            switch (e.type) {
                case WebDisplay::kKeyDown:
                    // `b` is the repeat flag, so only a fresh press closes the box; a held key's
                    // repeats do not.
                    dismissed = !e.b && (e.a == enter || e.a == keypadEnter || e.a == space);
                    break;
                case WebDisplay::kMouseDown: media::DialogMouseDown(dialog, e.a, e.b, &changed); break;
                case WebDisplay::kMouseUp:
                    dismissed = media::DialogMouseUp(dialog, e.a, e.b, &changed);
                    break;
                case WebDisplay::kPadButton: dismissed = e.b == pad::kSouth && e.c; break;
                case WebDisplay::kFocusLost:
                case WebDisplay::kPadGone: later.push_back(e); break;
                default: break;  // keys and buttons are the box's, not the game's
            }
            redraw |= changed;
        }
        if (redraw && !dismissed) draw();
    }
    // The box's pixels are replaced by the plain image, and the page is told the box is gone.
    orb_present(under.Row(0), w, h, 0, 0, w, h);
    orb_box_shown(nullptr, 0, 0, 0, 0);
    return later;
}

}  // namespace orbiline::web
