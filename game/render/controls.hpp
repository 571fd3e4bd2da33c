// The window's controls as plain data. Form1 sets their properties; the compositor
// (platform/media) draws them; the replay tool reports them.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/render/surface.hpp"

namespace orbiline {

// Every caption uses the one Japanese UI face; only size and style vary.
struct Font {
    double SizePt = 8.25;
    bool Bold = false;
    bool Italic = false;
    bool operator==(const Font&) const = default;
};

struct TextSize {
    int Width = 0;
    int Height = 0;
};

// Measures a caption as the compositor will draw it (pixels).
class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    virtual TextSize MeasureText(const Font& font, const std::string& utf8) = 0;
};

// Milliseconds on the display's clock (real or virtual).
class Clock {
public:
    virtual ~Clock() = default;
    virtual int64_t NowMs() const = 0;
};

enum class ControlKind { Label, Frame, PictureBox, TextBox, Shape };

class Control {
public:
    Control(ControlKind kind, std::string name) : Kind(kind), Name(std::move(name)) {}
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    const ControlKind Kind;
    const std::string Name;

    // Tree: children are drawn in order, later ones on top.
    Control* Parent = nullptr;
    std::vector<Control*> Children;
    void Add(Control& child) {
        child.Parent = this;
        Children.push_back(&child);
    }

    // Position and size in the container's units: pixels, except inside a frame,
    // where they are 1/15 pixel.
    int Left = 0, Top = 0, Width = 0, Height = 0;
    int Units() const { return Parent && Parent->Kind == ControlKind::Frame ? 15 : 1; }
    // Pixel values within the container (1/15-pixel units rounded to nearest).
    int LeftPx() const;
    int TopPx() const;
    int WidthPx() const;
    int HeightPx() const;

    bool Visible = true;
    bool Enabled = true;

    // Label, frame: caption; text box: its text.
    const std::string& Caption() const { return caption_; }
    void SetCaption(std::string text);
    // A label with AutoSize takes the size of its caption; a picture box, of its picture.
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool on);

    Color BackColor = RGB(0, 0, 0);
    Color ForeColor = RGB(0, 0, 0);
    bool BackTransparent = false;  // labels: BackStyle transparent
    Font TextFont;
    bool CenterText = false;  // labels: Alignment centre

    // Picture boxes.
    void SetPicture(std::shared_ptr<const Image> picture);
    const std::shared_ptr<const Image>& Picture() const { return picture_; }
    bool SunkenBorder = false;  // 2-pixel 3-D border inside the outer size
    int BorderWidth() const { return SunkenBorder ? 2 : 0; }
    // Persistent drawing surface (the inner area); empty for picture boxes not drawn on.
    Surface Canvas;

    // Shape: a filled circle in FillColor inside its box.
    Color FillColor = RGB(0, 0, 0);

    // Wired by the window so AutoSize can measure captions.
    TextMeasurer* Measurer = nullptr;

    // Bumped on every property change that the compositor must see; cheap dirty test.
    uint64_t Revision = 0;
    void Touch() { ++Revision; }

private:
    void Fit();
    std::string caption_;
    bool autoSize_ = false;
    std::shared_ptr<const Image> picture_;
};

// A classic toolkit timer: ticks every Interval ms while enabled; the display
// never re-enters a tick handler that is still running.
class Timer {
public:
    explicit Timer(int index) : Index(index) {}
    const int Index;
    int Interval = 0;
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool on);

    // Scheduling state kept by the display.
    const Clock* TimeSource = nullptr;
    int64_t LastTick = 0;  // enable time or time of the last tick
    bool Running = false;  // its handler is on the stack

private:
    bool enabled_ = false;
};

// The top-level window Form1 as data.
struct Window {
    std::string Caption;
    Color BackColor = RGB(0, 0, 0);
    Font TextFont;
    int ClientWidth = 292;
    int ClientHeight = 366;
    int OuterWidthTwips = 0;  // set by start-up, read back by the title cover
    int OuterHeightTwips = 0;
    // Controls placed directly in the window, later ones on top.
    std::vector<Control*> Controls;
    // The window's own, non-persistent surface: only the energy gauge is drawn on it, so it
    // covers only the gauge's box, its top-left corner at (OwnX, OwnY) of the client area.
    // The back colour shows everywhere else.
    Surface Own;
    int OwnX = 0, OwnY = 0;
    uint64_t OwnRevision = 0;
    // Where Own was drawn since the compositor last looked (MarkOwn); a revision bumped
    // without a box means anywhere.
    PixelBox OwnDirty;
    void MarkOwn(int x, int y, int w, int h);
    std::vector<Timer*> Timers;
};

}  // namespace orbiline
