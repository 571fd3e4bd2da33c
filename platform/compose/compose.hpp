// The software compositor shared by both backends: the window's controls drawn into one
// image, and the tracker of what the next composition can change.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/render/controls.hpp"
#include "game/render/surface.hpp"

namespace orbiline::media {

class TextRenderer;

// Breaks `text` into lines of at most `columns` (an ASCII character is one column, any other
// two) at blanks or after a '/', cutting only a word longer than a line. Existing line ends stay.
std::string WrapLines(const std::string& text, int columns);

// Keeps at most `room` of `lines` (one at least): the first and the last ones, with one line
// "..." in place of those between. A message naming a very long path still ends in what is
// wrong, and its box still fits the screen with its button.
void ElideMiddle(std::vector<std::string>& lines, size_t room);

// Draws the whole client area of the window, as a player sees it, into `out`
// (resized to the client size).
void Compose(const Window& window, TextRenderer& text, Surface& out);

// Draws only the pixels inside `area` (of a client-sized `out`), exactly as Compose would.
// `out` may hold only a part of the image (a strip, a window's own rows): what lies outside
// what it holds is left alone.
void ComposeArea(const Window& window, TextRenderer& text, const PixelView& out, const PixelBox& area);

// The index of the control from which drawing starts: the topmost one covering the whole
// client area, or 0.
size_t CoverIndex(const Window& window);

// Remembers what each composition drew, to tell which part of the client area the next
// one can change: the old and new boxes of every control drawn whose own state changed.
// Controls beneath a cover are never drawn, so their changes do not count. The one
// judge of whether the window must be composed again.
class ChangeTracker {
public:
    // The rectangles that may differ from the last call's picture (none when nothing
    // changed; the whole client area on the first call and whenever the set of controls
    // drawn changed). Overlapping or touching boxes are merged; a few at most. Takes
    // (clears) the window's record of where its own surface was drawn. A picture box given
    // another picture of its size and palette gives only the spots where the two differ.
    std::vector<PixelBox> ChangedAreas(Window& window);
    // Whether a control shown, or the window's own surface, changed since the last
    // ChangedAreas (always before the first). Drawing on a canvas is not seen here: the
    // frames that draw on one compose anyway.
    bool Changed(const Window& window) const;

private:
    // A control as a composition drew it.
    struct Shown {
        const Control* control;
        uint64_t state;
        uint64_t look;  // the state but for the revision and the picture
        PixelBox box;   // in client pixels
        bool canvas;
        std::shared_ptr<const Image> picture;  // held, to compare with the next one
    };
    static bool OnlyPictureDiffers(const Shown& before, const Shown& now, std::vector<PixelBox>* runs);
    static void Walk(const Control& c, int ox, int oy, std::vector<Shown>& out);
    // Every control drawn, in order; returns the first index drawn (CoverIndex).
    static size_t WalkWindow(const Window& window, std::vector<Shown>& out);
    static uint64_t Digest(const Window& window, size_t first, const std::vector<Shown>& shown);
    std::vector<Shown> shown_;
    mutable std::vector<Shown> scratch_;  // Changed()'s walk, kept to spare an allocation
    uint64_t digest_ = 0;
    bool known_ = false;
    size_t first_ = 0;
    int width_ = 0, height_ = 0;
    uint64_t ownRevision_ = 0;
};

}  // namespace orbiline::media
