/*
 * Converts a control's stored geometry to whole pixels and, when auto-sizing is on, sizes a label
 * to its measured caption or a picture box to its picture. Each setter stores its value, refits,
 * then calls Touch, so the new size is already in place when Touch runs.
 */
#include "render/controls.hpp"

#include <cmath>

namespace orbiline {

namespace {
// Rounds halves upward: 7 units of 2 give 3.5 + 0.5, floor 4; -3 gives -1.5 + 0.5, floor -1.
int ToPx(int v, int units) {
    if (units == 1) return v;
    return static_cast<int>(std::floor(static_cast<double>(v) / units + 0.5));
}
}  // namespace

int Control::LeftPx() const { return ToPx(Left, Units()); }
int Control::TopPx() const { return ToPx(Top, Units()); }
int Control::WidthPx() const { return ToPx(Width, Units()); }
int Control::HeightPx() const { return ToPx(Height, Units()); }

void Control::SetCaption(std::string text) {
    caption_ = std::move(text);
    Fit();
    Touch();
}

void Control::SetAutoSize(bool on) {
    autoSize_ = on;
    Fit();
    Touch();
}

void Control::SetPicture(std::shared_ptr<const Surface> picture) {
    picture_ = std::move(picture);
    Fit();
    Touch();
}

void Control::Fit() {
    if (!autoSize_) return;
    if (Kind == ControlKind::Label && Measurer) {
        TextSize s = Measurer->MeasureText(TextFont, caption_);
        Width = s.Width * Units();
        Height = s.Height * Units();
    } else if (Kind == ControlKind::PictureBox && picture_) {
        Width = picture_->Width() + 2 * BorderWidth();
        Height = picture_->Height() + 2 * BorderWidth();
    }
}

void Timer::SetEnabled(bool on) {
    // Only a switch from off to on restarts the count from now, so enabling a running timer again
    // keeps its phase.
    if (on && !enabled_ && TimeSource) LastTick = TimeSource->NowMs();
    enabled_ = on;
}

}  // namespace orbiline
