// Picture decoding, caption rendering and the software compositor shared by both
// backends. Built on giflib and SDL2_ttf; no window is needed.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "render/controls.hpp"
#include "render/surface.hpp"

namespace orbiline::media {

// Reads the file afresh on every call; decodes only when its bytes differ from the
// last ones decoded for that path. Null with *error set on failure, and for a file
// cut short anywhere (one lacking only the trailer byte after a whole image loads).
std::shared_ptr<const Image> LoadPictureFile(const std::string& path, std::string* error);

// The largest picture side accepted, in pixels; the game's own pictures are a few hundred.
constexpr unsigned kMaxPictureSide = 2048;
// The largest picture file read; the game's own are a few KB.
constexpr size_t kMaxPictureFileBytes = 1 << 20;

// Checks the screen and every frame a GIF declares against kMaxPictureSide, and that none is
// empty, before any decoder sees the bytes. False with *error set otherwise.
bool CheckGifDimensions(const void* data, size_t size, std::string* error);

// Breaks `text` into lines of at most `columns` (an ASCII character is one column, any other
// two) at blanks or after a '/', cutting only a word longer than a line. Existing line ends stay.
std::string WrapLines(const std::string& text, int columns);

// Keeps at most `room` of `lines` (one at least): the first and the last ones, with one line
// "..." in place of those between. A message naming a very long path still ends in what is
// wrong, and its box still fits the screen with its button.
void ElideMiddle(std::vector<std::string>& lines, size_t room);

// Caption fonts: the Japanese UI face found through fontconfig, at 96 dpi.
class TextRenderer : public TextMeasurer {
public:
    TextRenderer();
    ~TextRenderer() override;
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    TextSize MeasureText(const Font& font, const std::string& utf8) override;
    // Draws the caption with its top-left corner at (x, y), antialiased onto `dst`,
    // clipped to `dst` (and to `clip` where given).
    void DrawText(const PixelView& dst, int x, int y, const Font& font, const std::string& utf8, Color color);
    void DrawText(const PixelView& dst, int x, int y, const Font& font, const std::string& utf8, Color color,
                  const PixelBox& clip);
    // The font file in use ("" when none was found); for diagnostics.
    std::string FontFile() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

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
